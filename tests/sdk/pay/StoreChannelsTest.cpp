// Purchases through the store channels against the local pay service, with each store's stand-in keeping its own
// purchases on disk.
#include "PayServices.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/PayWrappers.h"
#include "platform/engine/Application.h"
#include "sdk/core/Codes.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/WalletPayments.h"
#include "sdk/pay/android/AndroidPay.h"
#include "sdk/pay/catappult/CatappultPay.h"
#include "sdk/pay/flexion/FlexionPay.h"
#include "sdk/pay/google/GoogleChannelPay.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"
#include "sdk/pay/hms/HmsPay.h"
#include "sdk/pay/paypal/PaypalPay.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <csignal>

using namespace NYX;
using Code = SDKPayV3ErrorCode;
using Simulated::PayStore;

namespace {

// Verifications() and Payloads() read this route alone; a verification sent without a token goes
// to a different route, which the last test names itself.
constexpr const char* VerifyPath = "/pay2/order/honour/ext";
constexpr const char* ClientId = "q9:1.2.3";

using Heard = Testing::PayAnswer;

// Registers the channels, runs a pay service on the fixture's own server and reads back what
// reached it. Tests drive purchases through SDKPayV3 and then compare three places: the service's
// orders, the channel's cache file and the store's own list of purchases.
class StorePurchase : public Testing::SdkServicesTest {
protected:
    // Registration comes first because Init and Buy name a channel just by its provider string.
    // The one product on sale, gems at 4.99, is the one the tests buy.
    StorePurchase() {
        PaypalPay::BootstrapInit();
        AndroidPay::BootstrapInit();
        CatappultPay::BootstrapInit();
        FlexionPay::BootstrapInit();
        HmsPay::BootstrapInit();
        SDKPayGplayProxy::BootstrapInit();
        GoogleChannelPay::BootstrapInit();
        m_Pay.SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    }

    /// Points the SDK at the services at `url`, with a character token of their gateway.
    void Connect(const std::string& url, const std::string& token) {
        ASSERT_TRUE(Testing::ConnectToPayServices(AppInfo(), url, token)) << "Discovery failed.";
    }
    void Connect() { Connect(Server().Url(), Gateway().IssueCharacterToken("42")); }
    /// The services as a child process is told them.
    std::string Services() { return Server().Url() + " " + Gateway().IssueCharacterToken("42"); }

    static Heard Init(const std::string& provider) {
        return Testing::AskOnce([&](auto done) { SDKPayV3::Init(ClientId, provider, "1001", done); });
    }
    static Heard Buy(const std::string& provider) {
        const BuyItemInfoPtr info = Item(provider);
        return Testing::AskOnce([&](auto done) { SDKPayV3::BuyItem(info, done, "", ""); });
    }
    static BuyItemInfoPtr Item(const std::string& provider) {
        // The clock moves on before each item, so two purchases in one test are never made at the
        // same simulated moment.
        AdvanceClock(1);
        return Testing::GemsItem(ClientId, provider, "USD");
    }

    // Pending writes are flushed first, so the file read is the current one. A missing file gives
    // nullopt, which does not equal PaymentRecords{}. A wait for Cache(path) == PaymentRecords{}
    // therefore ends only when the file exists and holds no records, not when nothing was ever
    // written.
    static std::optional<PaymentRecords> Cache(const std::string& path) {
        PayFiles::Flush();
        return Base::File::Exists(path) ? PayFiles::DecodeRecords(Base::File::ReadBytes(path)) : std::nullopt;
    }
    // Counts requests as they arrive, whatever the service answers: ones refused with 503 and ones
    // whose answer is still held are included.
    size_t Verifications() { return Server().Requests(VerifyPath).size(); }
    /// The verification payloads sent so far, decoded.
    std::vector<std::string> Payloads() {
        // Payloads keep the order in which the requests came, so at(0) is the first verification
        // and back() the latest.
        std::vector<std::string> payloads;
        for (const auto& request : Server().Requests(VerifyPath)) {
            payloads.emplace_back(Base::AsText(Base::FromBase64(request.Field("payload"))));
        }
        return payloads;
    }
    // For tests that make a single purchase. The count is checked with EXPECT because ASSERT
    // cannot be used in a function that returns a value; with no orders the result is an empty
    // string, so orders[0] is never read from an empty list.
    std::string OnlyOrder() {
        const Base::ValueList orders = m_Pay.Orders();
        EXPECT_EQ(orders.size(), 1u);
        return orders.empty() ? std::string() : orders[0]["order_id"].AsText();
    }

    /// The channels that a new run registers at its start.
    static void NextRun() {
        // These three are the channels listed in KeepingChannels, whose tests quit and start again
        // within one process.
        AndroidPay::BootstrapInit();
        CatappultPay::BootstrapInit();
        FlexionPay::BootstrapInit();
    }

    // The server and gateway belong to the base class, so they are built before this member and
    // outlive it. The member is ready by the time the constructor's body sets the products.
    DevServer::PayService m_Pay{Server(), Gateway()};
};

// The test's body runs in three processes. The parent has no role and owns the server; it starts
// two children that enter this same test with a role and take the branch below. The first child
// buys while verification fails and is killed, the second starts from the files left on disk.
TEST_F(StorePurchase, ACatappultPurchaseMadeWhileVerificationIsDownIsVerifiedFromTheCacheAfterARestart) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        // The role reads "killed <url> <token>" or "restarted <url> <token>", so splitting at
        // spaces gives the stage, the address and the token as parts 0, 1 and 2.
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        SDKAuthParameterTool::SetValue(AuthParameterKey::CatappultPublicKey, "pk");
        ASSERT_EQ(Init(SDKPayV3Proxy::Provider::CATAPPULT).Result, Code::IAS_SUCCESS);
        if (parts.at(0) == "killed") {
            // Logs must be on before the purchase, since the child waits below for a line that the
            // failing verification writes.
            EnableLogs();
            ASSERT_EQ(Buy(SDKPayV3Proxy::Provider::CATAPPULT).Result, Code::IAS_SUCCESS);
            // The buyer was told of success although no verification has passed, so the record has
            // to be in the cache by now. Reading it also flushes it to disk ahead of the kill.
            ASSERT_EQ(Cache(CatappultPay::CompletePaymentPath())->size(), 1u);
            // Waiting for the retries to run out fixes the number of requests the parent counts; a
            // kill before that could leave fewer than ten.
            ASSERT_TRUE(StepUntil([] { return Logged("Retry count maxed."); }, 120));
            // SIGKILL cannot be caught, so no destructor or quit handler runs and the next child
            // finds just what was already written.
            std::raise(SIGKILL);
        }
        // The restart sends nothing at once: the heartbeat finds the cached purchase.
        ASSERT_TRUE(StepUntil([] { return Cache(CatappultPay::CompletePaymentPath()) == PaymentRecords{}; }, 120));
        return;
    }
    // Ten refusals use up the first child's attempts, so the eleventh request, from the second
    // child, is the first to get the service's own answer.
    Server().Inject(VerifyPath, {.Status = 503}, 10);
    // A process ended by a signal is reported as 128 plus the signal's number, here 128 + 9 = 137.
    // Any failed assertion in the child would end it differently and show here.
    ASSERT_EQ(Testing::RunInNewProcess("killed " + Services()), 128 + SIGKILL);
    const std::string order = OnlyOrder();
    EXPECT_EQ(Verifications(), 10u);
    // After the kill the order exists but nothing has been granted, and the store still holds the
    // purchase unconsumed.
    EXPECT_EQ(m_Pay.Honoured(order), 0);
    EXPECT_THAT(Simulated::PayStorePurchases(PayStore::Catappult), ::testing::HasSubstr(order));

    EXPECT_EQ(Testing::RunInNewProcess("restarted " + Services()), 0);
    // Ten refused requests from the first child and one accepted from the second make eleven.
    EXPECT_EQ(Verifications(), 11u);
    EXPECT_EQ(m_Pay.Honoured(order), 1);
    EXPECT_THAT(Payloads().back(), ::testing::StartsWith("client_order_id=" + order + "&for_user=42&server_id=1&"));
}

// The checkout's payload differs from the other channels': the server, transaction and receipt
// fields are present but empty, and product_id holds "Gems" with a capital.
TEST_F(StorePurchase, ACheckoutPurchaseIsAnsweredAndVerifiedWithTheCheckoutsOrder) {
    Connect();
    // The configuration is in place before Init, so the checkout starts with its id and secret.
    // PayEnvironment comes back at the end of the payload as env=sandbox.
    GlobalUtil::sPayConfig = std::make_shared<PayConfig>();
    GlobalUtil::sPayConfig->PayEnvironment = "sandbox";
    GlobalUtil::sPayConfig->PaypalClientId = "client-1";
    GlobalUtil::sPayConfig->PaypalSecret = "secret-1";
    ASSERT_EQ(Init(SDKPayV3Proxy::Provider::PAYPAL).Result, Code::IAS_SUCCESS);
    const Heard paid = Buy(SDKPayV3Proxy::Provider::PAYPAL);
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    EXPECT_THAT(paid.Data, ::testing::HasSubstr(R"("state":"approved")"));
    const std::string order = OnlyOrder();
    // The buyer's answer does not wait for verification, so the grant has to be waited for
    // separately.
    ASSERT_TRUE(StepUntil([&] { return m_Pay.Honoured(order) == 1; }, 120));
    EXPECT_EQ(Payloads(), std::vector<std::string>{"client_order_id=" + order +
                                                   "&for_user=42&server_id=&transaction_id=&product_id=Gems"
                                                   "&receipt=&env=sandbox"});
    // The checkout was handed the secret; no log line shows it.
    Settle();
    EXPECT_FALSE(Logged("secret-1"));
}

// Lists the products four times: before any connection, with the real service, with an error reply
// and with a reply that is not JSON. Each answer goes into heard at the same index as its call.
TEST_F(StorePurchase, TheCheckoutListsThePayServicesProductsAndRefusesAnyOtherReply) {
    std::vector<Heard> heard;
    const auto list = [&heard] {
        // The callback shares ownership of this slot, so an answer that comes after the wait has
        // timed out still writes to live memory.
        auto answered = std::make_shared<std::optional<Heard>>();
        SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::PAYPAL)
            ->ProductList(std::vector<std::string>{},
                          [answered](Code code, const std::string& message, const Base::Value& data) {
                              *answered = Heard{code, message, data.IsNull() ? "null" : Base::ToText(data)};
                          },
                          {});
        EXPECT_TRUE(StepUntil([&] { return answered->has_value(); }, 120));
        // A call that was never answered adds a default entry, which keeps the later answers at
        // their expected indexes.
        heard.push_back(answered->value_or(Heard()));
    };
    // Nothing is connected yet, so this call is refused with "clientId is null".
    list();
    Connect();
    list();
    Server().Serve("/pay2/buylist", DevServer::Response::Json(R"({"error_code":"5001","error_msg":"No list."})"));
    list();
    // The body "busy" does not parse as JSON, unlike the error reply before it, which parses but
    // carries an error code.
    Server().Serve("/pay2/buylist", DevServer::Response::Text("busy"));
    list();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(heard[0].Message, "clientId is null");
    EXPECT_EQ(heard[1].Result, Code::IAS_SUCCESS);
    EXPECT_EQ(heard[1].Data, R"([{"cp_product":"gems","price":"4.99"}])");
    EXPECT_EQ(Server().Requests("/pay2/buylist").at(0).Field("provider"), "paypal");
    EXPECT_EQ(heard[2].Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(heard[3].Result, Code::IAS_ERROR_UNKNOWN_ERROR);
}

// Covers the whole road of a purchase: paid at the store, verified by the service, then consumed
// so that the store no longer lists it.
TEST_F(StorePurchase, AFlexionPurchaseIsVerifiedAndConsumedAtTheStore) {
    Connect();
    GlobalUtil::sPayConfig = std::make_shared<PayConfig>();
    GlobalUtil::sPayConfig->PayEnvironment = "test";
    ASSERT_EQ(Init(SDKPayV3Proxy::Provider::FLEXION).Result, Code::IAS_SUCCESS);
    ASSERT_EQ(Buy(SDKPayV3Proxy::Provider::FLEXION).Result, Code::IAS_SUCCESS);
    const std::string order = OnlyOrder();
    ASSERT_TRUE(StepUntil([&] { return m_Pay.Honoured(order) == 1; }, 120));
    // Consuming follows the verification's answer, so the grant alone does not mean that the
    // store's list is empty yet.
    Settle();
    EXPECT_EQ(Simulated::PayStorePurchases(PayStore::Flexion), "[]");
    const std::string payload = Payloads().at(0);
    EXPECT_THAT(payload,
                ::testing::StartsWith("client_order_id=" + order + "&for_user=42&server_id=1&product_id=gems"));
    // env repeats the PayEnvironment set above, and payment_channel ends the payload.
    EXPECT_THAT(payload, ::testing::EndsWith("&env=test&payment_channel=flexion-card"));
}

// The character's token goes away after the store has been asked for the payment and before it is
// paid. The player still hears of success, the record waits in the cache, and an Init with the
// token back sends it.
TEST_F(StorePurchase, AMainlandFlexionPurchaseWithoutACharacterIsKeptAndVerifiedAtTheNextInit) {
    Connect();
    // The channel's SDK now calls itself "flexion", and the verification is later expected to name
    // that provider instead of the one used to buy.
    Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "flexion");
    const std::string token = GlobalUtil::CharacterJwtToken();
    ASSERT_EQ(Init(SDKPayV3Proxy::Provider::ANDROID).Result, Code::IAS_SUCCESS);

    // The channel's dialog is held open while the character goes, and then pays.
    auto held = std::make_shared<Base::ValueList>();
    // The scripted method stores its arguments and does nothing else, so the purchase hangs at the
    // point where the dialog would be open.
    Simulated::Script(Simulated::ChannelSdkClass, "PayBuyItem",
                      [held](const Base::Value& activity, const Base::Value& orderInfo, const Base::Value& listener) {
                          *held = {activity, orderInfo, listener};
                      });
    auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = ClientId,
                                                          .AccountID = "42",
                                                          .ServerID = "1",
                                                          .Provider = SDKPayV3Proxy::Provider::ANDROID,
                                                          .ProductID = "gems",
                                                          .Quantity = "1",
                                                          .CPProduct = "gems",
                                                          .ProductName = "Gems",
                                                          .Price = "4.99"});
    std::vector<Heard> heard;
    SDKPayV3::BuyItem(
        info,
        [&heard](Code code, const std::string& message, const Base::Value& data) {
            heard.push_back({code, message, Base::ToText(data)});
        },
        "", "");
    // Arguments in held show that the purchase has reached the store, so dropping the token from
    // here on cannot stop it earlier.
    ASSERT_TRUE(StepUntil([&] { return !held->empty(); }, 120));
    GlobalUtil::SetCharacterJwtToken({});
    // The script must go before the call is repeated, or the call would be captured again and
    // never pay. The same activity, order and listener are then passed on, so the answer reaches
    // the original purchase.
    Simulated::Unscript(Simulated::ChannelSdkClass, "PayBuyItem");
    Java::Class(Simulated::ChannelSdkClass).CallStatic<Java::Object>("getInstance").Invoke("PayBuyItem", *held);
    ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }, 120));
    // Settling first gives a second answer time to arrive, so a count of one means the buyer was
    // told once.
    Settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Result, Code::IAS_SUCCESS);
    EXPECT_EQ(heard[0].Message, "pay success");
    const std::string order = OnlyOrder();
    // Without a character token nothing was sent, yet the paid purchase is on disk.
    EXPECT_EQ(Verifications(), 0u);
    ASSERT_EQ(Cache(AndroidPay::ChannelCompletePaymentPath())->size(), 1u);

    GlobalUtil::SetCharacterJwtToken(token);
    ASSERT_EQ(Init(SDKPayV3Proxy::Provider::ANDROID).Result, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return m_Pay.Honoured(order) == 1; }, 120));
    ASSERT_TRUE(StepUntil([] { return Cache(AndroidPay::ChannelCompletePaymentPath()) == PaymentRecords{}; }, 120));
    EXPECT_EQ(Server().Requests(VerifyPath).at(0).Field("provider"), "flexion");
    EXPECT_THAT(Payloads().at(0), ::testing::StartsWith("client_order_id=" + order + "&for_user=42&server_id=1&"));
    EXPECT_THAT(Payloads().at(0), ::testing::EndsWith("&env=live&payment_channel=card"));
}

// As with the Catappult restart, two children run this body with a role. Here the first dies after
// the store has taken the payment and before the channel hears of it, so the second has to learn
// of the purchase from the store.
TEST_F(StorePurchase, AChannelPurchasePaidJustBeforeAKillIsFoundOnReturningAndVerified) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "flexion");
        ASSERT_EQ(Init(SDKPayV3Proxy::Provider::ANDROID).Result, Code::IAS_SUCCESS);
        if (parts.at(0) == "killed") {
            // The store records purchases but stays quiet about them, which is why the buy below
            // takes no callback and the wait watches the store's list.
            Simulated::SetPayStoreSilent(PayStore::Channel, true);
            auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = ClientId,
                                                                  .AccountID = "42",
                                                                  .ServerID = "1",
                                                                  .Provider = SDKPayV3Proxy::Provider::ANDROID,
                                                                  .ProductID = "gems",
                                                                  .CPProduct = "gems",
                                                                  .Price = "4.99"});
            SDKPayV3::BuyItem(info, nullptr, "", "");
            ASSERT_TRUE(StepUntil([] { return Simulated::PayStorePurchases(PayStore::Channel) != "[]"; }, 120));
            // The kill discards writes that are still pending, so they are put on disk first.
            PayFiles::Flush();
            std::raise(SIGKILL);
        }
        // Returning to the foreground is what makes the channel look for purchases the store
        // holds.
        V3SDKManager::Instance().FireEvent(SDKEventBus::V3EventType::OnApplicationEnterForeground);
        ASSERT_TRUE(StepUntil([] { return Cache(AndroidPay::ChannelCompletePaymentPath()) == PaymentRecords{}; }, 120));
        return;
    }
    ASSERT_EQ(Testing::RunInNewProcess("killed " + Services()), 128 + SIGKILL);
    const std::string order = OnlyOrder();
    // No request had gone out before the kill, so the grant checked below can come from the second
    // child alone.
    EXPECT_EQ(Verifications(), 0u);
    EXPECT_EQ(Testing::RunInNewProcess("restarted " + Services()), 0);
    EXPECT_EQ(m_Pay.Honoured(order), 1);
}

/// A store channel that keeps its paid purchases in a cache of its own, how a run readies it, and what sends the
/// cache again besides a start.
struct KeepingChannel {
    const char* Provider;
    std::string (*Path)();
    // Called before each Init, in the next run as well, since a purchase needs the key or the
    // scripted channel name in place.
    void (*Ready)();
    // Does nothing for Flexion and the Android channel; for those a new Init is the only resend
    // these tests trigger.
    void (*Beat)();
};

// The lambdas capture nothing, which lets them convert to plain function pointers. The cast to
// CatappultPay& throws std::bad_cast if another proxy is registered under that provider.
const KeepingChannel KeepingChannels[] = {
    {SDKPayV3Proxy::Provider::CATAPPULT, &CatappultPay::CompletePaymentPath,
     [] { SDKAuthParameterTool::SetValue(AuthParameterKey::CatappultPublicKey, "pk"); },
     [] { dynamic_cast<CatappultPay&>(*SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::CATAPPULT)).HeartBeatCallback(); }},
    {SDKPayV3Proxy::Provider::FLEXION, &FlexionPay::CompletePaymentPath, [] {}, [] {}},
    {SDKPayV3Proxy::Provider::ANDROID, &AndroidPay::ChannelCompletePaymentPath,
     [] { Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "flexion"); }, [] {}},
};

// The pay service takes a paid purchase's verification and holds its answer while the channel starts again and its
// heartbeat beats, and then past a quit. No second verification of the purchase goes out while the first runs; it
// stays kept, since no answer came; and the next run's start sends it once more, under that run's session, and
// forgets it once the service has answered. The player is granted it once.
TEST_F(StorePurchase, APurchaseWhoseVerificationIsAnsweredOnlyAfterAQuitIsVerifiedOnceAtATimeAndKeptUntilAnswered) {
    for (const KeepingChannel& channel : KeepingChannels) {
        SCOPED_TRACE(channel.Provider);
        // The server lives through all rounds of the loop, so its count keeps growing and each
        // round compares against its own starting value.
        const size_t before = Verifications();
        EnableLogs();
        Connect();
        channel.Ready();
        ASSERT_EQ(Init(channel.Provider).Result, Code::IAS_SUCCESS);
        // From here to the quit nothing waits for the device's threads, which the held request keeps busy.
        Server().Inject(VerifyPath, {.HoldAnswer = true});
        std::optional<Code> paid;
        SDKPayV3::BuyItem(
            Item(channel.Provider), [&paid](Code code, const std::string&, const Base::Value&) { paid = code; }, "",
            "");
        // Both must hold at once: the buyer has been answered while the service still holds the
        // verification, so the answer cannot depend on it.
        ASSERT_TRUE(StepUntil([&] { return paid && Server().Holding(VerifyPath) == 1; }, 120));
        EXPECT_EQ(paid, Code::IAS_SUCCESS);
        // Orders of earlier rounds are still listed, so the last one is taken; OnlyOrder() would
        // fail from the second round on.
        const std::string order = Base::ToText(m_Pay.Orders().back()["order_id"]);
        ASSERT_TRUE(Cache(channel.Path()));
        EXPECT_EQ(Cache(channel.Path())->size(), 1u);

        SDKPayV3Proxy::P(channel.Provider)->Init(nullptr, {});
        channel.Beat();
        // The log line proves that a resend was tried and turned away. Without it, an unchanged
        // count could just mean that the resend had not happened yet.
        ASSERT_TRUE(StepUntil([] { return Logged("A kept payment's verification is running still"); }, 120));
        EXPECT_EQ(Verifications(), before + 1);
        EXPECT_EQ(Server().Holding(VerifyPath), 1u);

        QuitAndEndTheProcess();
        // The held answer is let go only after the quit, so the run that asked for it has ended
        // and its record is still kept.
        Server().Release();
        NextRun();
        Connect();
        channel.Ready();
        ASSERT_TRUE(Cache(channel.Path()));
        EXPECT_EQ(Cache(channel.Path())->size(), 1u);
        ASSERT_EQ(Init(channel.Provider).Result, Code::IAS_SUCCESS);
        ASSERT_TRUE(StepUntil([&] { return Cache(channel.Path()) == PaymentRecords{}; }, 120));
        Settle();
        // One request was held through the quit and one was sent by the next run. The service saw
        // the order twice and still granted it once.
        EXPECT_EQ(Verifications(), before + 2);
        EXPECT_EQ(m_Pay.Honoured(order), 1);
        QuitAndEndTheProcess();
        NextRun();
    }
}

// The pay service answers a paid purchase's verification that the order was delivered already. The channel is told of
// the success, and the kept record ends there: neither a heartbeat nor a later start sends it again.
TEST_F(StorePurchase, APurchaseThatTheServiceCallsDeliveredAlreadyIsForgottenAndNeverSentAgain) {
    for (const KeepingChannel& channel : KeepingChannels) {
        SCOPED_TRACE(channel.Provider);
        const size_t before = Verifications();
        Connect();
        channel.Ready();
        ASSERT_EQ(Init(channel.Provider).Result, Code::IAS_SUCCESS);
        // Just the next verification gets this code, so a resend would be answered normally and
        // would show up in the count.
        m_Pay.FailVerifications("5017", 1);
        ASSERT_EQ(Buy(channel.Provider).Result, Code::IAS_SUCCESS);
        ASSERT_TRUE(StepUntil([&] { return Cache(channel.Path()) == PaymentRecords{}; }, 120));
        EXPECT_EQ(Verifications(), before + 1);

        // Heartbeats and another start find nothing to send.
        EnableLogs();
        // Two intervals and a little more let the timer beat at least twice; Beat() then asks for
        // a resend directly, and a second Init covers the start.
        StepFor(2 * CatappultPay::HeartBeatInterval + 1);
        channel.Beat();
        ASSERT_EQ(Init(channel.Provider).Result, Code::IAS_SUCCESS);
        StepFor(CatappultPay::HeartBeatInterval + 1);
        Settle();
        EXPECT_EQ(Verifications(), before + 1);
        EXPECT_EQ(Cache(channel.Path()), PaymentRecords{});
        EXPECT_FALSE(Logged("ConsumeProduct local list is empty!"));
        QuitAndEndTheProcess();
        NextRun();
    }
}

// An order id that did not read (a number with letters, one beyond any double, one with a leading zero) names no order:
// every channel refuses the verification with its JSON error and the purchase stays with the store, where a wallet
// keeps no record under a made-up id. A text id goes out as it stands.
TEST_F(StorePurchase, AnOrderIdThatDidNotReadIsNeverSentNorKept) {
    Connect();
    const std::string walletFile = "NYX_TEST_WALLET_PATH";
    // The wallet has a file of its own, so a record it kept by mistake would show there and not
    // among a channel's records.
    WalletPayments wallet{SDKPayV3Proxy::Provider::PAYPAL, walletFile, "TimerId_TestWallet_HeartBeat"};
    // Gathers both verification routes, each request as its order_id field, a space and its
    // decoded payload. A request that lacks one of the two leaves that side empty.
    const auto sent = [&] {
        std::vector<std::string> bodies;
        for (const char* route : {VerifyPath, "/pay2/order/honour/ext/without/paytoken"}) {
            for (const auto& request : Server().Requests(route)) {
                bodies.push_back(request.Field("order_id") + " " +
                                 std::string(Base::AsText(Base::FromBase64(request.Field("payload")))));
            }
        }
        return bodies;
    };
    using P = SDKPayV3Proxy::Provider;
    for (const char* provider :
         {P::GOOGLE_PAY, P::GOOGLE_CHANNEL_PAY, P::HMS, P::ANDROID, P::CATAPPULT, P::FLEXION, P::PAYPAL}) {
        for (const char* id : {"12x", "1e999", "01"}) {
            SCOPED_TRACE(std::string(provider) + " " + id);
            // The id is put in without quotes, giving {"order_id":12x,...}, so it stands where
            // JSON expects a number.
            const std::string order = R"({"order_id":)" + std::string(id) +
                                      R"(,"product_id":"gems","iap_data":"{}","signature":"s","receipt":"r"})";
            std::vector<int> codes;
            SDKPayV3::HandleVerifyOrder(order, provider, [&](bool, int code, const std::string&, const std::string&) {
                codes.push_back(code);
            });
            // Nothing steps the main thread in between, so the refusal must arrive before
            // HandleVerifyOrder returns, and exactly once.
            EXPECT_EQ(codes, std::vector<int>{Codes::CODE_EXCEPTION});
            bool paid = false;
            wallet.Verify(order, [&] { paid = true; });
            // The wallet reports back even for an id it cannot use. The wait also keeps paid alive
            // until the callback that refers to it has run.
            ASSERT_TRUE(StepUntil([&] { return paid; }, 120));
        }
    }
    Settle();
    EXPECT_EQ(sent(), std::vector<std::string>{});
    // The wallet may never have created its file, so a missing file counts as one without records.
    EXPECT_EQ(Cache(Engine::Application::PersistentDataPath() + "/" + walletFile).value_or(PaymentRecords{}),
              PaymentRecords{});

    // The same purchase with its id as a text is sent with that id, on the road without a token and on the other.
    for (const char* provider : {P::GOOGLE_CHANNEL_PAY, P::CATAPPULT}) {
        SDKPayV3::HandleVerifyOrder(R"({"order_id":"o-7","product_id":"gems","signature":"s","receipt":"r"})", provider,
                                    nullptr);
    }
    ASSERT_TRUE(StepUntil([&] { return sent().size() == 2; }, 120));
    // The Google channel sends the id in its own field with no payload, "o-7 ", while Catappult
    // leaves that field empty and carries the id in the payload. The two may arrive in either
    // order.
    EXPECT_THAT(sent(),
                ::testing::UnorderedElementsAre(
                    "o-7 ", ::testing::StartsWith(" client_order_id=o-7&for_user=&server_id=&product_id=gems")));
}

} // namespace
