/*
 * Runs the Google Play payment channel between a simulated billing store and a local pay server. A
 * purchase creates an order on the server, opens the store's dialog, is written to a cache on
 * disk, consumed at the store and sent to the service, and it leaves the cache once the service
 * has honoured it. The tests interrupt that path with a full disk, a failing service, a logout, a
 * killed process or a lost store connection, then count answers and requests. A purchase needs the
 * usual order of calls: connect, start the channel, query prices, buy.
 */
#include "PayTestSupport.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/PlayBilling.h"
#include "platform/java/Peer.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/PayOrders.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>

#include <atomic>
#include <csignal>

using namespace NYX;
using Code = SDKPayV3ErrorCode;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The pay service receives paid purchases on this path, so the tests count its requests to see how
// often a purchase was sent.
constexpr const char* HonourPath = "/pay2/order/honour/ext/without/paytoken";
// The price holds a comma and a non-ASCII sign to show that the store's text is passed on as it
// is. "pass" has no offer and therefore no price.
constexpr const char* Products =
    R"([{"productId":"gems","type":"inapp","oneTimePurchaseOfferDetails":{"formattedPrice":"4,99 €",)"
    R"("priceAmountMicros":4990000,"priceCurrencyCode":"EUR"}},{"productId":"pass","type":"inapp"}])";

using Heard = Testing::PayHeard;
using Testing::AskAll;
using Testing::QuietStores;

class Gplay : public Testing::SdkServicesTest {
protected:
    Gplay() {
        // The store is filled before the channel exists. Connecting is left to each test, because
        // one works without a server and another connects from a child process.
        Simulated::SetPlayBillingProducts(Products);
        SDKPayGplayProxy::BootstrapInit();
        SDKPayGplayProxy::BootstrapInit();
    }

    DevServer::PayService& Pay() { return m_Pay; }

    // The explicit form lets a child process reach the servers that its parent runs, with a token
    // the parent issued.
    void Connect(const std::string& url, const std::string& token) {
        StartPump();
        Testing::ConnectToPay(AppInfo(), url, token);
    }
    void Connect() { Connect(Server().Url(), Gateway().IssueCharacterToken("42")); }

    static SDKPayV3Proxy& Channel() { return *SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::GOOGLE_PAY); }

    // Makes a request and holds it to exactly one answer. When none came it returns an empty
    // Heard, so the caller's checks fail in the normal way and nothing reads past the end of the
    // list.
    template <class Call>
    static Heard Ask(Call call) {
        const std::vector<Heard> heard = AskAll(call);
        EXPECT_EQ(heard.size(), 1u);
        return heard.empty() ? Heard() : heard[0];
    }

    static Heard InitChannel() {
        return Ask([](auto done) { SDKPayV3::Init("q9:1.2.3", "gplay", "1001", done); });
    }
    static Heard PriceIds(std::vector<std::string> ids) {
        // Spaces requests apart, since the billing client refuses a query of the same type that
        // follows too soon.
        AdvanceClock(1);
        return Ask([&](auto done) { Channel().ProductList(ids, done, {}); });
    }
    // Account 42, character 1001 and server 1 come back later as "42|1001|1" in the store launch
    // and as fields of the payment record.
    static BuyItemInfoPtr Item(const std::string& product) {
        return std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = "q9:1.2.3",
                                                         .AccountID = "42",
                                                         .ServerID = "1",
                                                         .Provider = "gplay",
                                                         .ProductID = product,
                                                         .Quantity = "1",
                                                         .CPProduct = product,
                                                         .CharacterID = "1001"});
    }
    // Goes through SDKPayV3, which creates the server order before it calls the channel. Tests
    // that call Channel().Buy instead supply an order id themselves and skip that step.
    static Heard Buy(const std::string& product) {
        AdvanceClock(1);
        return Ask([&](auto done) { SDKPayV3::BuyItem(Item(product), done, "", ""); });
    }

    // Pending writes are flushed first, so the result is what is really on disk. No value can mean
    // that there is no file, while an empty PaymentRecords is a file whose records have all been
    // dropped; the tests wait for the latter.
    static std::optional<PaymentRecords> Cache() {
        PayFiles::Flush();
        const std::string path = GlobalUtil::sGplayCompletePaymentPath();
        return Base::File::Exists(path) ? PayFiles::DecodeRecords(Base::File::ReadBytes(path)) : std::nullopt;
    }

    // A successful purchase answers with a list of records, whereas a failure may carry plain
    // text; anything but a filled list gives an empty order id here.
    static std::string OrderOf(const Heard& heard) {
        return heard.Data.IsList() && !heard.Data.AsList().empty() ? Base::ToText(heard.Data.AsList()[0]["order_id"])
                                                                   : std::string();
    }

    size_t Honours() { return Server().Requests(HonourPath).size(); }

    /// Connected and priced, with a store that keeps every purchase owned: it never hears the consumption.
    void ReadyToSellGemsThatStayOwned() {
        Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
        Connect();
        // A failed ASSERT returns from this helper alone, which is why its callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
        ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);
        Simulated::ScriptResult(Simulated::PlayBillingClass, "consumeAsync", true);
    }

private:
    // Built on the server and gateway of the base class, which exist before this member and
    // outlive it.
    DevServer::PayService m_Pay{Server(), Gateway()};
};

// Follows two purchases through the same channel: the first is honoured straight away, the second
// meets a service that refuses it and has to be delivered from the cache later.
TEST_F(Gplay, APurchaseIsRecordedConsumedAndHonouredAndAFailingServiceSeesTenRequests) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    // Logging is on from before the connection, so the token check at the end covers the log of
    // the whole flow.
    EnableLogs();
    Connect();
    Simulated::RecordCalls();
    EXPECT_EQ(InitChannel().Result, Code::IAS_SUCCESS);

    // The first query connects the store and is served once the setup is done.
    const Heard priced = PriceIds({"gems", "pass", "gone"});
    ASSERT_EQ(priced.Result, Code::IAS_SUCCESS) << priced.Message;
    EXPECT_EQ(priced.Message, "Get Google product list success");
    // Both sides are parsed, so the order of keys does not count. "gone" is unknown to the store
    // and simply missing from the answer, with no error for the ids that were found.
    EXPECT_EQ(Base::Json::Parse(priced.Data.AsText()),
              Base::Json::Parse(R"([{"product_id":"gems","formatted_price":"4,99 €","price_country":"EUR",)"
                                R"("discount_price":"4,99 €"},{"product_id":"pass"}])"));

    const Heard paid = Buy("gems");
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    EXPECT_THAT(paid.Message, HasSubstr("result=False"));
    const std::string order = OrderOf(paid);
    // The order in the answer must be the one that was saved as open when the server created it,
    // which ties the store's purchase to the server's order.
    ASSERT_EQ(order, *PayOrders::LastOpenOrder());
    const Base::Value& record = paid.Data.AsList()[0];
    EXPECT_EQ(record["account_id"], "42");
    EXPECT_EQ(record["character_id"], "1001");
    EXPECT_EQ(record["server_id"], "1");
    // The record holds the signature already percent-encoded in lower case: %2b, %2f and %3d stand
    // for +, / and =. Later steps pass it on without encoding it again.
    EXPECT_EQ(record["signature"], "sig%2b%2f%3d" + order);
    EXPECT_FALSE(record.AsMap().Contains("goods_type"));
    const auto launched = Simulated::Calls(Simulated::PlayBillingClass, "launchBillingFlow");
    ASSERT_EQ(launched.size(), 1u);
    // The launch carries account, character and server in one argument and the order id in the
    // next, so the purchase that the store keeps names its buyer and its order.
    EXPECT_EQ(launched[0].Argument<std::string>(1), "42|1001|1");
    EXPECT_EQ(launched[0].Argument<std::string>(2), order);

    // Consumed at the store at once; the cached record is dropped once the service has honoured it.
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(order) == 1 && Cache() == PaymentRecords{}; }, 60));
    EXPECT_EQ(Simulated::PlayBillingPurchases(), "[]");
    const std::vector<DevServer::Request> honoured = Server().Requests(HonourPath);
    ASSERT_EQ(honoured.size(), 1u);
    EXPECT_EQ(honoured[0].Field("provider"), "gplay");
    // The header tells the two senders apart: this value marks a fresh purchase, and the
    // heartbeat's repeat below has another.
    EXPECT_EQ(honoured[0].Header("verifyFrom"), "GoogleSDKCallback");
    EXPECT_THAT(honoured[0].Field("iap_info"), HasSubstr(R"("orderId":"GPA.)"));

    // A failing service sees the fresh purchase ten times; the record waits in the cache.
    Server().Inject(HonourPath, {.Status = 503}, 10);
    // The first purchase already used this path once, so the attempts are counted from here.
    const size_t before = Honours();
    const Heard second = Buy("gems");
    ASSERT_EQ(second.Result, Code::IAS_SUCCESS) << second.Message;
    const std::string secondOrder = OrderOf(second);
    ASSERT_TRUE(StepUntil([&] { return Honours() - before >= 10; }, 10));
    // Having seen ten requests, the test lets everything come to rest, so that a further one would
    // show up in the exact count.
    QuietStores();
    EXPECT_EQ(Honours() - before, 10u);
    ASSERT_TRUE(Cache());
    ASSERT_EQ(Cache()->size(), 1u);
    EXPECT_EQ(*Cache()->at(0).Find("order_id"), secondOrder);

    // The heartbeat sends it again until the service takes it.
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(secondOrder) == 1 && Cache() == PaymentRecords{}; }, 60));
    EXPECT_EQ(Server().Requests(HonourPath).back().Header("verifyFrom"), "HeartBeatCallback");

    // The store's token rides in the cache and the requests, never in a log line.
    EXPECT_THAT(DayLog(), ::testing::Not(HasSubstr("play-token-")));
}

// Checks the order of two steps: the cached record must reach the disk before the purchase is
// consumed, because consuming takes the purchase out of the store and leaves the record as the
// local proof of payment.
TEST_F(Gplay, APurchaseIsConsumedOnlyOnceItsRecordIsOnDisk) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    Connect();
    // The service refuses for the whole test, so no record leaves the cache by being honoured and
    // the final count of two is meaningful.
    Server().Inject(HonourPath, {.Status = 503}, 1000);
    Simulated::RecordCalls();
    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);

    // The disk fills once the order is stored: every write of the cache fails.
    std::optional<Testing::NoSpace> full;
    // An optional gives the disk shortage a start and an end within the test: emplace() begins it
    // and reset() ends it.
    std::optional<Code> bought;
    AdvanceClock(1);
    // The Buy helper would block until the answer, but the disk has to fill up between the order
    // and the purchase, so the request is made directly.
    SDKPayV3::BuyItem(Item("gems"), [&](Code code, const std::string&, const Base::Value&) { bought = code; }, "", "");
    ASSERT_TRUE(StepUntil([] { return PayOrders::LastOpenOrder().has_value(); }, 60));
    // Puts the order itself on disk before the space runs out; otherwise its own write could fail
    // as well.
    PayFiles::Flush();
    full.emplace();
    ASSERT_TRUE(StepUntil([&] { return bought.has_value(); }, 60));
    // The failed write is not the buyer's failure: the purchase is answered as a success and, as
    // the next check shows, still sent to the service.
    ASSERT_EQ(bought, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return Honours() >= 1; }, 10));
    QuietStores();
    // Its record is not on disk, so the store keeps the purchase: a crash now loses nothing.
    EXPECT_TRUE(Simulated::Calls(Simulated::PlayBillingClass, "consumeAsync").empty());
    EXPECT_NE(Simulated::PlayBillingPurchases(), "[]");

    // The next write that succeeds holds both records, and both purchases are consumed.
    full.reset();
    ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return Simulated::PlayBillingPurchases() == "[]"; }, 10));
    ASSERT_TRUE(Cache());
    // The first record was held in memory after its failed write, so one later save stores two.
    EXPECT_EQ(Cache()->size(), 2u);
}

// Logs out while the server is still creating the order. The late reply belongs to a session that
// is gone, so the purchase must end there with one failure.
TEST_F(Gplay, APurchaseWhoseOrderComesBackAfterALogoutNeverOpensTheStore) {
    constexpr const char* CreatePath = "/pay2/clientorder/create";
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    Connect();
    Simulated::RecordCalls();
    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);
    // The server holds its reply until Release(), which opens the gap in which the logout takes
    // place.
    Server().Inject(CreatePath, {.Stall = true});
    const auto heard = std::make_shared<std::vector<Heard>>();
    AdvanceClock(1);
    SDKPayV3::BuyItem(
        Item("gems"),
        [heard](Code code, const std::string& message, const Base::Value&) { heard->push_back({code, message, {}}); },
        "", "");
    // The request must have arrived before the logout; a logout made earlier would test a purchase
    // that was refused at the start.
    ASSERT_TRUE(StepUntil([&] { return !Server().Requests(CreatePath).empty(); }, 60));
    SDKAuth::LogOutV3(nullptr);
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return !heard->empty(); }, 60));
    // Leaves time for a second answer or a late launch before the checks that there was neither.
    QuietStores();
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ((*heard)[0].Result, Code::IAS_ERROR_CREATE_ORDER_FAILURE);
    EXPECT_EQ((*heard)[0].Message, SessionTicket::GoneMessage);
    EXPECT_TRUE(Simulated::Calls(Simulated::PlayBillingClass, "launchBillingFlow").empty())
        << "The store charged for a character no longer in play.";
}

// The test runs itself again in two child processes that share its servers. The first buys and is
// killed with the record in its cache; the second must deliver that record.
TEST_F(Gplay, APurchaseRecordedWhileTheServiceIsDownIsVerifiedAfterARestart) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        // The role is three words separated by spaces: "killed" or "restarted", the server's
        // address, and the character token. The parent has an empty role and skips this branch.
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
        if (parts.at(0) == "killed") {
            ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);
            ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
            // The kill has to wait until the record can be read back from disk, since nothing in
            // memory survives it.
            ASSERT_TRUE(StepUntil([&] { return Cache() && Cache()->size() == 1; }, 60));
            // SIGKILL cannot be caught, so no destructor or final flush runs and the next process
            // finds just what had been written.
            std::raise(SIGKILL);
        }
        // The first request connects the store, and its setup re-sends the cache.
        Base::File::Delete(GlobalUtil::sPayOrderListPath());
        // The answer is of no interest here; the query is made for the store connection it opens.
        PriceIds({"gems"});
        ASSERT_TRUE(StepUntil([&] { return Cache() == PaymentRecords{}; }, 60));
        return;
    }
    // These refusals keep the order unhonoured while the first process lives.
    Server().Inject(HonourPath, {.Status = 503}, 10);
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    // A process ended by a signal is reported as 128 plus its number, so SIGKILL, which is 9,
    // gives 137.
    ASSERT_EQ(Testing::RunInNewProcess("killed " + services), 128 + SIGKILL);
    const Base::ValueList orders = Pay().Orders();
    ASSERT_EQ(orders.size(), 1u);
    const std::string order = orders[0]["order_id"].AsText();
    EXPECT_EQ(Pay().Honoured(order), 0);

    EXPECT_EQ(Testing::RunInNewProcess("restarted " + services), 0);
    EXPECT_EQ(Pay().Honoured(order), 1);
    const std::vector<DevServer::Request> sent = Server().Requests(HonourPath);
    // A request with this header shows that the purchase came from the cache and not from a new
    // store callback.
    EXPECT_TRUE(std::ranges::any_of(
        sent, [](const DevServer::Request& request) { return request.Header("verifyFrom") == "HeartBeatCallback"; }));
}

// Three requests are made before the store's setup has finished: a product list, a list of ids and
// a purchase. When the setup fails, each must hear that failure once and none may be left waiting.
TEST_F(Gplay, EveryRequestWaitingForAFailedSetupIsAnsweredOnce) {
    Connect();
    struct Case {
        int SetupCode;
        bool Supported;
        Code Expected;
        std::string Product;
        std::string Purchase;
    };
    // The first case fails the setup itself with code 3. The second completes it with code 0 on a
    // device that lacks product details, so all three requests get the same text.
    for (const Case& c :
         std::vector<Case>{{3, true, Code::IAS_ERROR_GOOGLE_SDK_ERROR,
                            "Get Google product list has setup error, Google responseCode:3, debugMessage:no billing",
                            "Do Google purchase has setup error, Google responseCode:3, debugMessage:no billing"},
                           {0, false, Code::GPLAY_STORE_NOT_SUPPORT,
                            "product details are not supported by Play Store on the current device",
                            "product details are not supported by Play Store on the current device"}}) {
        Simulated::SetPlayBillingSetupResult(c.SetupCode, "no billing", c.Supported);
        AdvanceClock(1);
        // The callbacks share ownership of their lists, so a late answer would still write to live
        // memory after the loop has moved on.
        auto ids = std::make_shared<std::vector<Heard>>();
        auto server = std::make_shared<std::vector<std::pair<Code, std::string>>>();
        auto bought = std::make_shared<std::vector<Heard>>();
        auto list = std::make_shared<NyxProductList>();
        list->InAppProductList = NyxProductList::Products();
        list->InAppProductList->Set("gems", std::make_shared<Base::ValueMap>());
        Channel().ProductList(
            list,
            [server](Code code, const std::string& message, const std::optional<ProductRecords>& records) {
                EXPECT_FALSE(records);
                server->emplace_back(code, message);
            },
            {});
        Channel().ProductList(std::vector<std::string>{"gems"},
                              [ids](Code code, const std::string& message, const Base::Value& data) {
                                  ids->push_back({code, message, data});
                              },
                              {});
        Channel().Buy(Item("gems"), "o-1",
                      [bought](Code code, const std::string& message, const Base::Value& data) {
                          bought->push_back({code, message, data});
                      },
                      {});
        ASSERT_TRUE(StepUntil([&] { return !ids->empty() && !bought->empty(); }, 30));
        QuietStores();
        // A later setup result finds nothing waiting.
        AdvanceClock(1);
        // Another query brings a new setup result, and its null callback shows that a caller need
        // not listen. If the earlier requests were still queued, they would be answered again and
        // the counts of one would fail.
        Channel().ProductList(std::vector<std::string>{"gems"}, nullptr, {});
        QuietStores();
        ASSERT_EQ(ids->size(), 1u);
        EXPECT_EQ(ids->at(0).Result, c.Expected);
        EXPECT_EQ(ids->at(0).Message, c.Product);
        ASSERT_EQ(bought->size(), 1u);
        EXPECT_EQ(bought->at(0).Result, c.Expected);
        EXPECT_EQ(bought->at(0).Message, c.Purchase);
        ASSERT_EQ(server->size(), 1u);
        EXPECT_EQ(server->at(0), std::pair(c.Expected, c.Product));
    }
}

TEST_F(Gplay, ADeviceWithoutTheStoresWrapperAnswersItsInit) {
    // The channel makes its wrapper once, at its first use, and keeps it for the run: the device lacks it from the
    // start.
    Java::Registry::Remove(Simulated::PlayBillingClass);
    // The missing Java class turns into an ordinary failed answer, so a game waiting for its start
    // is not left without one.
    EXPECT_EQ(Ask([](auto done) { Channel().Init(done, {}); }).Result, Code::IAS_ERROR_UNKNOWN_ERROR);
}

// Takes purchases through their failures in turn: no details loaded, unknown product, closed
// dialog, store error, refused launch, missing item and a throwing store object. The scripted
// states build on each other, so the sequence matters.
TEST_F(Gplay, PurchaseFailuresAnswerOnceAndCancelTheServerOrder) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}},
                       Base::ValueMap{{"cp_product", "gone"}, {"price", "1"}}});
    Connect();
    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    // Before any product query the store's details are unknown.
    const Heard early = Buy("gems");
    EXPECT_EQ(early.Result, Code::IAS_ERROR_GOOGLE_SDK_ERROR);
    EXPECT_EQ(early.Message, "Google NativeBuyItem error! Google sku details list is empty! ");
    ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);
    // The pay service sells "gone", so an order can be created, but the store does not know it and
    // the purchase stops when its details are looked up.
    const Heard missing = Buy("gone");
    EXPECT_EQ(missing.Result, Code::IAS_ERROR_GOOGLE_SDK_ERROR);
    EXPECT_EQ(missing.Message, "Google NativeBuyItem error! Product gone not exist! ");

    // A closed dialog cancels the parked server order and looks for a purchase that went through anyway.
    Simulated::SetPlayBillingLaunchResult(1, "Billing Dialog Closed");
    const size_t cancels = Server().Requests("/pay2/cancel/clientorder").size();
    const Heard cancelled = Buy("gems");
    EXPECT_EQ(cancelled.Result, Code::IAS_ERROR_PAYMENT_IS_CANCEL);
    EXPECT_EQ(cancelled.Message,
              "Google purchase, Google responseCode:1, debugMessage:Billing Dialog Closed result=True");
    const std::string order = Pay().Orders().back()["order_id"].AsText();
    // Waits for at least two cancel requests beyond the count taken above; the last one must name
    // the order of the closed dialog.
    ASSERT_TRUE(StepUntil([&] { return Server().Requests("/pay2/cancel/clientorder").size() > cancels + 1; }, 30));
    EXPECT_EQ(Server().Requests("/pay2/cancel/clientorder").back().Field("order_id"), order);

    // Code 6 with this text is a plain store error, while code 1 above was reported as a cancelled
    // payment.
    Simulated::SetPlayBillingLaunchResult(6, "boom");
    const Heard failed = Buy("gems");
    EXPECT_EQ(failed.Result, Code::IAS_ERROR_GOOGLE_SDK_ERROR);
    EXPECT_EQ(failed.Message, "Google purchase, Google responseCode:6, debugMessage:boom result=True");

    // A launch that Java refuses never reports, so it is answered at once.
    Simulated::SetPlayBillingLaunchResult(0, "");
    Simulated::ScriptResult(Simulated::PlayBillingClass, "launchBillingFlow", false);
    EXPECT_EQ(Buy("gems").Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    // Asks the channel directly, since a missing item has to be refused there without any order.
    EXPECT_EQ(AskAll([](auto done) { Channel().Buy(nullptr, "o", done, {}); }).at(0).Result,
              Code::IAS_ERROR_MISSING_PARAMETER);

    // A store object that fails while the purchase is prepared answers with an empty text, as every purchase failure.
    Simulated::ScriptFailure("com.android.billingclient.api.ProductDetails", "getProductId", "gone away");
    const Heard broken = Buy("gems");
    EXPECT_EQ(broken.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_THAT(broken.Message, HasSubstr("NativeBuyItem error! -> "));
    EXPECT_EQ(broken.Data, Base::Value(""));
}

// The store still owns the first purchase when the second is made. If the query's result were
// taken as the answer, the buyer would hear of a success for a dialog that was cancelled.
TEST_F(Gplay, AnOwnedPurchaseFoundByTheQueryDoesNotAnswerANewPurchase) {
    ASSERT_NO_FATAL_FAILURE(ReadyToSellGemsThatStayOwned());
    const Heard first = Buy("gems");
    ASSERT_EQ(first.Result, Code::IAS_SUCCESS);
    ASSERT_THAT(Simulated::PlayBillingPurchases(), HasSubstr(OrderOf(first)));

    // The next purchase's query finds the old one first; the game hears only of the new one.
    Simulated::SetPlayBillingLaunchResult(1, "user cancelled");
    const Heard second = Buy("gems");
    EXPECT_EQ(second.Result, Code::IAS_ERROR_PAYMENT_IS_CANCEL) << second.Message;
    EXPECT_THAT(second.Message, HasSubstr("result=True"));
    // The old purchase was still recorded and sent again.
    const auto sentFor = [&](const std::string& order) {
        const std::vector<DevServer::Request> sent = Server().Requests(HonourPath);
        return std::ranges::count_if(sent, [&](const DevServer::Request& r) { return r.Field("order_id") == order; });
    };
    // Two requests for the old order are its first delivery and the repeat after the query found
    // it again.
    ASSERT_TRUE(StepUntil([&] { return sentFor(OrderOf(first)) >= 2; }, 60));
}

TEST_F(Gplay, APurchaseThatTheNextQueryFindsAgainIsAnsweredOnce) {
    ASSERT_NO_FATAL_FAILURE(ReadyToSellGemsThatStayOwned());
    auto heard = std::make_shared<int>(0);
    // The callback counts its calls. Reaching 1 is not enough, so the count is compared again
    // after the second query.
    Channel().Buy(Item("gems"), "o-1", [heard](Code, const std::string&, const Base::Value&) { ++*heard; }, {});
    ASSERT_TRUE(StepUntil([&] { return *heard > 0; }, 60));
    // The next foreground's query finds the purchase still owned, with nobody waiting for it.
    AdvanceClock(1);
    // Both events are sent, so the channel sees a full trip to the background and back.
    V3SDKManager::Instance().FireEvent(SDKEventBus::V3EventType::OnApplicationEnterBackground);
    V3SDKManager::Instance().FireEvent(SDKEventBus::V3EventType::OnApplicationEnterForeground);
    QuietStores();
    EXPECT_EQ(*heard, 1);
}

/// A billing result of the device's own, for a listener that a scripted store calls.
Java::Object BillingResult(int code, const std::string& debug) {
    const auto made = Simulated::Define("com.android.billingclient.api.BillingResult").Make();
    made->With<Base::ValueMap>([&](Base::ValueMap& fields) {
        fields.Set("responseCode", code);
        fields.Set("debugMessage", debug);
    });
    return made;
}

TEST_F(Gplay, ADisconnectedServiceIsReconnectedAndTheRequestReplayedOnce) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    Connect();
    Simulated::RecordCalls();
    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);
    // The listener is taken from the recorded start of the wrapper, so that the scripted launch
    // below can report a purchase result through it.
    const auto listener = Simulated::Calls(Simulated::PlayBillingClass, "initial").at(0).Argument<Java::Object>(1);

    // The first query meets a disconnected service; its replay after the reconnection is answered.
    auto queries = std::make_shared<std::atomic<int>>(0);
    // The script replaces the store's own query, so it must deliver the answer itself. It does so
    // from a worker thread, after the call has returned, as a store that answers later would.
    Simulated::Script(Simulated::PlayBillingClass, "queryProductDetailsAsync",
                      [queries](const Base::Value&, const std::string&, const Java::Object& answer) {
                          // The counter is read before it is raised: the first call sees 0 and
                          // answers -1 for a lost connection, the second sees 1 and answers 0.
                          const bool first = (*queries)++ == 0;
                          Simulated::DeviceThreads::PostToWorker([answer, first] {
                              answer.Call("onProductDetailsResponse",
                                          BillingResult(first ? -1 : 0, first ? "" : "back"), Java::Object());
                          });
                          return true;
                      });
    const size_t connections = Simulated::Calls(Simulated::PlayBillingClass, "startConnection").size();
    const Heard replayed = PriceIds({"gems"});
    // The replay succeeds with no products, because the script passes a null list, and that reads
    // as "[]".
    EXPECT_EQ(replayed, (Heard{Code::IAS_SUCCESS, "Get Google product list success", Base::Value("[]")}));
    EXPECT_EQ(*queries, 2);
    // One lost connection leads to one new connection, and the two queries counted above are the
    // original and its replay.
    EXPECT_EQ(Simulated::Calls(Simulated::PlayBillingClass, "startConnection").size(), connections + 1);

    // A purchase whose replay meets it again fails, and its server order is cancelled.
    Simulated::Unscript(Simulated::PlayBillingClass, "queryProductDetailsAsync");
    // The scripted answer contained no products, so the details are loaded again from the real
    // simulated store before a purchase.
    ASSERT_EQ(PriceIds({"gems"}).Result, Code::IAS_SUCCESS);
    auto launches = std::make_shared<std::atomic<int>>(0);
    Simulated::Script(
        Simulated::PlayBillingClass, "launchBillingFlow",
        [launches, listener](const Java::Object&, const std::string&, const std::string&, const Java::Object&) {
            ++*launches;
            Simulated::DeviceThreads::PostToWorker([listener] {
                listener.Call("onPurchasesUpdated", BillingResult(6, "Service connection is disconnected"),
                              Java::Object());
            });
            return true;
        });
    const Heard failed = Buy("gems");
    EXPECT_EQ(failed.Result, Code::IAS_ERROR_GOOGLE_SDK_ERROR);
    EXPECT_EQ(
        failed.Message,
        "Retry Google purchase still failed, Google responseCode:6, debugMessage:Service connection is disconnected");
    // The launch is repeated once. Meeting the lost connection a second time ends the purchase
    // with the "Retry" message and starts no further round.
    EXPECT_EQ(*launches, 2);
    const std::string order = Pay().Orders().back()["order_id"].AsText();
    EXPECT_TRUE(StepUntil(
        [&] {
            const auto cancels = Server().Requests("/pay2/cancel/clientorder");
            return !cancels.empty() && cancels.back().Field("order_id") == order;
        },
        30));
}

TEST_F(Gplay, ConfirmedOrdersLeaveTheCacheAndThePayloadCarriesTheRecord) {
    Connect();
    const std::string path = GlobalUtil::sGplayCompletePaymentPath();
    // Builds a record as the cache stores it, with text for every value. The type decides what
    // happens at the store: "subscription" or, when empty, no known type.
    const auto record = [](const std::string& order, const std::string& token, const std::string& type) {
        return PaymentRecord{{"product_id", "gems"},  {"order_id", order},        {"purchase_token", token},
                             {"purchase_state", "1"}, {"goods_type", type},       {"isAcknowledged", "False"},
                             {"signature", "s%2b"},   {"iap_data", R"({"a":1})"}, {"account_id", "42"},
                             {"server_id", "1"}};
    };
    // Both records are in the file before the channel starts, and the test expects that confirming
    // their orders leaves it empty.
    SDKPayV3::SaveCompletePayment(path, record("o-1", "t", ""));
    SDKPayV3::SaveCompletePayment(path, record("o-2", "sub-token", "subscription"));
    Simulated::RecordCalls();
    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    // Turns the record into a JSON text, the form in which ConsumeProduct and CreatePayload take
    // it.
    const auto json = [&](const std::string& order, const std::string& token, const std::string& type) {
        const PaymentRecord made = record(order, token, type);
        return Base::Value(Base::Json::Write(Base::Value(*CommonUtil::DictStr2Obj(&made))));
    };
    // A one-character token makes no store call, but the record still goes; an unknown order leaves the file.
    Channel().ConsumeProduct("gems", "o-1", json("o-1", "t", ""));
    Channel().ConsumeProduct("gems", "o-9", json("o-9", "tok", ""));
    Channel().ConsumeProduct("gems", "o-2", json("o-2", "sub-token", "subscription"));
    QuietStores();
    // Orders "o-1" and "o-2" are gone from the file, and confirming "o-9", which it did not hold,
    // added nothing.
    EXPECT_EQ(Cache(), PaymentRecords{});
    const auto consumed = Simulated::Calls(Simulated::PlayBillingClass, "consumeAsync");
    // Three confirmations make one consumption: "t" is too short to be sent, "sub-token" belongs
    // to a subscription, and "tok" remains.
    ASSERT_EQ(consumed.size(), 1u);
    EXPECT_EQ(consumed[0].Argument<std::string>(0), "tok");
    // A subscription is only acknowledged; a purchase of no known type is consumed and acknowledged.
    const auto acknowledged = Simulated::Calls(Simulated::PlayBillingClass, "acknowledgePurchase");
    ASSERT_EQ(acknowledged.size(), 2u);
    EXPECT_EQ(acknowledged[0].Argument<std::string>(0), "tok");
    EXPECT_EQ(acknowledged[1].Argument<std::string>(0), "sub-token");

    // The signature s%2b appears unchanged, so it is not encoded a second time, and iap_data goes
    // in as raw JSON.
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload({}, Base::ToText(json("o-1", "t", ""))))),
              R"(client_order_id=o-1&for_user=42&server_id=1&product_id=gems&env=&iap_data={"a":1}&signature=s%2b)");
    // An empty object still gives the full set of keys without values, while blank text, here a
    // space and a tab, gives an empty payload.
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload({}, "{}"))),
              "client_order_id=&for_user=&server_id=&product_id=&env=&iap_data=&signature=");
    EXPECT_EQ(Channel().CreatePayload({}, " \t"), "");

    // Code -1 counts as a lost connection whatever its message. Code 6 counts when the message
    // contains the known phrase, ignoring case and the text around it; blank text does not. Code 2
    // is an unavailable service and is not treated as a lost connection.
    for (const auto& [code, message, disconnected] :
         std::vector<std::tuple<int, std::string, bool>>{{-1, "", true},
                                                         {6, "  SERVICE connection is disconnected now ", true},
                                                         {6, "   ", false},
                                                         {2, "service unavailable", false}}) {
        EXPECT_EQ(SDKPayGplayProxy::IsServiceDisconnected(code, message), disconnected) << code << message;
    }
}

} // namespace
