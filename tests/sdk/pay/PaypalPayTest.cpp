/*
 * Drives the PayPal channel against a simulated checkout and checks both what the checkout
 * receives and what the callbacks hear. A test puts settings into GlobalUtil::sPayConfig, scripts
 * how the store or the Java call behaves, then calls Init or Buy with Note(), whose answers gather
 * as lines in m_Heard. Calls() gives back the recorded Java calls with their arguments. Purchases
 * that reach the checkout answer only once Wait() has let the main thread run.
 */
#include "sdk/pay/paypal/PaypalPay.h"

#include "StoreChannelTest.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "host/simulated/studio/PayWrappers.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/pay/SDKPayV3.h"

#include <gmock/gmock.h>

using namespace NYX;
using namespace Simulated;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class Paypal : public Testing::StoreChannelTest {
protected:
    Paypal() {
        // Called twice, and again for each test, because starting up repeatedly must be harmless
        // although SDKPayV3Proxy::Register throws for a name already taken.
        PaypalPay::BootstrapInit();
        PaypalPay::BootstrapInit();
    }

    static SDKPayV3Proxy& Channel() { return *SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::PAYPAL); }

    static std::shared_ptr<PayConfig> Settings(std::string env, std::string clientId, std::string secret) {
        auto config = std::make_shared<PayConfig>();
        config->PayEnvironment = std::move(env);
        config->PaypalClientId = std::move(clientId);
        config->PaypalSecret = std::move(secret);
        return config;
    }
    // Gives the JSON that the purchase with this index, counted from 0, handed to the checkout;
    // at() throws if there were fewer purchases.
    static Base::Value Request(size_t index) {
        return Base::Json::Parse(Calls(PaypalCheckoutClass, "buyItem").at(index).Argument<std::string>(0));
    }
};

TEST_F(Paypal, StartsOnlyWithEverySettingAndACheckoutThatTakesThem) {
    struct Case {
        std::shared_ptr<PayConfig> Config;
        int StoreCode;
        const char* Heard;
    };
    // A null configuration is reported as an invalid client id, and a blank one counts as missing.
    // The first four cases stop before the checkout, so just the last two show up among its init
    // calls.
    const Case cases[] = {
        {nullptr, 0, "-1 Fail init paypal while clientId invalid. "},
        {Settings("", "c", "s"), 0, "-1 Fail init paypal while env invalid. "},
        {Settings("sandbox", " ", "s"), 0, "-1 Fail init paypal while clientId invalid. "},
        {Settings("sandbox", "c", ""), 0, "-1 Fail init paypal while secret invalid. "},
        {Settings("sandbox", "c", "s3cr3t"), 1, "-1 Initial android paypal failed. "},
        {Settings("sandbox", "c", "s3cr3t"), 0, "0 Initial android paypal succeed. "},
    };
    for (const Case& c : cases) {
        GlobalUtil::sPayConfig = c.Config;
        SetPayStoreAnswer(PayStore::Paypal, "init", c.StoreCode);
        m_Heard.clear();
        Channel().Init(Note(), {});
        EXPECT_THAT(m_Heard, ElementsAre(c.Heard));
    }
    const std::vector<JavaCall> inits = Calls(PaypalCheckoutClass, "init");
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[1].Argument<std::string>(1),
              R"({"clientId":"c","returnUrl":"paypal://return","secret":"s3cr3t","environment":"sandbox",)"
              R"("currencyCode":"usd","userAction":"PAY_NOW"})");

    // An exception from the Java side has to arrive as an answer and must not leave Init.
    ScriptFailure(PaypalCheckoutClass, "init", "Broken.");
    m_Heard.clear();
    Channel().Init(Note(), {});
    ASSERT_EQ(m_Heard.size(), 1u);
    EXPECT_THAT(m_Heard[0], HasSubstr("-1  Initial android paypal exception."));
}

TEST_F(Paypal, BuysWithTheCheckoutsOrderAndAnswersEachCheckoutOnce) {
    EnableLogs();
    GlobalUtil::sPayConfig = Settings("sandbox", "c", "s3cr3t");
    Channel().Init(Note(), {});
    m_Heard.clear();

    auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.AccountID = "42",
                                                          .ProductID = "gems",
                                                          .Quantity = "2",
                                                          .PrepayInfo = R"({"id":"PP-1"})",
                                                          .ProductName = "Gems",
                                                          .Currency = "USD",
                                                          .Price = "4.99"});
    Channel().Buy(info, "o-1", Note(), {});
    // The same item is changed while the first purchase is still unanswered. The first request
    // must keep "PP-1", and the second, with nothing to parse, carries a null order id.
    info->PrepayInfo = "not json";
    SetPayStoreAnswer(PayStore::Paypal, "buy", 1, "Declined.");
    Channel().Buy(info, "o-2", Note(), {});
    // Nothing is answered before the main thread runs.
    EXPECT_TRUE(m_Heard.empty());
    Wait();
    ASSERT_EQ(m_Heard.size(), 2u);
    // The two answers are looked for in any order.
    EXPECT_THAT(m_Heard, testing::Contains(HasSubstr(R"(0  {"state":"approved")")));
    EXPECT_THAT(m_Heard, testing::Contains("-1 Fail buy item with paypal. Declined. "));

    const Base::Value first = Request(0);
    const Base::Value second = Request(1);
    EXPECT_EQ(first["orderId"], "PP-1");
    EXPECT_TRUE(second["orderId"].IsNull());
    EXPECT_EQ(first["sdkOrderId"], "o-1");
    EXPECT_EQ(first["description"], "gems");
    EXPECT_EQ(first["productName"], "Gems");
    EXPECT_EQ(first["quantity"], "2");
    EXPECT_EQ(first["secret"], "s3cr3t");
    // The internal log is on, so the checkout logs too.
    EXPECT_EQ(first["debug"], true);
    // Each purchase gets a new random id of 32 characters, even for the same item.
    EXPECT_EQ(first["customRandomId"].AsText().size(), 32u);
    EXPECT_NE(first["customRandomId"], second["customRandomId"]);
    // The secret travels in the request, as checked above, yet must not appear in the log.
    EXPECT_FALSE(Logged("s3cr3t"));

    m_Heard.clear();
    Channel().Buy(nullptr, "o-3", Note(), {});
    // Three ways to fail before a checkout opens: no item, a refusal by the Java call, and an
    // exception from it. Each gives one answer, in the order of the calls.
    ScriptResult(PaypalCheckoutClass, "buyItem", false);
    Channel().Buy(info, "o-4", Note(), {});
    ScriptFailure(PaypalCheckoutClass, "buyItem", "Gone.");
    Channel().Buy(info, "o-5", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 3u);
    EXPECT_EQ(m_Heard[0], "3 Buy item info null. ");
    EXPECT_EQ(m_Heard[1], "-1 Fail buy item with paypal. Checkout not started. ");
    EXPECT_THAT(m_Heard[2], HasSubstr("-1 Exception buy item with paypal."));
}

TEST_F(Paypal, ADeviceWithoutTheCheckoutAnswersEveryCallOnce) {
    Java::Registry::Remove(PaypalCheckoutClass);
    GlobalUtil::sPayConfig = Settings("live", "c", "s");
    // The registered channel keeps the checkout it made for the rest of the run: only a fresh one looks for it.
    PaypalPay fresh(SDKPayV3Proxy::Provider::PAYPAL);
    fresh.Init(Note(), {});
    // Both answers are expected without Wait(), since neither call gets as far as a checkout.
    fresh.Buy(std::make_shared<BuyItemInfo>(), "o-1", Note(), {});
    ASSERT_EQ(m_Heard.size(), 2u);
    EXPECT_THAT(m_Heard[0], HasSubstr("-1  Initial android paypal exception."));
    EXPECT_THAT(m_Heard[1], HasSubstr("-1 Exception buy item with paypal."));
}

TEST_F(Paypal, ThePayloadNamesTheOrderAndTheEnvironmentUnescaped) {
    GlobalUtil::sPayConfig = Settings("sandbox", "c", "s");
    Channel().Init(Note(), {});
    const BuyItemInfo info{.AccountID = "42", .ServerID = "7"};
    // The payload is Base64 over name=value pairs whose values are not escaped: the "&" in "Gems &
    // more" stays as it is. The user comes from the item, the environment from the settings and
    // the rest from the receipt text.
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload(
                  info, R"({"order_id":"o-1","product_id":"Gems & more","transaction_id":"t","receipt":"r"})"))),
              "client_order_id=o-1&for_user=42&server_id=&transaction_id=t&product_id=Gems & more&receipt=r"
              "&env=sandbox");
    // Valid JSON without the expected members leaves their values empty but keeps every name,
    // whereas an empty text gives an empty payload.
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload(info, "[]"))),
              "client_order_id=&for_user=42&server_id=&transaction_id=&product_id=&receipt=&env=sandbox");
    EXPECT_EQ(Channel().CreatePayload(info, ""), "");
}

} // namespace
