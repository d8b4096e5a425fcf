// The wallet and web channels against the local pay service: Alipay, WeChat in the app and on the web, and the web
// checkout in the browser.
#include "PayServices.h"
#include "base/async/Threads.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/SystemBrowser.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Listeners.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/AliPay.h"
#include "host/simulated/studio/PayWrappers.h"
#include "host/simulated/studio/Wechat.h"
#include "host/simulated/studio/WechatPayH5.h"
#include "platform/engine/Application.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/java/Peer.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/util/TextCodecs.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/PayOrders.h"
#include "sdk/pay/alipay/AliPay.h"
#include "sdk/pay/paypal/PaypalPay.h"
#include "sdk/pay/web/AggregatePay.h"
#include "sdk/pay/wechat/WechatPay.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>

using namespace NYX;
using Code = SDKPayV3ErrorCode;
using Simulated::StudioAnswer;
using testing::HasSubstr;
using testing::Not;

namespace {

using Heard = Testing::PayAnswer;

/// Each wallet that keeps its paid payments, and the name of its cache.
struct Wallet {
    const char* Provider;
    const char* Cache;
};
constexpr Wallet Wallets[] = {{"alipayv2", "NYX_ALIPAY_PATH"},
                              {"paypal", "NYX_PAYPAL_PATH"},
                              {"weixin", "NYX_WECHAT_PATH"},
                              {"weixinh5", "NYX_WECHATH5_PATH"}};

/// Holds every thread of the pool until it goes out of scope.
class HeldPool {
public:
    HeldPool() {
        for (size_t i = 0; i < Base::ThreadPool::MaxThreads; ++i) {
            Base::ThreadPool::Post([state = m_State] {
                std::unique_lock lock(state->Mutex);
                ++state->Held;
                state->Changed.notify_all();
                state->Changed.wait(lock, [&] { return state->Released; });
            });
        }
        std::unique_lock lock(m_State->Mutex);
        EXPECT_TRUE(m_State->Changed.wait_for(lock, std::chrono::seconds(60),
                                              [&] { return m_State->Held == Base::ThreadPool::MaxThreads; }));
    }
    HeldPool(const HeldPool&) = delete;
    ~HeldPool() {
        const std::lock_guard lock(m_State->Mutex);
        m_State->Released = true;
        m_State->Changed.notify_all();
    }

private:
    struct State {
        std::mutex Mutex;
        std::condition_variable Changed;
        size_t Held = 0;
        bool Released = false;
    };
    std::shared_ptr<State> m_State = std::make_shared<State>();
};

class WalletPay : public Testing::SdkServicesTest {
protected:
    WalletPay() {
        AliPay::BootstrapInit();
        WechatPay::BootstrapInit();
        WechatPayH5::BootstrapInit();
        AggregatePay::BootstrapInit();
        PaypalPay::BootstrapInit();
    }

    DevServer::PayService& Pay() { return m_Pay; }

    /// The game quits, and its next process starts each wallet's channel again.
    static void QuitAndStartAgain() {
        QuitAndEndTheProcess();
        AliPay::BootstrapInit();
        WechatPay::BootstrapInit();
        WechatPayH5::BootstrapInit();
        PaypalPay::BootstrapInit();
    }

    /// Sends the SDK to the local services with a character token of account 42.
    void Connect() {
        m_Token = Gateway().IssueCharacterToken("42");
        ASSERT_TRUE(Testing::ConnectToPayServices(AppInfo(), Server().Url(), m_Token)) << "Discovery failed.";
        V3SDKManager::Instance().CharacterInfo().NickName = "Ada";
        GlobalUtil::sPayConfig = std::make_shared<PayConfig>(PayConfig{.PayEnvironment = "sandbox",
                                                                       .AliPayAppId = "ali-app",
                                                                       .AliPayPrivateKey = "ali-private-key-7",
                                                                       .PaypalClientId = "pp-client",
                                                                       .PaypalSecret = "pp-secret",
                                                                       .WechatAppId = "wx-app"});
    }

    static BuyItemInfoPtr Item(const std::string& provider) { return Testing::GemsItem("q9:1.2.3", provider, "CNY"); }

    static Heard Buy(const BuyItemInfoPtr& info) {
        AdvanceClock(1);
        return Testing::AskOnce([&](auto done) { SDKPayV3::BuyItem(info, done, "", ""); });
    }

    /// The newest order at the pay service.
    Base::Value LastOrder() {
        const Base::ValueList orders = Pay().Orders();
        return orders.empty() ? Base::Value() : orders.back();
    }

    size_t Verifications() { return Server().Requests("/pay2/order/honour/ext").size(); }

    /// In a process of a role "<step> <wallet> <cache> <services> <token>": connects and initialises the wallet.
    void StartWalletOfRole(const std::vector<std::string>& parts) const {
        ASSERT_TRUE(Testing::ConnectToPayServices(AppInfo(), parts.at(3), parts.at(4)));
        GlobalUtil::sPayConfig = std::make_shared<PayConfig>(PayConfig{.PayEnvironment = "sandbox",
                                                                       .AliPayAppId = "ali-app",
                                                                       .PaypalClientId = "pp-client",
                                                                       .PaypalSecret = "pp-secret",
                                                                       .WechatAppId = "wx-app"});
        SDKPayV3Proxy& wallet = *SDKPayV3Proxy::P(parts.at(1));
        ASSERT_EQ(Testing::AskOnce([&](auto done) { wallet.Init(done, {}); }).Result, Code::IAS_SUCCESS);
    }

    /// The payments that the wallet's cache keeps.
    static size_t Kept(const std::string& fileName) {
        PayFiles::Flush();
        const std::optional<PaymentRecords> records =
            PayFiles::ReadRecords(Engine::Application::PersistentDataPath() + "/" + fileName);
        return records ? records->size() : 0;
    }

    std::string m_Token;

private:
    DevServer::PayService m_Pay{Server(), Gateway()};
};

// Alipay.

TEST_F(WalletPay, AlipayPaysWithTheSignedOrderAndIsVerifiedOnce) {
    EnableLogs();
    Connect();
    EXPECT_EQ(Testing::AskOnce([](auto done) { SDKPayV3Proxy::P("alipayv2")->Init(done, {}); }).Result,
              Code::IAS_SUCCESS);
    EXPECT_EQ(Base::Json::Parse(Simulated::AliPayInitText()),
              Base::Json::Parse(R"({"appId":"ali-app","privateKey":"ali-private-key-7","env":"sandbox"})"));

    const Heard paid = Buy(Item("alipayv2"));
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    EXPECT_EQ(paid.Data, R"({"resultStatus":"9000"})");
    const std::string orderId = LastOrder()["order_id"].AsText();
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(orderId) == 1; }, 120));
    Settle();
    EXPECT_EQ(Pay().Honoured(orderId), 1);

    const Base::Value request = Base::Json::Parse(Simulated::AliPayRequest());
    EXPECT_EQ(request["orderId"], "ali-" + orderId);
    EXPECT_EQ(request["sdkOrderId"], orderId);
    EXPECT_EQ(request["signed_data"], "out_trade_no=" + orderId + "&sign=dev");
    EXPECT_EQ(request["quantity"], "1");
    EXPECT_EQ(request["priceCurrency"], "CNY");
    const std::string payload = Server().Requests("/pay2/order/honour/ext").at(0).Field("payload");
    EXPECT_EQ(std::string(Base::AsText(Base::FromBase64(payload))),
              "order_id=" + orderId + "&for_user=42&server_id=&transaction_id=&product_id=gems&receipt=&env=sandbox");
    EXPECT_FALSE(Logged("ali-private-key-7"));
    EXPECT_THAT(DayLog(), Not(HasSubstr("ali-private-key-7")));
}

TEST_F(WalletPay, AKeptAlipayPaymentIsSentAgainAtInitInTheConfiguredEnvironment) {
    Connect();
    // Paid in the sandbox in an earlier run: the first Init of this one sends it again.
    SDKPayV3::SaveCompletePayment(Engine::Application::PersistentDataPath() + "/NYX_ALIPAY_PATH",
                                  PaymentRecord{{"order_id", "kept-7"}, {"product_id", "gems"}});
    SDKPayV3Proxy::P("alipayv2")->Init(nullptr, {});
    ASSERT_TRUE(StepUntil([&] { return Verifications() == 1; }, 120));
    const std::string payload = Server().Requests("/pay2/order/honour/ext").at(0).Field("payload");
    EXPECT_THAT(std::string(Base::AsText(Base::FromBase64(payload))), testing::EndsWith("&env=sandbox"));
}

TEST_F(WalletPay, AnAlipayPaymentMadeWhileTheServiceIsBusyIsGrantedOnceAfterARestart) {
    if (const std::string role = Testing::ProcessRole(); !role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        ASSERT_TRUE(Testing::ConnectToPayServices(AppInfo(), parts.at(1), parts.at(2)));
        GlobalUtil::sPayConfig = std::make_shared<PayConfig>(PayConfig{.AliPayAppId = "ali-app"});
        EnableLogs();
        ASSERT_EQ(Testing::AskOnce([](auto done) { SDKPayV3Proxy::P("alipayv2")->Init(done, {}); }).Result,
                  Code::IAS_SUCCESS);
        if (parts.at(0) == "paid") {
            ASSERT_EQ(Buy(Item("alipayv2")).Result, Code::IAS_SUCCESS);
            ASSERT_TRUE(StepUntil([] { return Logged("Retry count maxed"); }, 120));
            ASSERT_EQ(Kept("NYX_ALIPAY_PATH"), 1u);
            return;
        }
        // The start sends the kept payment again.
        ASSERT_TRUE(StepUntil([] { return Kept("NYX_ALIPAY_PATH") == 0; }, 120));
        return;
    }
    Server().Inject("/pay2/order/honour/ext", {.Status = 503}, 10);
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    ASSERT_EQ(Testing::RunInNewProcess("paid " + services), 0);
    const std::string orderId = LastOrder()["order_id"].AsText();
    EXPECT_EQ(Verifications(), 10u);
    EXPECT_EQ(Pay().Honoured(orderId), 0);

    ASSERT_EQ(Testing::RunInNewProcess("restarted " + services), 0);
    EXPECT_EQ(Verifications(), 11u);
    EXPECT_EQ(Pay().Honoured(orderId), 1);
    EXPECT_EQ(Pay().Repeated(orderId), 0);
}

TEST_F(WalletPay, AWalletPaymentTheGameWasToldOfOutlastsAKillAtThatMoment) {
    constexpr int ToldBeforeKept = 3;
    if (const std::string role = Testing::ProcessRole(); !role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        ASSERT_NO_FATAL_FAILURE(StartWalletOfRole(parts));
        if (parts.at(0) == "killed") {
            // The process ends the moment the game hears that it has paid; by then the payment must be on disk.
            const std::string cache = Engine::Application::PersistentDataPath() + "/" + parts.at(2);
            if (parts.at(5) == "folder") {
                // A folder in the cache's place is set aside, and the payment written all the same.
                Base::File::Delete(cache);
                Base::Directory::Create(cache + "/inside");
            }
            AdvanceClock(1);
            SDKPayV3::BuyItem(
                Item(parts.at(1)),
                [cache](Code code, const std::string&, const Base::Value&) {
                    if (code != Code::IAS_SUCCESS) {
                        return;
                    }
                    const auto kept = Base::File::Exists(cache) ? PayFiles::DecodeRecords(Base::File::ReadBytes(cache))
                                                                : std::nullopt;
                    if (!kept || kept->empty()) {
                        std::_Exit(ToldBeforeKept);
                    }
                    std::raise(SIGKILL);
                },
                "", "");
            if (parts.at(1) != std::string("weixinh5")) {
                // The wallet has been asked once the order is stored, and its answer then waits for the main thread.
                // With every pool thread held, the payment cannot reach the disk while the main thread takes that
                // answer: the game must not hear of it then.
                ASSERT_TRUE(StepUntil([] { return PayOrders::LastOpenOrder().has_value(); }, 120));
                ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
                HeldPool held;
                StepFor(V3SDKManager::UpdateFrequency + FrameTime);
            }
            ASSERT_FALSE(StepUntil([] { return false; }, 120));
            ADD_FAILURE() << "The game never heard that it had paid.";
            return;
        }
        // The start sends the kept payment again, and the service takes it.
        ASSERT_TRUE(StepUntil([&] { return Kept(parts.at(2)) == 0; }, 120));
        return;
    }
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    const std::pair<Wallet, const char*> cases[] = {{Wallets[0], "file"},   {Wallets[1], "file"},
                                                    {Wallets[2], "file"},   {Wallets[3], "file"},
                                                    {Wallets[0], "folder"}, {Wallets[2], "folder"}};
    for (const auto& [wallet, place] : cases) {
        SCOPED_TRACE(std::string(wallet.Provider) + " over a " + place);
        const std::string role = std::string(wallet.Provider) + " " + wallet.Cache + " " + services + " " + place;
        // No verification gets through before the kill, so that only the kept payment can be granted later.
        Server().Inject("/pay2/order/honour/ext", {.Status = 503}, DevServer::Server::Always);
        ASSERT_EQ(Testing::RunInNewProcess("killed " + role), 128 + SIGKILL) << "3: told before the payment was kept";
        Server().ClearFaults();
        const std::string orderId = LastOrder()["order_id"].AsText();
        EXPECT_EQ(Pay().Honoured(orderId), 0);

        ASSERT_EQ(Testing::RunInNewProcess("restarted " + role), 0);
        EXPECT_EQ(Pay().Honoured(orderId), 1);
        EXPECT_EQ(Pay().Repeated(orderId), 0);
    }
}

using Testing::NoSpace;

TEST_F(WalletPay, AWalletPaymentWhoseFirstWriteFoundNoSpaceIsKeptOnceThereIsSpaceAndOutlastsAKill) {
    constexpr int WrittenAtOnce = 3;
    constexpr int NeverHeard = 4;
    if (const std::string role = Testing::ProcessRole(); !role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        ASSERT_NO_FATAL_FAILURE(StartWalletOfRole(parts));
        const std::string cache = Engine::Application::PersistentDataPath() + "/" + parts.at(2);
        const auto onDisk = [&cache] {
            const auto kept =
                Base::File::Exists(cache) ? PayFiles::DecodeRecords(Base::File::ReadBytes(cache)) : std::nullopt;
            return kept ? kept->size() : 0;
        };
        if (parts.at(0) == "killed") {
            bool paid = false;
            std::optional<NoSpace> full;
            {
                // The disk fills once the order is stored and before the wallet's payment is kept.
                AdvanceClock(1);
                SDKPayV3::BuyItem(
                    Item(parts.at(1)),
                    [&](Code code, const std::string&, const Base::Value&) { paid = code == Code::IAS_SUCCESS; }, "",
                    "");
                ASSERT_TRUE(StepUntil([] { return PayOrders::LastOpenOrder().has_value(); }, 120));
                PayFiles::Flush();
                full.emplace();
            }
            ASSERT_TRUE(StepUntil([&] { return paid; }, 120)) << "never told paid";
            if (onDisk() != 0) {
                std::_Exit(WrittenAtOnce);
            }
            // A few heartbeats go by on the full disk; then there is room again, and the payment reaches the disk
            // with no further change to its cache.
            StepFor(40);
            EXPECT_EQ(onDisk(), 0u);
            full.reset();
            if (!StepUntil([&] { return onDisk() == 1; }, 20)) {
                std::_Exit(NeverHeard);
            }
            std::raise(SIGKILL);
            return;
        }
        ASSERT_TRUE(StepUntil([&] { return Kept(parts.at(2)) == 0; }, 120));
        return;
    }
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    // The wallets whose payment is told once the wallet answers; PayPal's waits for its order's next write, which
    // waits for the disk in turn.
    for (const Wallet& wallet : {Wallets[0], Wallets[2], Wallets[3]}) {
        SCOPED_TRACE(wallet.Provider);
        const std::string role = std::string(wallet.Provider) + " " + wallet.Cache + " " + services;
        // No verification gets through before the kill, so that only the kept payment can be granted later.
        Server().Inject("/pay2/order/honour/ext", {.Status = 503}, DevServer::Server::Always);
        ASSERT_EQ(Testing::RunInNewProcess("killed " + role), 128 + SIGKILL)
            << WrittenAtOnce << ": the first write did not fail; " << NeverHeard << ": never written";
        Server().ClearFaults();
        const std::string orderId = LastOrder()["order_id"].AsText();
        EXPECT_EQ(Pay().Honoured(orderId), 0);

        ASSERT_EQ(Testing::RunInNewProcess("restarted " + role), 0);
        EXPECT_EQ(Pay().Honoured(orderId), 1);
        EXPECT_EQ(Pay().Repeated(orderId), 0);
    }
}

TEST_F(WalletPay, EachWalletKeepsItsPaymentUntilTheServiceTakesItAndItsHeartbeatSendsItAgain) {
    Connect();
    const struct {
        Wallet Channel;
        DevServer::Fault Fault;
        size_t Refused;
    } cases[] = {
        {Wallets[0], {.Status = 503}, 10},
        {Wallets[1], {.Status = 503}, 10},
        {Wallets[2], {.Status = 503}, 10},
        {Wallets[3], {.Status = 503}, 10},
        // A code that could not be read is no verdict, though the reply asks for the order's removal.
        {Wallets[0], {.Reply = R"({"error_code":1e999,"need_remove_order":"true"})"}, 1},
        {Wallets[3], {.Reply = R"({"error_code":12px,"need_remove_order":"true"})"}, 1},
        // Nor is one that standard JSON would not take: 00 is no success, 01 no removal.
        {Wallets[1], {.Reply = R"({"error_code":00})"}, 1},
        {Wallets[2], {.Reply = R"({"error_code":"9","need_remove_order":01})"}, 1},
    };
    std::set<std::string> ready;
    for (const auto& row : cases) {
        const Wallet& wallet = row.Channel;
        SCOPED_TRACE(std::string(wallet.Provider) + " " + std::to_string(row.Refused));
        if (ready.insert(wallet.Provider).second) {
            ASSERT_EQ(Testing::AskOnce([&](auto done) { SDKPayV3Proxy::P(wallet.Provider)->Init(done, {}); }).Result,
                      Code::IAS_SUCCESS);
        }
        const size_t sent = Verifications();
        Server().Inject("/pay2/order/honour/ext", row.Fault, static_cast<int>(row.Refused));
        ASSERT_EQ(Buy(Item(wallet.Provider)).Result, Code::IAS_SUCCESS);
        const std::string orderId = LastOrder()["order_id"].AsText();
        ASSERT_TRUE(StepUntil([&] { return Verifications() == sent + row.Refused; }, 120));
        Settle();
        EXPECT_EQ(Kept(wallet.Cache), 1u);
        EXPECT_EQ(Pay().Honoured(orderId), 0);

        // The next heartbeat, within fifteen seconds, sends it again; the service takes it, and the cache lets go.
        ASSERT_TRUE(StepUntil([&] { return Kept(wallet.Cache) == 0; }, 30));
        EXPECT_EQ(Pay().Honoured(orderId), 1);
        EXPECT_EQ(Verifications(), sent + row.Refused + 1);
    }
    // Later heartbeats find nothing more to send.
    const size_t sent = Verifications();
    EXPECT_FALSE(StepUntil([&] { return Verifications() > sent; }, 20));
}

/// A wallet's outside SDK that keeps the listener of each purchase and reports nothing until a test does.
struct KeptListeners {
    std::mutex Mutex;
    /// The listener given at the wallet's start, for a wrapper that reports every purchase to that one.
    Java::Object Started;
    /// Each purchase's listener and the text it was given.
    std::vector<std::pair<Java::Object, std::string>> Purchases;

    void Keep(const Java::Object& listener, const std::string& text) {
        const std::lock_guard lock(Mutex);
        Purchases.emplace_back(listener, text);
    }
    [[nodiscard]] size_t Count() {
        const std::lock_guard lock(Mutex);
        return Purchases.size();
    }
    [[nodiscard]] std::pair<Java::Object, std::string> At(size_t index) {
        const std::lock_guard lock(Mutex);
        return Purchases.at(index);
    }

    /// Has the wrapper's `buyItem(request, listener)` keep its listener and report nothing.
    static void OfEachRequest(const std::shared_ptr<KeptListeners>& kept, const char* wrapper) {
        Simulated::Define(wrapper).Override("buyItem",
                                            [kept](const std::string& request, const Java::Object& listener) {
                                                kept->Keep(listener, request);
                                                return true;
                                            });
    }
};

// An outside SDK may keep a purchase's listener past the quit of the run that gave it, and report a payment that the
// player finished after it, while the next run's channel of the same wallet waits for a purchase of its own. The paid
// payment is kept and granted once; neither the ended run nor the next run's purchase hears of it.
TEST_F(WalletPay, APaymentFinishedAfterAQuitIsKeptAndGrantedOnceAndReachesNoOtherRun) {
    using Java::Object;
    struct Case {
        Wallet Channel;
        void (*KeepListeners)(const std::shared_ptr<KeptListeners>& kept);
        /// Reports the kept purchase paid, and for a wrapper with one listener its start again too.
        void (*ReportPaid)(const Object& listener, const std::string& text, const std::string& orderId);
    };
    const Case cases[] = {
        {Wallets[0],
         [](const std::shared_ptr<KeptListeners>& kept) { KeptListeners::OfEachRequest(kept, Simulated::AliPayClass); },
         [](const Object& listener, const std::string& request, const std::string&) {
             listener.Call("onFinish", 1, std::string("pay success"), request,
                           std::string(R"({"resultStatus":"9000"})"));
         }},
        {Wallets[1],
         [](const std::shared_ptr<KeptListeners>& kept) {
             KeptListeners::OfEachRequest(kept, Simulated::PaypalCheckoutClass);
         },
         [](const Object& listener, const std::string& request, const std::string&) {
             listener.Call("OnFinish", true, std::string(), request, std::string(R"({"state":"approved"})"));
         }},
        {Wallets[2],
         [](const std::shared_ptr<KeptListeners>& kept) {
             Simulated::Define(Simulated::WechatSdkClass)
                 .Override("initialize", [kept](const Object&, const std::string&, const Object& listener) {
                     {
                         const std::lock_guard lock(kept->Mutex);
                         kept->Started = listener;
                     }
                     Simulated::AnswerOnWorker(listener, "onInitCallBack", {0, "init success"}, false);
                 });
             Simulated::Define(Simulated::WechatSdkClass)
                 .Override("buyItem", [kept](const std::string&, const std::string& orderId) {
                     Object started;
                     {
                         const std::lock_guard lock(kept->Mutex);
                         started = kept->Started;
                     }
                     kept->Keep(started, orderId);
                 });
         },
         [](const Object& listener, const std::string&, const std::string& orderId) {
             listener.Call("onInitCallBack", 0, std::string("init success"));
             listener.Call("onBuyItemCallBack", 0, std::string("pay success"),
                           R"({"order_id":")" + orderId + R"(","mch_id":"mch-1"})");
         }},
        {Wallets[3],
         [](const std::shared_ptr<KeptListeners>& kept) {
             Simulated::Define(Simulated::WechatPayH5Class)
                 .Override("buy", [kept](const Object&, const std::string& purchase, const Object& listener) {
                     kept->Keep(listener, purchase);
                     return true;
                 });
         },
         [](const Object& listener, const std::string&, const std::string&) {
             listener.Call("onSdkFinish", 2000, std::string("page finished"), std::string());
         }},
    };
    for (const Case& row : cases) {
        const char* provider = row.Channel.Provider;
        SCOPED_TRACE(provider);
        const auto kept = std::make_shared<KeptListeners>();
        row.KeepListeners(kept);
        auto heard = std::make_shared<std::vector<Heard>>();
        const auto note = [heard](Code code, const std::string& message, const Base::Value&) {
            heard->push_back(Heard{code, message, {}});
        };
        // Starts the wallet's channel of this run and asks it for a purchase, whose listener the SDK keeps.
        const auto startAndBuy = [&](size_t purchases) {
            Connect();
            auto inits = std::make_shared<int>(0);
            SDKPayV3Proxy::P(provider)->Init([inits](Code, const std::string&, const Base::Value&) { ++*inits; }, {});
            EXPECT_TRUE(StepUntil([&] { return *inits == 1; }, 30));
            AdvanceClock(1);
            SDKPayV3::BuyItem(Item(provider), note, "", "");
            EXPECT_TRUE(StepUntil([&] { return kept->Count() == purchases; }, 120));
            return inits;
        };
        startAndBuy(1);
        const std::string ended = LastOrder()["order_id"].AsText();
        QuitAndStartAgain();
        const std::shared_ptr<int> inits = startAndBuy(2);
        const std::string waiting = LastOrder()["order_id"].AsText();
        ASSERT_NE(ended, waiting);
        const auto report = [&](size_t purchase, const std::string& orderId) {
            const auto [listener, text] = kept->At(purchase);
            Simulated::DeviceThreads::PostToWorker(
                [&row, listener, text, orderId] { row.ReportPaid(listener, text, orderId); });
            ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
        };
        report(0, ended);
        // The next heartbeat sends it, or asks whether it was paid and then sends it.
        ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(ended) == 1 && Kept(row.Channel.Cache) == 0; }, 60));
        Settle();
        EXPECT_EQ(Pay().Repeated(ended), 0);
        EXPECT_TRUE(heard->empty()) << heard->front().Message;
        EXPECT_EQ(*inits, 1);

        // The next run's own purchase is its channel's still.
        report(1, waiting);
        ASSERT_TRUE(StepUntil([&] { return !heard->empty() && Pay().Honoured(waiting) == 1; }, 120));
        Settle();
        ASSERT_EQ(heard->size(), 1u);
        EXPECT_EQ(heard->front().Result, Code::IAS_SUCCESS) << heard->front().Message;
        EXPECT_EQ(Pay().Honoured(ended), 1);
        EXPECT_EQ(Pay().Repeated(ended), 0);
        QuitAndStartAgain();
    }
}

// An outside SDK may answer a wallet's set-up after the quit of the run that asked for it: the answer reaches none of
// that run's callbacks, and the next run's channel is set up and heard as ever.
TEST_F(WalletPay, ASetUpAnsweredAfterAQuitReachesNoCallbackOfThatRun) {
    struct Case {
        const char* Provider;
        /// The set-up's answer as the device's watch of listeners names it.
        const char* Answer;
    };
    const Case cases[] = {{"alipayv2", "SDKPayAli.init/onSdkPayInitFinish"},
                          {"weixinh5", "WechatSDKH5.init/onSdkFinish"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Provider);
        Simulated::WatchListeners(true);
        Simulated::KeepBack(row.Answer);
        const auto setUp = [this, &row](const std::shared_ptr<int>& heard) {
            Connect();
            SDKPayV3Proxy::P(row.Provider)
                ->Init([heard](Code, const std::string&, const Base::Value&) { ++*heard; }, {});
        };
        const auto ended = std::make_shared<int>(0);
        setUp(ended);
        ASSERT_TRUE(StepUntil([&] { return Simulated::KeptBack(row.Answer) == 1; }, 30));
        QuitAndStartAgain();
        ASSERT_TRUE(Simulated::MakeKeptCalls(std::chrono::seconds(30))) << "A call kept back was never made.";
        Settle();
        EXPECT_EQ(*ended, 0);
        const auto next = std::make_shared<int>(0);
        setUp(next);
        EXPECT_TRUE(StepUntil([&] { return *next == 1; }, 30));
        Settle();
        EXPECT_EQ(*ended, 0);
        EXPECT_EQ(*next, 1);
        Simulated::WatchListeners(false);
        QuitAndStartAgain();
    }
}

TEST_F(WalletPay, AnAlipayPaymentThatIsNotPaidCancelsItsOrder) {
    Connect();
    struct Case {
        int WrapperCode;
        Code Answer;
    };
    for (const Case c : {Case{-1, Code::IAS_ERROR_PAYMENT_IS_CANCEL}, Case{0, Code::IAS_ERROR_UNKNOWN_ERROR},
                         Case{6001, Code::IAS_ERROR_UNKNOWN_ERROR}}) {
        Simulated::ScriptAliPayBuy(StudioAnswer{c.WrapperCode, "not paid", "{}"});
        const Heard heard = Buy(Item("alipayv2"));
        EXPECT_EQ(heard.Result, c.Answer) << c.WrapperCode;
        EXPECT_EQ(heard.Message, "not paid");
        const std::string orderId = LastOrder()["order_id"].AsText();
        ASSERT_TRUE(StepUntil([&] { return LastOrder()["state"] == "cancelled"; }, 120)) << c.WrapperCode;
        EXPECT_EQ(Pay().Honoured(orderId), 0);
    }
    // An answer given twice is heard once.
    Simulated::ScriptAliPayBuy(StudioAnswer{1, "paid", "{}", 2});
    ASSERT_EQ(Buy(Item("alipayv2")).Result, Code::IAS_SUCCESS);
    const std::string twice = LastOrder()["order_id"].AsText();
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(twice) == 1; }, 120));
    Settle();
    EXPECT_EQ(Server().Requests("/pay2/order/honour/ext").size(), 1u);
}

TEST_F(WalletPay, AlipayRefusesWhatItCannotPayAndAnswersEveryFailureOnce) {
    Connect();
    SDKPayV3Proxy& ali = *SDKPayV3Proxy::P("alipayv2");
    Simulated::RecordCalls();
    BuyItemInfoPtr listed = Item("alipayv2");
    listed->PrepayInfo = "[1]";
    const Heard array = Testing::AskOnce([&](auto done) { ali.Buy(listed, "o1", done, {}); });
    EXPECT_EQ(array.Result, Code::IAS_ERROR_MISSING_PARAMETER);
    EXPECT_EQ(array.Message, "Prepay info invalid.");
    EXPECT_EQ(Testing::AskOnce([&](auto done) { ali.Buy(nullptr, "o1", done, {}); }).Message, "Buy item info invalid.");
    EXPECT_TRUE(Simulated::Calls(Simulated::AliPayClass, "buyItem").empty());

    // The prepay record's "signed_data": absent is sent as null, null as the empty text.
    BuyItemInfo info = *Item("alipayv2");
    EXPECT_EQ(Base::Json::Parse(AliPay::PurchaseRequest({}, "o2", info))["signed_data"], Base::Value());
    EXPECT_EQ(Base::Json::Parse(AliPay::PurchaseRequest({{"signed_data", Base::Value()}}, "o2", info))["signed_data"],
              "");
    EXPECT_EQ(AliPay::VerifyRecord("not json"), R"({"order_id":"","product_id":""})");

    Simulated::ScriptAliPayInit(StudioAnswer{0, "no"});
    EXPECT_EQ(Testing::AskOnce([&](auto done) { ali.Init(done, {}); }).Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    const size_t calls = Simulated::Calls(Simulated::AliPayClass).size();
    ali.ConsumeProduct("gems", "o1", {});
    EXPECT_EQ(Simulated::Calls(Simulated::AliPayClass).size(), calls);

    // A wrapper that refuses a call never reports to its listener: the game is answered at once.
    Simulated::ScriptResult(Simulated::AliPayClass, "init", Base::Value(false));
    const Heard initRefused = Testing::AskOnce([&](auto done) { ali.Init(done, {}); });
    EXPECT_EQ(initRefused.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(initRefused.Message, "Android ali pay refused to init.");
    Simulated::ScriptResult(Simulated::AliPayClass, "buyItem", Base::Value(false));
    BuyItemInfoPtr prepaid = Item("alipayv2");
    prepaid->PrepayInfo = "{}";
    const Heard buyRefused = Testing::AskOnce([&](auto done) { ali.Buy(prepaid, "o4", done, {}); });
    EXPECT_EQ(buyRefused.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(buyRefused.Message, "Android native refused to buy.");
    Simulated::Unscript(Simulated::AliPayClass, "init");
    Simulated::Unscript(Simulated::AliPayClass, "buyItem");

    // A device without the wrapper: a channel of its own, which has made none yet.
    Java::Registry::Remove(Simulated::AliPayClass);
    AliPay alone("alipayv2-alone");
    const Heard missing = Testing::AskOnce([&](auto done) { alone.Init(done, {}); });
    EXPECT_EQ(missing.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(missing.Message, "Android ali pay object invalid.");
    BuyItemInfoPtr good = Item("alipayv2");
    good->PrepayInfo = "{}";
    EXPECT_EQ(Testing::AskOnce([&](auto done) { alone.Buy(good, "o3", done, {}); }).Message,
              "Android native object invalid.");
}

TEST_F(WalletPay, AlipaysProductsAreTheBuyListAndAnErrorReplyIsAFailure) {
    Connect();
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}}});
    SDKPayV3Proxy& ali = *SDKPayV3Proxy::P("alipayv2");
    const auto list = [&] { return Testing::AskOnce([&](auto done) { ali.ProductList({"ignored"}, done, {}); }); };
    const Heard listed = list();
    EXPECT_EQ(listed.Result, Code::IAS_SUCCESS);
    EXPECT_EQ(Base::Json::Parse(listed.Data), Base::Json::Parse(R"([{"cp_product":"gems"}])"));
    EXPECT_EQ(Server().Requests("/pay2/buylist").at(0).Field("provider"), "alipayv2");

    struct Case {
        const char* Body;
        Code Answer;
    };
    for (const Case c :
         {Case{"{}", Code::IAS_SUCCESS}, Case{R"({"error_code":"5","error_msg":"no"})", Code::IAS_ERROR_UNKNOWN_ERROR},
          Case{"<html>", Code::IAS_ERROR_UNKNOWN_ERROR}}) {
        Server().Serve("/pay2/buylist", DevServer::Response::Json(c.Body));
        const Heard heard = list();
        EXPECT_EQ(heard.Result, c.Answer) << c.Body;
        EXPECT_EQ(heard.Data, "") << c.Body;
    }
    Pay().SetDown(true);
    EXPECT_EQ(list().Result, Code::IAS_ERROR_UNKNOWN_ERROR);
}

// WeChat in the app.

TEST_F(WalletPay, WechatPaysWithThePreparedPaymentAndPassesItsCodesThrough) {
    Connect();
    SDKPayV3Proxy& wechat = *SDKPayV3Proxy::P("weixin");
    EXPECT_EQ(Testing::AskOnce([&](auto done) { wechat.Init(done, {}); }).Result, Code::IAS_SUCCESS);
    EXPECT_EQ(Simulated::WechatAppId(), "wx-app");

    const Heard paid = Buy(Item("weixin"));
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    EXPECT_EQ(paid.Message, "pay success!");
    const std::string orderId = LastOrder()["order_id"].AsText();
    EXPECT_EQ(Base::Json::Parse(Simulated::WechatPrepay())["prepayid"], "wx-" + orderId);
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(orderId) == 1; }, 120));
    const std::string payload = Server().Requests("/pay2/order/honour/ext").at(0).Field("payload");
    EXPECT_EQ(std::string(Base::AsText(Base::FromBase64(payload))), "mch_id=mch-1&order_id=" + orderId);

    // A failure with an order text cancels the order and keeps WeChat's code; one without an order text only answers.
    Simulated::ScriptWechatBuy(StudioAnswer{-2, "user cancelled", R"({"order_id":"x"})"});
    const Heard cancelled = Buy(Item("weixin"));
    EXPECT_EQ(static_cast<int>(cancelled.Result), -2);
    ASSERT_TRUE(StepUntil([&] { return Server().Requests("/pay2/cancel/clientorder").size() >= 1; }, 120));
    Simulated::ScriptWechatBuy(StudioAnswer{0, "done", ""});
    const Heard empty = Buy(Item("weixin"));
    EXPECT_EQ(empty.Result, Code::IAS_SUCCESS);
    EXPECT_EQ(empty.Message, "done");
    Settle();
    EXPECT_EQ(Server().Requests("/pay2/order/honour/ext").size(), 1u);

    const Heard list = Testing::AskOnce([&](auto done) { wechat.ProductList({"b", "a"}, done, {}); });
    EXPECT_EQ(Base::Json::Parse(list.Data),
              Base::Json::Parse(R"([{"product_id":"b","formatted_price":"","price_country":""},
                                    {"product_id":"a","formatted_price":"","price_country":""}])"));
    EXPECT_EQ(Testing::AskOnce([&](auto done) { wechat.Buy(Item("weixin"), "o1", done, Base::Value("[]")); }).Result,
              Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(Testing::AskOnce([&](auto done) { wechat.Buy(Item("weixin"), "o1", done, Base::Value("{}")); }).Result,
              Code::IAS_ERROR_UNKNOWN_ERROR);

    GlobalUtil::sPayConfig = nullptr;
    const Heard noId = Testing::AskOnce([&](auto done) { wechat.Init(done, {}); });
    EXPECT_EQ(noId.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(noId.Message, "wechat param error");
}

// WeChat on the web.

class WechatWeb : public WalletPay {
protected:
    void Ready() {
        Connect();
        ASSERT_EQ(Testing::AskOnce([](auto done) { SDKPayV3Proxy::P("weixinh5")->Init(done, {}); }).Result,
                  Code::IAS_SUCCESS);
    }
    size_t Polls() { return Server().Requests("/pay2/wxpay/order").size(); }
    /// Buys, and holds the answer of the payment's first status request; what the purchase hears comes in the result.
    std::shared_ptr<std::optional<Heard>> BuyWhileTheFirstStatusIsHeld() {
        Server().Inject("/pay2/wxpay/order", {.HoldAnswer = true});
        auto heard = std::make_shared<std::optional<Heard>>();
        AdvanceClock(1);
        SDKPayV3::BuyItem(
            Item("weixinh5"),
            [heard](Code code, const std::string& message, const Base::Value&) { *heard = Heard{code, message, {}}; },
            "", "");
        EXPECT_TRUE(StepUntil([&] { return Server().Holding("/pay2/wxpay/order") == 1; }, 120));
        return heard;
    }
};

TEST_F(WechatWeb, FourAnswersWithoutAStateThenSuccessPaysAndVerifiesTheOrder) {
    Ready();
    // A number that could not be read is no state either, though its word would be a text that is not success.
    Server().Inject("/pay2/wxpay/order", DevServer::Fault{.Reply = R"({"trade_state":1e999})"});
    Server().Inject("/pay2/wxpay/order", DevServer::Fault{.Reply = R"({"trade_state":12px})"});
    Pay().ScriptTradeStates({"", "", "SUCCESS"});
    const Heard paid = Buy(Item("weixinh5"));
    EXPECT_EQ(paid.Result, Code::IAS_SUCCESS);
    EXPECT_EQ(paid.Message, "Succeed.count=4");
    EXPECT_EQ(Polls(), 5u);
    const std::string orderId = LastOrder()["order_id"].AsText();
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(orderId) == 1; }, 120));
    EXPECT_EQ(Server().Requests("/pay2/wxpay/order").at(0).Field("out_trade_no"), orderId);
    const Base::Value purchase = Base::Json::Parse(Simulated::WechatPayH5Purchase());
    EXPECT_EQ(purchase["Referer"], SDKSettings::Current().WechatPayRefererOrigin);
    EXPECT_EQ(purchase["order_id"], orderId);
}

TEST_F(WechatWeb, APaidOrderWhoseStatusComesAfterANewerPaymentStartedPollingIsStillVerified) {
    Ready();
    // The first payment's status request is held until the second payment polls too.
    Server().Inject("/pay2/wxpay/order", DevServer::Fault{.Stall = true});
    std::vector<std::shared_ptr<std::optional<Heard>>> heard;
    const auto buy = [&] {
        auto answer = std::make_shared<std::optional<Heard>>();
        heard.push_back(answer);
        AdvanceClock(1);
        SDKPayV3::BuyItem(
            Item("weixinh5"),
            [answer](Code code, const std::string& message, const Base::Value&) { *answer = Heard{code, message, {}}; },
            "", "");
    };
    buy();
    ASSERT_TRUE(StepUntil([&] { return Polls() == 1; }, 120));
    buy();
    ASSERT_TRUE(StepUntil([&] { return Polls() == 2; }, 120));
    Server().Release();

    ASSERT_TRUE(StepUntil([&] { return heard[0]->has_value() && heard[1]->has_value(); }, 120))
        << "A payment was never answered.";
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ((*heard[i])->Result, Code::IAS_SUCCESS) << i;
        const std::string orderId = Server().Requests("/pay2/wxpay/order").at(i).Field("out_trade_no");
        ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(orderId) == 1; }, 120)) << i;
    }
    EXPECT_EQ(Polls(), 2u);
}

TEST_F(WechatWeb, APaymentAnsweredAfterItsSessionEndedTellsTheGameNothingPaidAndIsKeptForItsOwnOrder) {
    Ready();
    // The payment's state comes back after the player logged out.
    const auto heard = BuyWhileTheFirstStatusIsHeld();
    ASSERT_EQ(Server().Holding("/pay2/wxpay/order"), 1u);
    SDKContext::Instance().Logout();
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return heard->has_value(); }, 120));
    EXPECT_EQ((*heard)->Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ((*heard)->Message, SessionTicket::GoneMessage);
    // Paid all the same: the device keeps it until the pay service grants its order, once.
    const std::string orderId = LastOrder()["order_id"].AsText();
    EXPECT_TRUE(StepUntil([&] { return Kept("NYX_WECHATH5_PATH") == 1 || Pay().Honoured(orderId) == 1; }, 120));
    Connect();
    ASSERT_EQ(Testing::AskOnce([](auto done) { SDKPayV3Proxy::P("weixinh5")->Init(done, {}); }).Result,
              Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return Kept("NYX_WECHATH5_PATH") == 0; }, 120));
    EXPECT_EQ(Pay().Honoured(orderId), 1);
}

TEST_F(WechatWeb, APollThatALogoutLeavesWithoutAStateKeepsThePaymentWhichTheNextLoginGrantsOnce) {
    Ready();
    // The first status tells nothing yet; the player logs out while it is on its way, and every later status
    // request fails for want of a token.
    Pay().ScriptTradeStates({""});
    const auto heard = BuyWhileTheFirstStatusIsHeld();
    ASSERT_EQ(Server().Holding("/pay2/wxpay/order"), 1u);
    const std::string orderId = LastOrder()["order_id"].AsText();
    SDKContext::Instance().Logout();
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return heard->has_value(); }, 120));
    EXPECT_NE((*heard)->Result, Code::IAS_SUCCESS);
    EXPECT_EQ(Kept("NYX_WECHATH5_PATH"), 1u) << "A payment of an unknown state was forgotten.";
    Connect();
    ASSERT_EQ(Testing::AskOnce([](auto done) { SDKPayV3Proxy::P("weixinh5")->Init(done, {}); }).Result,
              Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return Kept("NYX_WECHATH5_PATH") == 0; }, 120));
    EXPECT_EQ(Pay().Honoured(orderId), 1);
}

TEST_F(WechatWeb, AQuitWhileTheStatusIsAskedKeepsThePaymentWhichTheNextStartGrantsOnceOrForgetsWhenNotPaid) {
    struct Case {
        const char* State;
        int Granted;
        const char* OrderState;
    };
    for (const Case& c : {Case{"SUCCESS", 1, "paid"}, Case{"CLOSED", 0, "cancelled"}, Case{"NOTPAY", 0, "cancelled"}}) {
        SCOPED_TRACE(c.State);
        Ready();
        // The status of the page's payment is on its way when the game quits; that answer reaches no one. The next
        // start's first question finds no state, and the heartbeat's tells the case's.
        Pay().ScriptTradeStates({"SUCCESS", "", c.State});
        Server().Inject("/pay2/wxpay/order", {.HoldAnswer = true});
        AdvanceClock(1);
        SDKPayV3::BuyItem(Item("weixinh5"), [](Code, const std::string&, const Base::Value&) {}, "", "");
        ASSERT_TRUE(StepUntil([&] { return Server().Holding("/pay2/wxpay/order") == 1; }, 120));
        const std::string orderId = LastOrder()["order_id"].AsText();
        EXPECT_EQ(Kept("NYX_WECHATH5_PATH"), 1u);
        QuitAndEndTheProcess();
        Server().Release();

        WechatPayH5::BootstrapInit();
        const size_t before = Polls();
        Ready();
        ASSERT_TRUE(StepUntil([&] { return Polls() == before + 2 && Kept("NYX_WECHATH5_PATH") == 0; }, 120));
        ASSERT_TRUE(StepUntil([&] { return LastOrder()["state"] == c.OrderState; }, 120));
        EXPECT_EQ(Pay().Honoured(orderId), c.Granted);
        EXPECT_EQ(Pay().Repeated(orderId), 0);
        StepFor(2 * WalletPayments::HeartBeatInterval);
        EXPECT_EQ(Polls(), before + 2) << "A forgotten or granted payment is asked about again.";
        EXPECT_EQ(Pay().Repeated(orderId), 0);
    }
}

// A kept payment's state, asked for at a start, may come back after the game quit: from the next process, before or
// while its channel is at work. It reaches neither run's channel; the payment stays kept, and the next start asks
// about it again and grants it once.
TEST_F(WechatWeb, AKeptPaymentsStateAnsweredAfterAQuitReachesNoChannelAndIsAskedAgainAndGrantedOnce) {
    constexpr const char* Answer = "NYXNetworkManager.nyxRequestTextHttp/onHttpTextResponse";
    for (const bool nextRunStarted : {false, true}) {
        SCOPED_TRACE(nextRunStarted ? "answered while the next run's channel is at work" : "answered before it starts");
        // A payment whose poll the game quit during is kept unconfirmed.
        Ready();
        BuyWhileTheFirstStatusIsHeld();
        const std::string orderId = LastOrder()["order_id"].AsText();
        QuitAndEndTheProcess();
        Server().Release();
        ASSERT_EQ(Kept("NYX_WECHATH5_PATH"), 1u);

        // The next start asks for its state, and the answer, a paid one, is held past that run's quit.
        WechatPayH5::BootstrapInit();
        Connect();
        Simulated::WatchListeners(true);
        Simulated::KeepBack(Answer);
        const size_t before = Polls();
        ASSERT_EQ(Testing::AskOnce([](auto done) { SDKPayV3Proxy::P("weixinh5")->Init(done, {}); }).Result,
                  Code::IAS_SUCCESS);
        ASSERT_TRUE(StepUntil([&] { return Simulated::KeptBack(Answer) == 1; }, 60));
        Simulated::KeepNoMore();
        ASSERT_EQ(Polls(), before + 1);
        QuitAndStartAgain();
        // The third run's first question finds no state yet; its heartbeat's finds it paid.
        Pay().ScriptTradeStates({""});
        if (nextRunStarted) {
            Ready();
            ASSERT_TRUE(StepUntil([&] { return Polls() == before + 2; }, 60));
        }
        ASSERT_TRUE(Simulated::MakeKeptCalls(std::chrono::seconds(30))) << "A call kept back was never made.";
        Settle();
        EXPECT_EQ(Pay().Honoured(orderId), 0) << "A late answer reached a channel.";
        EXPECT_EQ(Kept("NYX_WECHATH5_PATH"), 1u) << "A payment of a late answer was lost.";
        if (!nextRunStarted) {
            Ready();
        }
        ASSERT_TRUE(StepUntil([&] { return Kept("NYX_WECHATH5_PATH") == 0; }, 120));
        EXPECT_EQ(Pay().Honoured(orderId), 1);
        StepFor(2 * WalletPayments::HeartBeatInterval);
        EXPECT_EQ(Pay().Honoured(orderId), 1);
        EXPECT_EQ(Pay().Repeated(orderId), 0);
        Simulated::WatchListeners(false);
        QuitAndStartAgain();
    }
}

TEST_F(WechatWeb, APollEndsAtFiveBlankAnswersOrAtAStateThatIsNotSuccess) {
    Ready();
    struct Case {
        std::vector<std::string> States;
        Code Answer;
        std::string Message;
        size_t Polls;
    };
    const std::vector<Case> cases{
        {{"", "", "", "", ""}, Code::IAS_ERROR_UNKNOWN_ERROR, "Fetch wechat order status retry timeout.count=5", 5},
        {{"USERPAYING"}, Code::IAS_ERROR_UNKNOWN_ERROR, "Succeed.count=0", 1},
        {{"", "CLOSED"}, Code::IAS_ERROR_PAYMENT_IS_CANCEL, "Succeed.count=1", 2},
    };
    for (const Case& c : cases) {
        const size_t before = Polls();
        Pay().ScriptTradeStates(c.States);
        const Heard heard = Buy(Item("weixinh5"));
        EXPECT_EQ(heard.Result, c.Answer) << c.Message;
        EXPECT_EQ(heard.Message, c.Message);
        EXPECT_EQ(Polls() - before, c.Polls) << c.Message;
        ASSERT_TRUE(StepUntil([&] { return LastOrder()["state"] == "cancelled"; }, 120)) << c.Message;
    }
    EXPECT_EQ(Server().Requests("/pay2/order/honour/ext").size(), 0u);
}

TEST_F(WechatWeb, WithoutACharacterTokenEveryPollFailsAtOnceAndThePurchaseIsStillAnswered) {
    Ready();
    SDKPayV3Proxy& h5 = *SDKPayV3Proxy::P("weixinh5");
    GlobalUtil::SetCharacterJwtToken({});
    const Heard heard =
        Testing::AskOnce([&](auto done) { h5.Buy(Item("weixinh5"), "o9", done, Base::Value(R"({"order_id":"o9"})")); });
    EXPECT_EQ(heard.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(heard.Message, "Fetch wechat order status retry timeout.count=5");
}

TEST_F(WechatWeb, APageWithoutAnOrderOrThatFailedAnswersAtOnce) {
    Ready();
    SDKPayV3Proxy& h5 = *SDKPayV3Proxy::P("weixinh5");
    // Finished, but no order to ask about: answered as paid, and handed to verification as it is.
    EXPECT_EQ(
        Testing::AskOnce([&](auto done) { h5.Buy(Item("weixinh5"), "o1", done, Base::Value("not json")); }).Result,
        Code::IAS_SUCCESS);
    Simulated::ScriptWechatPayH5Buy(StudioAnswer{2006, "no WeChat"});
    EXPECT_EQ(Testing::AskOnce([&](auto done) {
                  h5.Buy(Item("weixinh5"), "o2", done, Base::Value(R"({"order_id":"o2"})"));
              }).Result,
              Code::NOT_INSTALL_DEPEND_APP);
    Settle();
    EXPECT_EQ(Polls(), 0u);
    EXPECT_EQ(Testing::AskOnce([&](auto done) { h5.Buy(nullptr, "o3", done, {}); }).Result,
              Code::IAS_ERROR_MISSING_PARAMETER);

    struct Case {
        int Wrapper;
        Code Result;
    };
    for (const Case c : {Case{2000, Code::IAS_SUCCESS}, Case{2001, Code::IAS_ERROR_UNKNOWN_ERROR},
                         Case{2004, Code::IAS_ERROR_UNKNOWN_ERROR}, Case{2005, Code::IAS_ERROR_MISSING_PARAMETER},
                         Case{2006, Code::NOT_INSTALL_DEPEND_APP}, Case{1999, Code::IAS_ERROR_UNKNOWN_ERROR},
                         Case{2007, Code::IAS_ERROR_UNKNOWN_ERROR}}) {
        EXPECT_EQ(WechatPayH5::ConvertCode(c.Wrapper), c.Result) << c.Wrapper;
    }
}

TEST_F(WechatWeb, AnInitOrAPageThatReportsTwiceIsHeardOnce) {
    Connect();
    SDKPayV3Proxy& h5 = *SDKPayV3Proxy::P("weixinh5");
    Simulated::ScriptWechatPayH5Init(StudioAnswer{2000, "init success", "", 2});
    EXPECT_EQ(Testing::AskOnce([&](auto done) { h5.Init(done, {}); }).Result, Code::IAS_SUCCESS);
    Simulated::ScriptWechatPayH5Buy(StudioAnswer{2006, "no WeChat", "", 2});
    EXPECT_EQ(Testing::AskOnce([&](auto done) {
                  h5.Buy(Item("weixinh5"), "o1", done, Base::Value(R"({"order_id":"o1"})"));
              }).Result,
              Code::NOT_INSTALL_DEPEND_APP);
}

TEST_F(WalletPay, WechatWebBuyingBeforeInitOrWithoutTheWrapperFails) {
    // A channel of its own, never registered, that no Init has reached.
    WechatPayH5 h5("weixinh5-alone");
    std::vector<std::string> heard;
    const auto note = [&](Code code, const std::string& message, const Base::Value&) {
        heard.push_back(std::to_string(static_cast<int>(code)) + message);
    };
    h5.Buy(std::make_shared<BuyItemInfo>(), "o1", note, {});
    Java::Registry::Remove(Simulated::WechatPayH5Class);
    h5.Init(note, {});
    EXPECT_EQ(heard, (std::vector<std::string>{"-1AndroidWechatPayH5 null.", "-1 _androidJavaObject is null"}));
}

// A channel made for a while starts its heartbeat, which outlives it: the heartbeat then sends nothing and reaches
// nothing of it.
TEST_F(WalletPay, AHeartbeatThatOutlivesItsChannelRunsNothing) {
    Connect();
    auto h5 = std::make_unique<WechatPayH5>("weixinh5-alone");
    Java::Registry::Remove(Simulated::WechatPayH5Class);
    h5->Init([](Code, const std::string&, const Base::Value&) {}, {});
    h5.reset();
    StepFor(2 * WalletPayments::HeartBeatInterval);
}

// The web checkout.

class WebCheckout : public WalletPay {
protected:
    WebCheckout() { Simulated::InstallSystemBrowser(); }

    static std::vector<std::string> Opened() {
        std::vector<std::string> opened;
        for (const std::string& url : Simulated::BrowsedUrls()) {
            if (Base::Contains(url, "type=aggregate")) {
                opened.push_back(url);
            }
        }
        return opened;
    }

    static std::map<std::string, std::string> Query(const std::string& url) {
        std::map<std::string, std::string> pairs;
        const std::string query = url.substr(url.find('?') + 1);
        for (const std::string& pair : Base::Split(query, '&')) {
            const size_t equals = pair.find('=');
            pairs[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
        return pairs;
    }
};

TEST_F(WebCheckout, TheOrderOpensItsPageEscapedAndTheLogKeepsNoToken) {
    EnableLogs();
    Connect();
    Pay().SetProducts(
        {Base::ValueMap{{"cp_product", "gems"}, {"currency_item", Base::ValueMap{{"price", "€ 4,99 €"}}}}});
    auto listed = std::make_shared<bool>(false);
    SDKPayV3::GetProductList(
        "aggregate", [listed](Code, const std::string&, const std::optional<Base::ValueList>&) { *listed = true; }, "",
        {}, "US");
    ASSERT_TRUE(StepUntil([&] { return *listed; }, 120));

    BuyItemInfoPtr info = Item("aggregate");
    info->PayToken = "pay-token-secret-9";
    info->CountryCode = "A&B#";
    info->ClientID = "q9:1.2.3+x";
    info->ExtraInfo = R"({"server_id":"s7"})";
    const Heard heard = Buy(info);
    ASSERT_EQ(heard.Result, Code::IAS_SUCCESS) << heard.Message;
    EXPECT_EQ(heard.Message, "create order success");
    const std::string orderId = LastOrder()["order_id"].AsText();
    EXPECT_EQ(heard.Data, orderId);
    ASSERT_TRUE(StepUntil([&] { return Server().Requests("/pay2h5/*").size() == 1; }, 120));

    const std::vector<std::string> opened = Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with(Server().Url("/pay2h5/?type=aggregate&lang=en&country_code=")));
    const auto query = Query(opened[0]);
    EXPECT_EQ(query.at("fee"), "4,99%20%e2%82%ac");
    EXPECT_EQ(query.at("country_code"), "A%26B%23");
    EXPECT_EQ(query.at("client_id"), "q9:1.2.3%2bx");
    EXPECT_EQ(AggregatePay::EscapeQueryValue(R"( !"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)"
                                             "\x7f\xc3\xa9"),
              R"(%20!"%23$%25%26'()*%2b,-./:;<=>?@[\]^_`{|}~%7f%c3%a9)");
    EXPECT_EQ(query.at("order_id"), orderId);
    EXPECT_EQ(query.at("pay_token"), "pay-token-secret-9");
    EXPECT_EQ(query.at("jwt"), m_Token);
    EXPECT_EQ(query.at("name_addr"), CommonUtil::UrlEncode(Server().Url()));
    const Base::Value extra = Base::Json::Parse(Base::Url::Unescape(query.at("ext_info")));
    EXPECT_EQ(extra["server_id"], "s7");
    EXPECT_EQ(extra["character_name"], "Ada");
    EXPECT_EQ(extra["character_id"], "1001");
    EXPECT_EQ(extra["game_name"], Engine::Application::ProductName());

    // The page knows the order and the character; its payment is the server's, honoured once.
    EXPECT_EQ(Server().Requests("/pay2h5/*").at(0).Field("order_id"), orderId);
    const auto pay = Engine::WebRequest::Create(
        {.Url = Server().Url("/pay2h5/pay?order_id=" + orderId + "&jwt=" + Base::Url::Escape(m_Token))});
    pay->Wait();
    EXPECT_EQ(pay->ResponseCode(), 200);
    EXPECT_EQ(Pay().Honoured(orderId), 1);

    EXPECT_TRUE(Logged("Aggregate pay launch browser."));
    for (const std::string& secret : {m_Token, std::string("pay-token-secret-9")}) {
        EXPECT_FALSE(Logged(secret)) << secret;
        EXPECT_THAT(DayLog(), Not(HasSubstr(secret)));
    }
}

// A quit comes while the country of a web checkout is looked up: the lookup's answer after it makes no order, neither
// for the ended run nor with the next run's character, stores no country for the next run and reaches no game.
TEST_F(WebCheckout, ACountryLookupAnsweredAfterAQuitMakesNoOrder) {
    Connect();
    Simulated::ScriptResult(Simulated::LocaleClass, "getCountry", "");
    Server().Inject("/auth2/ipinfo", {.Stall = true});
    auto heard = std::make_shared<int>(0);
    AdvanceClock(1);
    SDKPayV3::BuyItem(Item("aggregate"), [heard](Code, const std::string&, const Base::Value&) { ++*heard; }, "", "");
    ASSERT_TRUE(StepUntil([&] { return Server().Holding("/auth2/ipinfo") == 1; }, 120));
    QuitAndEndTheProcess();

    EnableLogs();
    Connect();
    Server().Release();
    // Either the lookup's answer is dropped, or it made an order.
    ASSERT_TRUE(StepUntil(
        [&] { return Logged("A country lookup answered after the run that asked for it") || !Pay().Orders().empty(); },
        120));
    Settle();
    EXPECT_TRUE(Pay().Orders().empty());
    EXPECT_TRUE(Server().Requests("/pay2/clientorder/create").empty());
    EXPECT_EQ(GlobalUtil::ExtraCountryCode, "");
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(*heard, 0);
}

TEST_F(WebCheckout, WithoutABaseAddressNothingOpens) {
    EnableLogs();
    StartPump();
    BuyItemInfoPtr info = Item("aggregate");
    AggregatePay::GotoBrowser(info, "o1");
    Settle();
    EXPECT_TRUE(Logged("Exception aggregate pay go to browser."));
    EXPECT_TRUE(Opened().empty());

    info->H5CustomUrl = "  https://pay.example/checkout  ";
    const std::optional<std::string> url = AggregatePay::CheckoutUrl(*info, "o1");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->starts_with("https://pay.example/checkout/?type=aggregate&lang=")) << *url;
    EXPECT_EQ(AggregatePay::LoggableUrl("b/?type=aggregate&pay_token=p&order_id=1&jwt=j&url_scheme=u"),
              "b/?type=aggregate&pay_token=&order_id=1&jwt=&url_scheme=u");
}

TEST_F(WebCheckout, ThePriceTableTheFilterAndTheExtraInformation) {
    Connect();
    BuyItemInfo info = *Item("aggregate");
    AggregatePay::SetProductList(
        {Base::Value(5), Base::ValueMap{{"cp_product", "gems"}},
         Base::ValueMap{{"cp_product", "gems"}, {"currency_item", Base::ValueMap{{"price", "$1"}}}},
         Base::ValueMap{{"cp_product", "gems"}, {"currency_item", Base::ValueMap{{"price", " "}}}},
         Base::ValueMap{{"cp_product", "gems"}, {"currency_item", Base::ValueMap{{"price", "$2"}}}},
         Base::ValueMap{{"cp_product", "gold"}, {"currency_item", Base::ValueMap{{"price", "$3"}}}}});
    EXPECT_EQ(AggregatePay::GetTransformPrice(info), "$2");
    AggregatePay::SetProductList({});
    EXPECT_EQ(AggregatePay::GetTransformPrice(info), "4.99");

    auto* channel = dynamic_cast<AggregatePay*>(SDKPayV3Proxy::P("aggregate"));
    ASSERT_NE(channel, nullptr);
    Base::ValueMap params;
    channel->BeforeCreateOrder(params);
    EXPECT_FALSE(params.Contains("payment_filter"));
    GlobalUtil::sPayConfig->AggregatePaymentFilter = {AggregatePayment::Xsolla, AggregatePayment::Adyen};
    channel->BeforeCreateOrder(params);
    EXPECT_EQ(params["payment_filter"], "xsolla,adyen");

    const Base::Value replaced = Base::Json::Parse(AggregatePay::BuildExtraInfo("{broken"));
    EXPECT_EQ(replaced.AsMap().size(), 4u);
    EXPECT_EQ(replaced["server_id"], "1");

    struct Case {
        Engine::SystemLanguage Language;
        const char* Code;
    };
    for (const Case c :
         {Case{Engine::SystemLanguage::ChineseSimplified, "zhHans"},
          Case{Engine::SystemLanguage::ChineseTraditional, "zhHant"}, Case{Engine::SystemLanguage::English, "en"}}) {
        Engine::Application::SetLanguage(c.Language);
        EXPECT_EQ(AggregatePay::GetCurrentLanguage(), c.Code);
    }
}

} // namespace
