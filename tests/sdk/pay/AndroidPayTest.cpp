/*
 * Runs the Android pay provider through its proxy against a simulated channel store. A test
 * scripts what the channel's Java side returns, makes requests with Note() as the callback, and
 * calls Wait() where the store answers later. It then reads m_Heard, where an answer is its code,
 * message and data joined by spaces. What the channel SDK was asked is read from its recorded Java
 * calls, and paid purchases from the payment file. The scripted channel name picks the path: a
 * channel's own payment, Flexion with its cache, or the provider that the global channel names.
 */
#include "sdk/pay/android/AndroidPay.h"

#include "StoreChannelTest.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/studio/PayWrappers.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/flexion/FlexionPay.h"

#include <gmock/gmock.h>

using namespace NYX;
using namespace Simulated;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

using Event = SDKEventBus::V3EventType;

class AndroidChannel : public Testing::StoreChannelTest {
protected:
    AndroidChannel() {
        // Registering twice is deliberate: the tests count answers, listeners and queries, so a
        // second registration that doubled one of them would show as a wrong count.
        AndroidPay::BootstrapInit();
        AndroidPay::BootstrapInit();
    }

    // Dereferences the registered proxy, so BootstrapInit must have run first, and again after a
    // test has ended the process.
    static SDKPayV3Proxy& Channel() { return *SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::ANDROID); }
    // A test that skips this call runs on the global channel, where a named provider has to answer
    // instead.
    static void OnChannel(const char* ccn) { ScriptResult(ChannelSdkClass, "getCcn", ccn); }
    // Price and quantity are text, so a test can pass values that do not parse; the defaults make
    // a valid purchase of one item.
    static std::shared_ptr<BuyItemInfo> Item(std::string price = "4.99", std::string quantity = "1") {
        return std::make_shared<BuyItemInfo>(BuyItemInfo{.AccountID = "42",
                                                         .ServerID = "1",
                                                         .ProductID = "gem",
                                                         .Quantity = std::move(quantity),
                                                         .ProductName = "Gem",
                                                         .Price = std::move(price)});
    }
    /// The order info of the channel's last purchase.
    static Base::ValueMap LastOrder() {
        // Needs at least one recorded PayBuyItem call, because back() on an empty list is
        // undefined. Argument 1 is the Java order object, read here as a map of its fields.
        return Calls(ChannelSdkClass, "PayBuyItem")
            .back()
            .Argument<Java::Object>(1)
            .Call<Base::Value>("fields")
            .AsMap();
    }
    // Flushes first, so that a write still pending is in the file before it is read. No value
    // means that nothing was ever cached, while an empty list means that the last record was
    // removed; the tests rely on the difference.
    static std::optional<PaymentRecords> Cache() {
        PayFiles::Flush();
        return PayFiles::ReadRecords(AndroidPay::ChannelCompletePaymentPath());
    }
};

TEST_F(AndroidChannel, BuildsTheChannelsOrderFromThePurchaseAndTheOrderReply) {
    OnChannel("mi");
    EnableLogs();
    // Neither number parses, yet the purchase goes ahead: the price "abc" becomes 0 and the empty
    // quantity becomes 1, each with a log line.
    Channel().Buy(Item("abc", ""), "o-1", Note(), Base::ValueMap{{"order_id", "o-1"}});
    Wait();
    Base::ValueMap order = LastOrder();
    EXPECT_EQ(order["goodsId"], "gem");
    EXPECT_EQ(order["sdkOrderId"], "o-1");
    EXPECT_EQ(order["goodsDesc"], "Gem");
    EXPECT_EQ(order["amount"].AsDouble(), 0.0);
    EXPECT_EQ(order["count"].AsInt(), 1);
    EXPECT_EQ(order["callbackUrl"], "");
    EXPECT_EQ(order["extraInfo"], R"({"oppo_server_id":"1"})");
    EXPECT_TRUE(Logged("amount format exception"));
    EXPECT_TRUE(Logged("count format exception"));

    // prepay_info is JSON text inside JSON text, hence the double escaping. Its notify_url is
    // copied to callbackUrl and also stays in extraInfo, where the item's server ID "1" is
    // appended as oppo_server_id.
    Channel().Buy(Item(), "o-2", Note(),
                  Base::Value(R"({"prepay_info":"{\"notify_url\":\"https://notify.invalid\",\"a\":1}"})"));
    Wait();
    order = LastOrder();
    EXPECT_EQ(order["amount"].AsDouble(), 4.99);
    EXPECT_EQ(order["callbackUrl"], "https://notify.invalid");
    EXPECT_EQ(order["extraInfo"], R"({"notify_url":"https://notify.invalid","a":1,"oppo_server_id":"1"})");
    // A prepay_info that is not JSON is handed on unchanged: no server ID is added, and there is
    // no address to take for callbackUrl.
    Channel().Buy(Item(), "o-3", Note(), Base::ValueMap{{"prepay_info", "plain"}});
    Wait();
    order = LastOrder();
    // Find tells a missing key from one with an empty value, which the first order above has.
    EXPECT_EQ(order.Find("callbackUrl"), nullptr);
    EXPECT_EQ(order["extraInfo"], "plain");
    // Even a reply that is no JSON at all does not stop the purchase; the order just goes out
    // without extraInfo.
    Channel().Buy(Item(), "o-4", Note(), Base::Value("no reply"));
    Wait();
    EXPECT_EQ(LastOrder().Find("extraInfo"), nullptr);
    EXPECT_THAT(m_Heard, testing::Each(HasSubstr("0 pay success {")));
    // Only a Flexion purchase waits in the cache.
    EXPECT_EQ(Cache(), std::nullopt);
}

TEST_F(AndroidChannel, EveryRefusalAndStoreOutcomeIsAnsweredOnce) {
    OnChannel("mi");
    Channel().Buy(nullptr, "o-1", Note(), {});
    // This quantity is a number but is refused, and so is the empty price below, unlike the price
    // "abc", which is sent as 0. Both refusals come back as an exception answer with code -1.
    Channel().Buy(Item("4.99", "40000"), "o-2", Note(), {});
    Channel().Buy(Item(""), "o-3", Note(), {});
    // Checked before the valid purchases below, which do reach the store.
    EXPECT_TRUE(Calls(ChannelSdkClass, "PayBuyItem").empty());
    // The store's code 2 stays 2, a cancellation with a fixed message. Its code 1 further down
    // becomes -1 and keeps the store's own text.
    SetPayStoreAnswer(PayStore::Channel, "buy", 2);
    Channel().Buy(Item(), "o-4", Note(), {});
    Wait();
    SetPayStoreAnswer(PayStore::Channel, "buy", 1, "Declined.");
    Channel().Buy(Item(), "o-5", Note(), {});
    Wait();
    // Stops the test on a wrong count, since the entries are then read by index. Five purchases
    // must give five answers, in the order they were made.
    ASSERT_EQ(m_Heard.size(), 5u);
    EXPECT_EQ(m_Heard[0], "3 Buy item info null. ");
    EXPECT_THAT(m_Heard[1], HasSubstr("-1 PayBuyItem exception:"));
    EXPECT_THAT(m_Heard[2], HasSubstr("-1 PayBuyItem exception:"));
    EXPECT_EQ(m_Heard[3], "2 pay cancel ");
    EXPECT_EQ(m_Heard[4], "-1 Declined. ");

    m_Heard.clear();
    // The store offers two products and one is asked for, so "gold" must not appear in the answer.
    // No currency is given, which leaves price_country empty.
    SetPayStoreProducts(PayStore::Channel, R"([{"id":"gem","price":"6"},{"id":"gold","price":"1"}])");
    Channel().ProductList({"gem"}, Note(), {});
    Wait();
    SetPayStoreAnswer(PayStore::Channel, "init", 1, "Closed.");
    Channel().Init(Note(), {});
    Wait();
    // Replaces the scripted failure, so that the second start is answered with success.
    SetPayStoreAnswer(PayStore::Channel, "init", 0);
    Channel().Init(Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre(R"(0  [{"product_id":"gem","formatted_price":"6","price_country":""}])",
                                     "-1 Closed. ", "0  "));
    // This channel gets no purchase listener; the Flexion test below expects exactly one.
    EXPECT_TRUE(Calls(ChannelSdkClass, "setPayListener").empty());
}

TEST_F(AndroidChannel, PayloadsFollowTheChannelsProvider) {
    // iap_data is JSON text with an order_id of its own, "w-1", different from the outer "o-1", so
    // a payload shows which of the two it was built from.
    const std::string record = R"({"order_id":"o-1","product_id":"gem","signature":"a b+/=","receipt":"r",)"
                               R"("pay_env":"live","paymentChannel":"card","transaction_id":"t",)"
                               R"("iap_data":"{\"mch_id\":\"m\",\"order_id\":\"w-1\"}"})";
    struct Case {
        const char* Ccn;
        const char* PayType;
        const char* Payload;
    };
    // Huawei's signature is form-encoded: in "a b+/=" the space becomes "+", and "+", "/" and "="
    // become %2b, %2f and %3d. Flexion's goes out as it is. The weixin payload takes its fields
    // from iap_data alone, which is why it carries w-1, while alipayv2 uses the outer record.
    const Case cases[] = {
        {"huawei", "",
         R"(client_order_id=o-1&for_user=42&server_id=&product_id=gem&iap_data={"mch_id":"m","order_id":"w-1"})"
         "&signature=a+b%2b%2f%3d"},
        {"flexion", "",
         "client_order_id=o-1&for_user=42&server_id=1&product_id=gem&signature=a b+/=&receipt=r&env=live"
         "&payment_channel=card"},
        {"internal", R"({"pay_type":"weixin"})", "mch_id=m&order_id=w-1"},
        {"internal", R"({"pay_type":"alipayv2"})",
         "order_id=o-1&for_user=42&server_id=&transaction_id=t&product_id=gem&receipt=r&env=live"},
        {"mi", "", ""},
    };
    for (const Case& c : cases) {
        OnChannel(c.Ccn);
        // Set on each pass, even to an empty string, so that the pay type of one case does not
        // carry over into the next.
        ScriptResult(ChannelSdkClass, "getPayExtraInfo", c.PayType);
        // The payload is Base64, decoded here so that a mismatch can be read as text.
        EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload(*Item(), record))), c.Payload) << c.Ccn;
    }
    EXPECT_EQ(Channel().CreatePayload(*Item(), " "), "");
    EXPECT_EQ(Channel().GetCurrentProvider(), "android");
}

TEST_F(AndroidChannel, OnTheGlobalChannelTheGlobalProviderAnswers) {
    Channel().Init(Note(), {});
    // There is no Wait() before this check: with no provider named, the refusal is given within
    // Init itself.
    EXPECT_THAT(m_Heard, ElementsAre("-1 Global provider empty or not exist. "));

    // The provider must be both named by the channel and registered, so this line and the next go
    // together.
    SetGlobalCustomParam("PayProvider", "flexion");
    FlexionPay::BootstrapInit();
    m_Heard.clear();
    Channel().Init(Note(), {});
    // The store answers each call on a thread of its own: the purchase comes once the start has been answered.
    Wait();
    Channel().Buy(Item(), "o-1", Note(), {});
    Wait();
    EXPECT_THAT(m_Heard, ElementsAre("0  ", HasSubstr(R"(0  {"product_id":"gem","order_id":"o-1")")));
    EXPECT_THAT(std::string(Base::AsText(Base::FromBase64(Channel().CreatePayload(*Item(), "{}")))),
                EndsWith("&payment_channel=flexion-card"));
    // The global provider did the work: the channel's own start was never called, and this
    // channel's cache holds nothing of the purchase.
    EXPECT_TRUE(Calls(ChannelSdkClass, "PayInit").empty());
    EXPECT_EQ(Cache(), std::nullopt);

    // The store's receipt and signature go to the verification, never to the log.
    EnableLogs();
    EXPECT_THAT(Channel().CreatePayload(*Item(), R"({"receipt":"rcpt-7731","signature":"sig-7731"})"),
                testing::Not(testing::IsEmpty()));
    // Shows that payload logging was captured, which gives the two absence checks below their
    // meaning.
    EXPECT_TRUE(Logged("To create payload global pay product.flexion"));
    EXPECT_FALSE(Logged("rcpt-7731"));
    EXPECT_FALSE(Logged("sig-7731"));
}

TEST_F(AndroidChannel, AGlobalChannelThatFailsToNameItsProviderHasNone) {
    // A Java call that throws is treated like an empty provider name and gives the same answer.
    ScriptFailure(GlobalChannelClass, "getPayProvider", "broken");
    Channel().Init(Note(), {});
    EXPECT_THAT(m_Heard, ElementsAre("-1 Global provider empty or not exist. "));

    // Starts empty, so that an answer with any code can be told from no answer. The callback
    // writes to it by reference, so the test waits for it before returning.
    std::optional<SDKPayV3ErrorCode> listed;
    SDKPayV3::GetAllProductList(
        SDKPayV3Proxy::Provider::ANDROID,
        [&](SDKPayV3ErrorCode code, const std::string&, const auto&) { listed = code; }, "", {}, "");
    ASSERT_TRUE(StepUntil([&] { return listed.has_value(); }, 5));
    // The static entry point reports the missing provider with a code of its own, where Init above
    // answers -1.
    EXPECT_EQ(*listed, SDKPayV3ErrorCode::PAY_CP_CHANNEL_NOT_EXIST);
}

TEST_F(AndroidChannel, AFlexionPurchaseIsCachedUntilConfirmedAndOpenOnesAreAskedForOnReturning) {
    OnChannel("flexion");
    GlobalUtil::SetCharacterJwtToken("character");
    Channel().Init(Note(), {});
    Channel().Buy(Item(), "o-1", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 2u);
    ASSERT_TRUE(Cache());
    ASSERT_EQ(Cache()->size(), 1u);
    EXPECT_EQ(Cache()->at(0).At("paymentChannel"), "card");
    // One start sets one listener, although the fixture registered the provider twice.
    EXPECT_EQ(Calls(ChannelSdkClass, "setPayListener").size(), 1u);

    // A purchase came in since the last background: no query.
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    EXPECT_TRUE(Calls(ChannelSdkClass, "QueryPurchase").empty());
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterBackground);
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    Wait();
    EXPECT_EQ(Calls(ChannelSdkClass, "QueryPurchase").size(), 1u);
    // The open purchase it reports is cached once, and answered to nobody.
    ASSERT_TRUE(Cache());
    EXPECT_EQ(Cache()->size(), 1u);
    EXPECT_EQ(m_Heard.size(), 2u);

    const std::string order = R"({"order_id":"o-1","iap_data":"iap-o-1"})";
    // Neither this JSON text nor the map below names an order_id, so neither reaches the store.
    // The third call has both order_id and iap_data and is consumed.
    Channel().ConsumeProduct("gem", "o-1", Base::Value(R"({"iap_data":"x"})"));
    Channel().ConsumeProduct("gem", "o-1", Base::ValueMap{{"iap_data", "iap-o-1"}});
    EXPECT_TRUE(Calls(ChannelSdkClass, "PayConsume").empty());
    Channel().ConsumeProduct("gem", "o-1", Base::Value(order));
    Wait();
    EXPECT_EQ(PayStorePurchases(PayStore::Channel), "[]");
    Channel().VerifySuccess("gem", "o-1", Base::Value(order));
    // Confirming the order removes its record but leaves the file, so the result is an empty list
    // and not a missing value.
    EXPECT_EQ(Cache(), PaymentRecords{});
}

// The channel SDK keeps the purchase listener set for the process past the quit of the run that set it, and may report
// an open purchase to it after that: the purchase is kept for the next start's verification, and reaches nothing of
// the ended channel, nor the next run's.
TEST_F(AndroidChannel, APurchaseReportedToTheListenerOfAQuitRunIsKeptForTheNextStart) {
    OnChannel("flexion");
    GlobalUtil::SetCharacterJwtToken("character");
    Channel().Init(Note(), {});
    // The store takes the purchase but gives no answer, so only the start has been heard and
    // nothing is cached when the run quits.
    SetPayStoreSilent(PayStore::Channel, true);
    Channel().Buy(Item(), "o-1", Note(), {});
    Wait();
    ASSERT_EQ(m_Heard.size(), 1u);
    EXPECT_EQ(Cache(), std::nullopt);
    QuitAndEndTheProcess();
    StartPump();

    // The channel reports the paid purchase, still open, to the listener that the ended run set.
    NyxSdk::Call(NyxSdk::Action::QueryPurchase, std::string());
    Wait();
    ASSERT_TRUE(Cache());
    ASSERT_EQ(Cache()->size(), 1u);
    EXPECT_EQ(Cache()->at(0).At("order_id"), "o-1");
    // Still the start's answer alone: the late report was cached without calling the ended run's
    // callback.
    EXPECT_EQ(m_Heard.size(), 1u);

    // The next run's channel has heard of no purchase: its return to the foreground asks for open ones.
    AndroidPay::BootstrapInit();
    Channel().Init(Note(), {});
    Wait();
    // Counted beforehand, so that queries made earlier in the test do not matter.
    const size_t queries = Calls(ChannelSdkClass, "QueryPurchase").size();
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    Wait();
    EXPECT_EQ(Calls(ChannelSdkClass, "QueryPurchase").size(), queries + 1);
    // The query reports the same open purchase again, and it must not be cached twice.
    EXPECT_EQ(Cache()->size(), 1u);
}

} // namespace
