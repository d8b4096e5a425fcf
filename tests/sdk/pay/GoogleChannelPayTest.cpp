/*
 * Drives the Google channel payment proxy against a simulated global channel and checks what it
 * sends to the pay service and what it answers its callers. One test edits request maps and builds
 * payloads directly; the other takes one channel through start, pricing and purchase in that
 * order. Answers arrive later through callbacks and are kept as text lines in m_Heard, so a test
 * has to wait before it reads them. A scripted Java result stays in force until it is replaced or
 * unscripted, which makes the order of the steps matter.
 */
#include "sdk/pay/google/GoogleChannelPay.h"
#include "base/codec/Encoding.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/sdk/SdkTest.h"

#include <gmock/gmock.h>

using namespace NYX;
using namespace Simulated;
using Code = SDKPayV3ErrorCode;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class GoogleChannel : public Testing::SdkTest {
protected:
    GoogleChannel() {
        StartPump();
        // Recording starts before the channel is used, because the tests read calls by position,
        // such as the first "setPayVerifyDedupEnabled".
        RecordCalls();
        GoogleChannelPay::BootstrapInit();
        // The second call covers a repeated start: the exact counts of launches and answers below
        // hold with the channel bootstrapped twice.
        GoogleChannelPay::BootstrapInit();
    }

    static SDKPayV3Proxy& Channel() { return *SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::GOOGLE_CHANNEL_PAY); }

    // The callback keeps a pointer to the fixture, so it must not run after the test has ended.
    // Data that reads as empty text leaves a trailing space, which is why expected lines look like
    // "3 Buy item info null. ".
    auto Note() {
        return [this](Code code, const std::string& message, const Base::Value& data) {
            m_Heard.push_back(Base::Format("{0} {1} {2}", static_cast<int>(code), message, Base::ToText(data)));
        };
    }
    // Waits in two stages: first for the device threads to finish their work, then for the main
    // thread to deliver what they posted. A failed ASSERT_TRUE leaves just this helper, and the
    // test carries on to its own checks.
    void Wait() {
        ASSERT_TRUE(StepUntil([] { return DeviceThreads::WaitUntilIdle(); }, 5));
        Settle();
    }

    std::vector<std::string> m_Heard;
};

TEST_F(GoogleChannel, TellsThePayServiceTheStoresProvider) {
    // The Before hooks are called on the concrete class, and the cast also proves that this
    // provider is served by a GoogleChannelPay.
    auto* channel = dynamic_cast<GoogleChannelPay*>(&Channel());
    ASSERT_NE(channel, nullptr);
    const auto params = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        Base::ValueMap map;
        for (const auto& [key, value] : pairs) {
            map.Set(key, value);
        }
        return map;
    };
    // A goods group with text keeps "googleChannelPay", while a blank one counts as no group and
    // the provider is rewritten to "gplay". The hooks edit the map in place, so each call gets its
    // own.
    Base::ValueMap grouped = params({{"provider", "googleChannelPay"}, {"goods_group_name", "vip"}});
    Base::ValueMap plain = params({{"provider", "googleChannelPay"}, {"goods_group_name", " "}});
    channel->BeforeGetBuyList(grouped);
    channel->BeforeGetBuyList(plain);
    EXPECT_EQ(grouped["provider"].AsText(), "googleChannelPay");
    EXPECT_EQ(plain["provider"].AsText(), "gplay");

    // The rewrite depends on the value found: "android" passes through untouched.
    Base::ValueMap android = params({{"provider", "android"}});
    Base::ValueMap google = params({{"provider", "googleChannelPay"}});
    channel->BeforeQueryNotVerifyOrder(android);
    channel->BeforeQueryNotVerifyOrder(google);
    EXPECT_EQ(android["provider"].AsText(), "android");
    EXPECT_EQ(google["provider"].AsText(), "gplay");

    Base::ValueMap order = params({{"provider", "googleChannelPay"}});
    // This map starts without a provider, so the hook has to add the key and not just replace it.
    Base::ValueMap verify = params({});
    channel->BeforeCreateOrder(order);
    channel->BeforeVerifyOrder("/order/honour/ext/without/paytoken", verify);
    EXPECT_EQ(order["provider"].AsText(), "gplay");
    EXPECT_EQ(verify["provider"].AsText(), "gplay");

    // The payload is Base64 over a query string. The record's order_id becomes client_order_id and
    // account_id becomes for_user, while iap_data loses its JSON escaping: "{\"a\":1}" is sent as
    // {"a":1}.
    const std::string payload = Channel().CreatePayload(
        {}, R"({"product_id":"gem.1","signature":"sig","order_id":"o-1","iap_data":"{\"a\":1}","account_id":"7",)"
            R"("server_id":"3"})");
    EXPECT_EQ(Base::AsText(Base::FromBase64(payload)),
              R"(client_order_id=o-1&for_user=7&server_id=3&product_id=gem.1&env=&iap_data={"a":1}&signature=sig)");
    // JSON that is no object still gives every key, each with an empty value; blank text gives no
    // payload at all.
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload({}, "[1]"))),
              "client_order_id=&for_user=&server_id=&product_id=&env=&iap_data=&signature=");
    EXPECT_EQ(Channel().CreatePayload({}, " "), "");
    // An order id that did not read is no order's id, and never "0".
    for (const char* id : {"12x", "1e999", "01"}) {
        // The id goes in without quotes, so each one is a malformed or unusable number: 12x has
        // trailing text, 1e999 is beyond a double, and 01 has a leading zero.
        EXPECT_THROW((void)Channel().CreatePayload({}, fmt::format(R"({{"order_id":{},"product_id":"gem.1"}})", id)),
                     Base::FormatException)
            << id;
    }
}

TEST_F(GoogleChannel, InitialisesPricesAndSellsThroughTheGlobalChannel) {
    Channel().Init(Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre("0 GoogleChannel pay init invoked.errorCode=2000 error=Global channel ready. "));
    // The switch is off unless the SDK's switches turn it on.
    EXPECT_FALSE(Calls(GlobalChannelClass, "setPayVerifyDedupEnabled").at(0).Argument<bool>(0));
    // An initialisation that Java declines or fails is answered once, as the channel's failure.
    ScriptResult(GlobalChannelClass, "init", Base::Value(false));
    // Both starts are made before one Wait, and each meets the script in force when it was called:
    // first the false result, then the exception.
    Channel().Init(Note(), {});
    ScriptFailure(GlobalChannelClass, "init", "refused");
    Channel().Init(Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 3u);
    EXPECT_EQ(m_Heard[1], "4 GoogleChannel pay init invoked.errorCode=-1 error=Global channel init not started. ");
    EXPECT_THAT(m_Heard[2], HasSubstr("4 GoogleChannel pay init invoked.errorCode=-1 error=Exception init global"));
    Unscript(GlobalChannelClass, "init");
    // Drops the two failures and keeps the first answer, so the pricing answers below begin at
    // index 1.
    m_Heard.resize(1);

    SetGlobalStoreProducts(R"([{"productId":"gem.1","type":"inapp"},{"productId":"vip","type":"subs"}])");
    auto list = std::make_shared<NyxProductList>();
    list->InAppProductList = NyxProductList::Products();
    list->InAppProductList->Set("gem.1", std::make_shared<Base::ValueMap>());
    list->SubscriptionProductList = NyxProductList::Products();
    list->SubscriptionProductList->Set("vip", std::make_shared<Base::ValueMap>());
    std::optional<ProductRecords> priced;
    // The whole-list form joins both kinds into one answer, hence two records for one item and one
    // subscription.
    Channel().ProductList(
        list, [&](Code, const std::string&, const std::optional<ProductRecords>& records) { priced = records; }, {});
    Channel().ProductList(std::vector<std::string>{"gem.1"}, Note(), {});
    Wait();
    ASSERT_TRUE(priced.has_value());
    EXPECT_EQ(priced->size(), 2u);
    EXPECT_EQ(m_Heard.at(1), R"(0 Query succeed. [{"productId":"gem.1","type":"inapp"}])");
    ScriptFailure(GlobalChannelClass, "nyxQueryProductDetailsAsync", "refused");
    Channel().ProductList(std::vector<std::string>{"gem.1"}, Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 3u);
    EXPECT_THAT(m_Heard.at(2), HasSubstr("-1 Exception google channel query product details."));
    // A query that Java declines without an error never hears from the store either.
    ScriptResult(GlobalChannelClass, "nyxQueryProductDetailsAsync", Base::Value(false));
    Channel().ProductList(std::vector<std::string>{"gem.1"}, Note(), {});
    Channel().ProductList(list,
                          [&](Code code, const std::string& message, const std::optional<ProductRecords>& records) {
                              m_Heard.push_back(
                                  Base::Format("{0} {1} {2}", static_cast<int>(code), message, records.has_value()));
                          },
                          {});
    Wait();
    EXPECT_THAT(std::vector(m_Heard.begin() + 3, m_Heard.end()),
                ElementsAre("-1 Google channel query product details not started. ",
                            "-1 Google channel query product details not started. False"));

    m_Heard.clear();
    auto info = std::make_shared<BuyItemInfo>();
    info->AccountID = "1";
    info->ServerID = "3";
    info->CPProduct = "gem.1";
    Channel().Buy(info, "o-1", Note(), {});
    Wait();
    SetGlobalBillingResult(2001);
    Channel().Buy(info, "o-2", Note(), {});
    Wait();
    SetGlobalBillingResult(2003);
    Channel().Buy(info, "o-3", Note(), {});
    Wait();
    // Every refusal is answered once.
    Channel().Buy(nullptr, "o-4", Note(), {});
    // A launch that throws is answered with the same text as one that was not launched, without
    // the exception's message.
    ScriptFailure(GlobalChannelClass, "nyxLaunchBillingFlow", "refused");
    Channel().Buy(info, "o-5", Note(), {});
    Wait();

    const std::vector<JavaCall> launches = Calls(GlobalChannelClass, "nyxLaunchBillingFlow");
    // Five purchases make four launches: the null item of "o-4" is refused before Java is called,
    // while the failing "o-5" still counts as a call.
    ASSERT_EQ(launches.size(), 4u);
    EXPECT_EQ(launches[0].Argument<std::string>(0), "gem.1");
    // The parts are account, character and server; no character was set, so the middle one stays
    // empty.
    EXPECT_EQ(launches[0].Argument<std::string>(1), "1||3");
    EXPECT_EQ(launches[0].Argument<std::string>(2), "o-1");
    ASSERT_EQ(m_Heard.size(), 5u);
    EXPECT_THAT(m_Heard[0], HasSubstr(R"(0 Purchased. {"productId":"gem.1","obfuscatedAccountId":"1||3")"));
    EXPECT_EQ(m_Heard[1], "-1 Not purchased. ");
    EXPECT_EQ(m_Heard[2], "2 Not purchased. ");
    EXPECT_EQ(m_Heard[3], "3 Buy item info null. ");
    EXPECT_EQ(m_Heard[4], "-1 Google channel billing flow not launched. ");
}

} // namespace
