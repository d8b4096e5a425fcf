/*
 * Sends purchases from the SDK through a simulated store to a pay service on a local development
 * server, then compares what the caller heard, what the service recorded and what stayed on disk.
 * A fixture points the SDK at that server and steps frames until an asynchronous callback answers.
 * A purchase creates an order, is paid in the store, waits in the payment cache, is verified and
 * is then consumed; the tests break one of these links at a time with injected faults and count
 * requests to tell a retry from a duplicate. The SDK must be connected before it can buy, and its
 * order list and payment cache outlive one purchase, so earlier steps of a test shape later ones.
 */
#include "PayServices.h"
#include "PayTestSupport.h"
#include "TestChannel.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/PayOrders.h"
#include "sdk/pay/google/GoogleChannelPay.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <csignal>
#include <mutex>

using namespace NYX;
using Code = SDKPayV3ErrorCode;
using Testing::TestChannel;

namespace {

// Verifications sent as "gplay" without a stored token are looked up at a longer path that ends in
// /without/paytoken, so the tests of those name it in full.
constexpr const char* VerifyPath = "/pay2/order/honour/ext";
constexpr const char* CreatePath = "/pay2/clientorder/create";
constexpr const char* CancelPath = "/pay2/cancel/clientorder";

// The three arguments of one pay callback. The default is a failure with no message, so an answer
// that never came cannot be mistaken for a success.
struct PayAnswer {
    Code Result = Code::IAS_ERROR_UNKNOWN_ERROR;
    std::string Message;
    Base::Value Data;
};

/// The services keep their connections, as real ones do, so that a request may arrive on a kept one.
class Purchase : public Testing::SdkServicesTest {
protected:
    Purchase() : SdkServicesTest({.KeepAlive = true}) {}

    DevServer::PayService& Pay() { return m_Pay; }

    /// Sends the SDK to the services at `url` with a character token that their gateway issued.
    void Connect(const std::string& url, const std::string& token) {
        // A fatal assertion here returns from this helper only; the calling test goes on after the
        // failure has been recorded. Instance() is called for its effect, and its result is
        // dropped.
        ASSERT_TRUE(Testing::ConnectToPayServices(AppInfo(), url, token)) << "Discovery failed.";
        TestChannel::Instance();
    }

    // The token is issued for character "42", the same text that Buy sends as its account.
    void Connect() { Connect(Server().Url(), Gateway().IssueCharacterToken("42")); }

    // Turns a call that answers through a callback into a returned answer. The answer and the
    // count live in shared pointers that the callback holds too, because a callback that comes
    // after the wait has given up would otherwise write to a stack frame that is gone.
    template <class Call>
    static PayAnswer AskPay(Call call) {
        auto answer = std::make_shared<std::optional<PayAnswer>>();
        auto count = std::make_shared<int>(0);
        call([answer, count](Code code, const std::string& message, const Base::Value& data) {
            ++*count;
            *answer = PayAnswer{code, message, data};
        });
        // These are EXPECTs because a fatal assertion cannot be used in a function that returns a
        // value. After a timeout the count is 0, the second check fails as well, and the default
        // failure is returned.
        EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << "No answer.";
        // Going on after the first answer gives a wrong second one time to arrive; without this
        // the count would be 1 whatever followed.
        Settle();
        EXPECT_EQ(*count, 1);
        return answer->value_or(PayAnswer());
    }

    static PayAnswer InitChannel() {
        return AskPay([](auto done) { SDKPayV3::Init("q9:1.2.3", TestChannel::Name, "1001", done); });
    }

    static PayAnswer Buy(const std::string& product) {
        // The clock moves on before each purchase. A test that calls BuyItem directly to make a
        // further order moves it by itself.
        AdvanceClock(1);
        auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = "q9:1.2.3",
                                                              .AccountID = "42",
                                                              .ServerID = "1",
                                                              .Provider = TestChannel::Name,
                                                              .ProductID = product,
                                                              .Quantity = "1",
                                                              .CPProduct = product,
                                                              .CharacterID = "1001"});
        return AskPay([&](auto done) { SDKPayV3::BuyItem(info, done, "", ""); });
    }

    // Null means that no cache file exists, while an empty list means that a file exists and holds
    // no record. Comparing with PaymentRecords{} therefore proves that the cache was written and
    // then emptied, not that nothing was ever stored.
    static std::optional<PaymentRecords> CacheOnDisk() {
        // Writes may still be pending, so they are flushed before the file is read; without this
        // the test could see an older state.
        PayFiles::Flush();
        return Base::File::Exists(TestChannel::CachePath())
                   ? PayFiles::DecodeRecords(Base::File::ReadBytes(TestChannel::CachePath()))
                   : std::nullopt;
    }

    // Counts each request at the path, retries included, since the server started. Tests that need
    // the number for one step take the difference of two readings.
    size_t Verifications() { return Server().Requests(VerifyPath).size(); }

    /// A purchase whose store never comes back: its order stays open. Answers the order.
    static std::string BuySilently() {
        // Silent is not switched back here, so purchases that follow in the same session stay open
        // too.
        TestChannel::Instance().Silent = true;
        SDKPayV3::BuyItem(
            std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"}), nullptr, "",
            "");
        // Any open order ends this wait. If one was open before the call, the answer may be that
        // older order, so a test that buys twice also waits until the service holds two.
        EXPECT_TRUE(StepUntil([&] { return PayOrders::LastOpenOrder().has_value(); }, 120));
        return PayOrders::LastOpenOrder().value_or("");
    }

    /// The collector's reports of `action`, once at least `count` of them have arrived.
    std::vector<Base::Value> ReportsOf(const std::string& action, size_t count) {
        std::vector<Base::Value> found;
        // The predicate runs again and again while stepping, so it starts from an empty list each
        // time; otherwise one report would be counted once per run.
        const auto collect = [&] {
            found.clear();
            for (const Base::Value& report : Services().Reports()) {
                if (Base::ToText(report["action"]) == action) {
                    found.push_back(report);
                }
            }
            return found.size() >= count;
        };
        // The wait ends at `count` reports, but the list is gathered once more after settling. A
        // surplus report then shows up, and a caller that checks the exact size notices it.
        EXPECT_TRUE(StepUntil(collect, 120)) << action;
        Settle();
        collect();
        return found;
    }

    /// The report of those whose message begins with `start`; null for none.
    static Base::Value ReportStartingWith(const std::vector<Base::Value>& reports, std::string_view start) {
        // Reports are found by their message rather than by position, so tests do not depend on
        // the order in which they arrived. The first match wins.
        for (const Base::Value& report : reports) {
            if (Base::ToText(report["msg"]).starts_with(start)) {
                return report;
            }
        }
        return {};
    }

    // The extension is nested: common_param is itself JSON held as text, and has to be parsed
    // before extension_param can be read from it.
    static std::string ExtensionOf(const Base::Value& report) {
        return Base::ToText(Base::Json::Parse(report["common_param"].AsText())["extension_param"]);
    }

private:
    // Base classes are constructed before members, so the server and gateway that the base
    // provides can be passed in here.
    DevServer::PayService m_Pay{Server(), Gateway()};
};

} // namespace

// Follows one purchase to its end, reports the same payment again, and then buys a second product
// to see what becomes of the first order. Of the three products set, the one whose key is the
// number 5 is dropped, which leaves two.
TEST_F(Purchase, ListsBuysAndVerifiesAndASecondPurchaseCancelsTheOpenOrder) {
    // A product whose key is no text is not offered to the store.
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}},
                       Base::ValueMap{{"cp_product", 5}, {"price", "1.99"}},
                       Base::ValueMap{{"cp_product", "gold"}, {"price", "0.99"}}});
    // Logging is on before the SDK connects, so the check at the end that the store's token is
    // absent covers the log lines of both purchases.
    EnableLogs();
    Connect();
    EXPECT_EQ(InitChannel().Result, Code::IAS_SUCCESS);

    // The outer optional tells whether the callback has run, the inner one whether it was given a
    // list. With a single optional, a callback that passed null would look like one that never
    // came, and the wait would run to its end.
    auto listed = std::make_shared<std::optional<std::optional<Base::ValueList>>>();
    SDKPayV3::GetProductList(
        TestChannel::Name,
        [listed](Code code, const std::string& message, const std::optional<Base::ValueList>& list) {
            EXPECT_EQ(code, Code::IAS_SUCCESS) << message;
            *listed = list;
        },
        "", {}, "");
    ASSERT_TRUE(StepUntil([&] { return listed->has_value(); }, 120));
    ASSERT_TRUE(**listed);
    ASSERT_EQ((**listed)->size(), 2u);
    // The formatted price is not among the fields the service was given, so it shows that the
    // store's answer was merged in, while "price" keeps the service's own text.
    EXPECT_EQ((**listed)->at(0)["formatted_price"], "4,99 €");
    EXPECT_EQ((**listed)->at(0)["price"], "4.99");

    const PayAnswer paid = Buy("gems");
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    // The answer's data is JSON as text, not an object, so it is parsed before the order id is
    // read.
    const std::string first = Base::Json::Parse(paid.Data.AsText())["order_id"].AsText();
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(first) == 1; }, 120));
    Settle();
    // One verdict and one consumption belong to the one purchase. The cache must be an empty list
    // and not null: the payment was recorded first and removed once accepted.
    EXPECT_EQ(TestChannel::Instance().Verified(), std::vector<std::string>{"2000 OK"});
    EXPECT_EQ(TestChannel::Instance().Consumed, 1);
    EXPECT_EQ(CacheOnDisk(), PaymentRecords{});

    // A record that is reported again (a store that never consumes) is accepted again but granted once.
    auto again = std::make_shared<std::optional<int>>();
    SDKPayV3::HandleVerifyOrder(Base::Json::Write(Base::ValueMap{{"order_id", first}, {"product_id", "gems"}}),
                                TestChannel::Name,
                                [again](bool, int code, const std::string&, const std::string&) { *again = code; });
    ASSERT_TRUE(StepUntil([&] { return again->has_value(); }, 120));
    EXPECT_EQ(**again, 2000);
    EXPECT_EQ(Pay().Honoured(first), 1);

    // The verified order was never marked finished, so the next purchase sends a cancel for it first, which the
    // service ignores for a paid order.
    ASSERT_EQ(Buy("gold").Result, Code::IAS_SUCCESS);
    // Both records are right though they differ: the service keeps the first order as paid, while
    // the SDK's own list marks it cancelled because a cancel was sent for it. The second order is
    // now the open one.
    const Base::ValueList orders = Pay().Orders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]["state"], "paid");
    EXPECT_EQ(PayOrders::GetOrderDict().At(first)[SDKPayV3::ORDER_CANCEL], "1");
    EXPECT_EQ(PayOrders::LastOpenOrder(), orders[1]["order_id"].AsText());

    // The store's token rides in requests, the cache and answers, never in a log line.
    Settle();
    EXPECT_THAT(DayLog(), ::testing::Not(::testing::HasSubstr("store-token-")));
    for (const Testing::LogEntry& entry : LogEntries()) {
        EXPECT_THAT(entry.Message, ::testing::Not(::testing::HasSubstr("store-token-")));
    }
}

// The store stays silent, so the first order is still open when the second purchase begins, and
// that purchase has to cancel it before it makes its own.
TEST_F(Purchase, OpenOrdersAreCancelledOneAtATimeAndRecordsOfAnotherShapeArePassed) {
    Connect();
    TestChannel::Instance().Silent = true;
    // The list file does not exist until an order is stored. The edit further down relies on the
    // first purchase having written it.
    ASSERT_EQ(PayFiles::ReadText(GlobalUtil::sPayOrderListPath()), std::nullopt);
    AdvanceClock(1);
    auto first = std::make_shared<std::optional<PayAnswer>>();
    auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"});
    SDKPayV3::BuyItem(
        info, [first](Code code, const std::string& m, const Base::Value& d) { *first = {code, m, d}; }, "", "");
    ASSERT_TRUE(StepUntil([&] { return Pay().Orders().size() == 1; }, 120));
    Settle();
    EXPECT_FALSE(*first) << "The store has not answered yet.";

    // A record that is no object, and one stored by AddOrder without the flag, are neither open nor in the way.
    PayFiles::UpdateText(
        GlobalUtil::sPayOrderListPath(),
        [](std::optional<std::string>& text) {
            // Dereferencing is valid here because the first purchase has stored its order by now;
            // with no file the text would be null.
            Base::Value orders = Base::Json::Parse(*text);
            orders.AsMap().Set("junk", 5);
            text = Base::Json::Write(orders);
            return true;
        },
        "");
    SDKPayV3::AddOrder("added", std::make_shared<BuyItemInfo>(BuyItemInfo{.PayToken = "t"}));

    auto second = std::make_shared<std::optional<PayAnswer>>();
    AdvanceClock(1);
    SDKPayV3::BuyItem(
        info, [second](Code code, const std::string& m, const Base::Value& d) { *second = {code, m, d}; }, "", "");
    // The second order appears only after the first one's cancel has been dealt with, so two
    // orders at the service mean that the check of the old order is over.
    ASSERT_TRUE(StepUntil([&] { return Pay().Orders().size() == 2; }, 120));
    Settle();
    const Base::ValueList orders = Pay().Orders();
    EXPECT_EQ(orders[0]["state"], "cancelled");
    EXPECT_EQ(orders[1]["state"], "open");
    // The cancel is recorded on the order it was sent for, while the entry that is just the number
    // 5 and the order added by hand are still in the list.
    const Base::ValueMap stored = PayOrders::GetOrderDict();
    EXPECT_EQ(stored.At(orders[0]["order_id"].AsText())[SDKPayV3::ORDER_CANCEL], "1");
    EXPECT_EQ(stored.At("junk"), 5);
    EXPECT_TRUE(stored.Contains("added"));
}

TEST_F(Purchase, AStoreThatPricesNothingIsAFailureAndTheGlobalChannelReachesItsProvider) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}}});
    Connect();
    // The service lists a product but the store has no price for it. That is answered as an error
    // with a null list, so a caller can tell it from a shop that sells nothing.
    TestChannel::Instance().NoPrices = true;
    auto listed = std::make_shared<std::optional<Code>>();
    SDKPayV3::GetProductList(
        TestChannel::Name,
        [listed](Code code, const std::string&, const std::optional<Base::ValueList>& list) {
            EXPECT_FALSE(list);
            *listed = code;
        },
        "", {}, "");
    ASSERT_TRUE(StepUntil([&] { return listed->has_value(); }, 120));
    EXPECT_EQ(**listed, Code::IAS_ERROR_UNKNOWN_ERROR);

    GlobalSDK& global = GlobalSDK::Instance();
    // With no provider set, the refusal comes twice over: GlobalBuy returns false, and the
    // callback is still answered, once. A caller that waits only for the callback is therefore not
    // left hanging.
    const auto refused = AskPay([&](auto done) { EXPECT_FALSE(global.GlobalBuy(nullptr, "o1", done, {})); });
    EXPECT_EQ(refused.Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_EQ(refused.Message, "Global provider invalid or not exist.");

    EnableLogs();
    // From here on the global channel finds the test store by this parameter, so the same object
    // that refused above now initialises and consumes.
    Simulated::SetGlobalCustomParam("PayProvider", TestChannel::Name);
    EXPECT_EQ(AskPay([&](auto done) { EXPECT_TRUE(global.GlobalPayInit(done, {})); }).Result, Code::IAS_SUCCESS);
    // The log line names the provider and the order, and the purchase token passed in the data
    // must not appear in it.
    EXPECT_TRUE(global.GlobalConsumeProduct("gems", "o1", Base::Value(R"({"purchase_token":"consumed-token"})")));
    EXPECT_EQ(TestChannel::Instance().Consumed, 1);
    EXPECT_TRUE(Logged("To consume global pay product.teststore o1"));
    EXPECT_FALSE(Logged("consumed-token"));
}

// Asks for the list twice, once with the service up and once with it down. Both replies are
// reported as callbacks, and the failed one gives one more report of its own.
TEST_F(Purchase, EveryBuyListReplyIsReportedWithItsDataAndAFailedOneAlsoAsAFailure) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
    Connect();
    UploadLogUtil::Instance().IsEnableLog = true;
    const auto list = [] {
        auto heard = std::make_shared<std::optional<Code>>();
        SDKPayV3::GetProductList(
            TestChannel::Name, [heard](Code code, const std::string&, const auto&) { *heard = code; }, "", {}, "");
        EXPECT_TRUE(StepUntil([&] { return heard->has_value(); }, 120));
        return *heard;
    };
    EXPECT_EQ(list(), Code::IAS_SUCCESS);
    AdvanceClock(1);
    Pay().SetDown(true);
    EXPECT_EQ(list(), Code::IAS_ERROR_UNKNOWN_ERROR);

    const std::vector<Base::Value> replies = ReportsOf("sdk_pay_get_buy_list_callback", 2);
    ASSERT_EQ(replies.size(), 2u);
    // The label and the id are joined by U+FF1A, the fullwidth colon. An ASCII colon looks much
    // the same but would not match.
    const std::string character = "characterId\uFF1A" + V3SDKManager::Instance().CharacterInfo().CharacterId;
    for (const Base::Value& reply : replies) {
        EXPECT_EQ(reply["code"], "GetBuyListCallback");
        EXPECT_EQ(reply["platform"], TestChannel::Name);
        EXPECT_TRUE(Base::ToText(reply["msg"]).ends_with(character)) << Base::ToText(reply["msg"]);
    }
    const Base::Value listed = ReportStartingWith(replies, "success: True, message: ");
    ASSERT_FALSE(listed.IsNull());
    EXPECT_THAT(ExtensionOf(listed), ::testing::AllOf(::testing::HasSubstr("buy_list"), ::testing::HasSubstr("gems")));
    EXPECT_FALSE(ReportStartingWith(replies, "success: False, message: ").IsNull());

    // Exactly one failure report for two requests shows that the successful list did not produce
    // one.
    const std::vector<Base::Value> failures = ReportsOf("nyx_gpl", 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["code"], "IAS_ERROR_UNKNOWN_ERROR");
    EXPECT_THAT(Base::ToText(failures[0]["msg"]), ::testing::StartsWith("Get NYX product list failed! msg:"));
}

// Uses GetProductsList, which answers with product records, and checks both the merged prices and
// the two reports about the store: one when the request starts and one with what the store
// returned.
TEST_F(Purchase, TheStoreDetailsListMergesTheStoresPricesIntoTheBuyListAndReportsWhatTheStoreAnswered) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}},
                       Base::ValueMap{{"cp_product", "gold"}, {"price", "0.99"}}});
    Connect();
    UploadLogUtil::Instance().IsEnableLog = true;
    auto listed = std::make_shared<std::optional<std::optional<ProductRecords>>>();
    SDKPayV3::GetProductsList(
        TestChannel::Name,
        [listed](Code code, const std::string& message, const std::optional<ProductRecords>& list) {
            EXPECT_EQ(code, Code::IAS_SUCCESS) << message;
            *listed = list;
        },
        "", {}, "");
    ASSERT_TRUE(StepUntil([&] { return listed->has_value(); }, 120));
    ASSERT_TRUE(**listed);
    // Products are keyed by cp_product so that the checks do not depend on the order of the list.
    // In ***listed the stars pass the shared pointer, the "has answered" optional and the list
    // optional in turn.
    Base::ValueMap byProduct;
    for (const ProductRecord& product : ***listed) {
        byProduct.Set(Base::ToText(product->At("cp_product")), *product);
    }
    ASSERT_EQ(byProduct.size(), 2u);
    EXPECT_EQ(byProduct.At("gems")["formatted_price"], "4,99 €");
    EXPECT_EQ(byProduct.At("gems")["price_country"], "EUR");
    EXPECT_EQ(byProduct.At("gold")["price"], "0.99");

    const std::vector<Base::Value> channel = ReportsOf("channel_gpl", 2);
    EXPECT_FALSE(ReportStartingWith(channel, "Start GetProductsList.productGroupName=").IsNull());
    const Base::Value answered = ReportStartingWith(channel, "third product list: ");
    ASSERT_FALSE(answered.IsNull());
    EXPECT_EQ(answered["code"], "IAS_SUCCESS");
    EXPECT_THAT(ExtensionOf(answered), ::testing::AllOf(::testing::HasSubstr(R"("product_id":"gems")"),
                                                        ::testing::HasSubstr(R"("product_id":"gold")")));
}

TEST_F(Purchase, PaymentReportsTheCountryLookupAndTheCheckoutsExtraInformationTakeWhatTheyAreGiven) {
    Connect();
    // Three calls lead to two reports. The first is given its order, o7, directly; the second has
    // no order and an empty list, and sends nothing; the third has no order either but finds o8 in
    // its data, and takes the channel's order GPA.1 from the iap_data text inside it.
    SDKPayV3::SendPayLog(Code::IAS_ERROR_PAYMENT_IS_CANCEL, "gplay", "o7", Base::ValueList{});
    SDKPayV3::SendPayLog(Code::IAS_SUCCESS, "gplay", "", Base::ValueList{});
    SDKPayV3::SendPayLog(Code::IAS_SUCCESS, "gplay", "",
                         Base::ValueList{Base::ValueMap{{"order_id", "o8"}, {"iap_data", R"({"orderId":"GPA.1"})"}}});
    ASSERT_TRUE(StepUntil([&] { return Pay().Reports().size() == 2; }, 120));
    // The two requests race each other: each report is found by its order.
    Base::ValueMap byOrder;
    for (const Base::Value& report : Pay().Reports()) {
        byOrder.Set(report["client_order_id"].AsText(), report);
    }
    ASSERT_EQ(byOrder.size(), 2u);
    // A cancelled payment goes out as status 2 and a successful one as 1. The result list for o7
    // was empty, which none_pay_result reports as the text "True".
    EXPECT_EQ(byOrder.At("o7")["pay_status"], "2");
    EXPECT_EQ(byOrder.At("o7")["none_pay_result"], "True");
    EXPECT_EQ(byOrder.At("o8")["pay_status"], "1");
    EXPECT_EQ(byOrder.At("o8")["channel_order_id"], "GPA.1");

    SDKSettings::Instance()->IpEchoUrl = Server().Url("/ip");
    Server().Serve("/ip", DevServer::Response::Text("<h2>2001:db8::1</h2>"));
    // The address is taken out of the <h2> heading and put into the query as it stands, colons
    // included.
    EXPECT_EQ(Await(SDKPayV3::GetConfigUrl()), Names::SharedInstance().GetServerUrl(Names::ServerName::Auth) +
                                                   "/ipinfo?client_id=q9:1.2.3&ip=2001:db8::1");

    // The account name carries a type before the colon: "phone:5550100" must come out below as the
    // phone number 5550100.
    SDKAuth::AuthResultInfo = std::make_shared<AuthAccountInfo>(AuthAccountInfo{.account_name = "phone:5550100"});
    const Base::Value extra = Base::Json::Parse(Await(SDKPayV3::CreateChannelExtInfo("aggregate", "app", "US", "x/")));
    const std::string returnUrl = extra["return_url"].AsText();
    EXPECT_TRUE(returnUrl.starts_with("x/")) << returnUrl;
    EXPECT_FALSE(returnUrl.ends_with("=")) << returnUrl;
    EXPECT_EQ(extra["country_code"], "US");
    EXPECT_EQ(extra["account_phone"], "5550100");
    EXPECT_EQ(Await(SDKPayV3::CreateChannelExtInfo("paypal", "app", "", "")), "");

    // A null Reply stands for no reply at all. Country tells null from empty text, because
    // DealWithResult does so too.
    struct Case {
        std::optional<std::string> Reply;
        std::optional<std::string> Country;
    };
    for (const Case& c : std::vector<Case>{{R"({"country_code":"US"})", "US"},
                                           {R"({"error_code":"1","country_code":"US"})", ""},
                                           {R"({"country_code":5})", std::nullopt},
                                           {"{}", ""},
                                           {"<html>", ""},
                                           {std::nullopt, ""}}) {
        // An error code wins over a country sent beside it. A missing country, a page that is no
        // JSON and no reply all give empty text, but a country that is the number 5 gives null.
        EXPECT_EQ(SDKPayV3::DealWithResult(c.Reply), c.Country) << c.Reply.value_or("null");
    }
}

// The budget counts requests, not retries: the first attempt and nine more make ten. When it is
// spent the channel hears 2008, nothing is consumed, and the payment stays in the cache so that it
// can be verified later.
TEST_F(Purchase, TenBusyRepliesGiveTenRequestsAndThenTimeOut) {
    Connect();
    Pay().FailVerifications("5004", 10);
    ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return !TestChannel::Instance().Verified().empty(); }, 120));
    EXPECT_THAT(TestChannel::Instance().Verified(),
                ::testing::ElementsAre(::testing::StartsWith("2008 Retry count maxed")));
    EXPECT_EQ(Verifications(), 10u);
    ASSERT_TRUE(CacheOnDisk());
    EXPECT_EQ(CacheOnDisk()->size(), 1u);
    EXPECT_EQ(TestChannel::Instance().Consumed, 0);
}

TEST_F(Purchase, VerificationsSideBySideEachHaveTheirOwnBudget) {
    Connect();
    ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
    ASSERT_EQ(Buy("gold").Result, Code::IAS_SUCCESS);
    // The verifications that belong to the two purchases must be over before the count is taken,
    // or they would be added to those measured below.
    ASSERT_TRUE(StepUntil([&] { return TestChannel::Instance().Verified().size() == 2; }, 120));
    const size_t before = Verifications();

    // Six busy replies for each: twelve in all, more than one budget of ten holds, but neither runs out of its own.
    const Base::ValueList orders = Pay().Orders();
    auto answers = std::make_shared<std::vector<int>>();
    for (const Base::Value& order : orders) {
        Pay().FailVerifications("5004", 6, order["order_id"].AsText());
    }
    for (const Base::Value& order : orders) {
        const std::string data =
            Base::Json::Write(Base::ValueMap{{"order_id", order["order_id"]}, {"product_id", "x"}});
        SDKPayV3::HandleVerifyOrder(
            data, TestChannel::Name,
            [answers](bool, int code, const std::string&, const std::string&) { answers->push_back(code); });
    }
    ASSERT_TRUE(StepUntil([&] { return answers->size() == 2; }, 120));
    EXPECT_EQ(*answers, (std::vector<int>{2000, 2000}));
    // Each order is refused six times and accepted on its seventh request, so 2 x 7 = 14. A budget
    // of ten shared by both would have run out before either was accepted twice over.
    EXPECT_EQ(Verifications() - before, 14u);
}

// Creating an order is not retried, unlike verifying one: a lost answer may hide an order that was
// made, and a second request would make another. Each row injects one fault, buys once, and
// expects one request and one answer.
TEST_F(Purchase, EveryWayAnOrderRequestGoesWrongIsAnsweredOnceAndSentOnce) {
    Connect();
    DevServer::Server elsewhere;
    const std::string self = Server().Url(CreatePath);
    const std::string away = elsewhere.Url(CreatePath);
    const struct {
        const char* Name;
        DevServer::Fault Fault;
        Code Answer;
        std::string Message;
        // How many orders the service gains in the row. It is 1 only for the hang-up, where the
        // service did its work before the connection ended.
        size_t Orders;
    } cases[] = {
        // A form is not sent again on a redirect: the redirect is a failed creation that says where it led.
        {"a redirect to itself", {.Status = 307, .Location = self}, Code::IAS_ERROR_CREATE_ORDER_FAILURE, self, 0},
        {"a redirect to another server",
         {.Status = 308, .Location = away},
         Code::IAS_ERROR_CREATE_ORDER_FAILURE,
         away,
         0},
        // An order id that is no text names no order of the service's, and no store purchase starts under it.
        {"a list for an id", {.Reply = R"({"order_id":["o1"]})"}, Code::IAS_ERROR_UNKNOWN_ERROR, "not a text", 0},
        {"an object for an id",
         {.Reply = R"({"order_id":{"id":"o1"}})"},
         Code::IAS_ERROR_UNKNOWN_ERROR,
         "not a text",
         0},
        {"true for an id", {.Reply = R"({"order_id":true})"}, Code::IAS_ERROR_UNKNOWN_ERROR, "not a text", 0},
        // Nor does a number that could not be read, whose word would look like an id.
        {"a number past any double for an id",
         {.Reply = R"({"order_id":1e999})"},
         Code::IAS_ERROR_UNKNOWN_ERROR,
         "not a text",
         0},
        {"a number with a unit for an id",
         {.Reply = R"({"order_id":12px})"},
         Code::IAS_ERROR_UNKNOWN_ERROR,
         "not a text",
         0},
        {"refused", {.Status = 503}, Code::IAS_ERROR_CREATE_ORDER_FAILURE, "Fail create NYX order", 0},
        // The service made the order and died before it said so: one order, never a second.
        {"hung up", {.Hangup = true}, Code::IAS_ERROR_CREATE_ORDER_FAILURE, "Fail create NYX order", 1},
        {"a web page", {.WrongType = true}, Code::IAS_ERROR_UNKNOWN_ERROR, "Create order failed", 0},
        {"a huge body",
         {.OmitLength = true, .Flood = 64 << 20},
         Code::IAS_ERROR_CREATE_ORDER_FAILURE,
         "The body is longer than the 4194304 bytes",
         0},
    };
    // The flood of 64 << 20 is 67108864 bytes, sixteen times the 4194304 that the expected message
    // names, so the body has to be cut off while it is being read.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // Requests and orders add up over the rows, so each row compares with the totals from
        // before its own purchase.
        const size_t sent = Server().Requests(CreatePath).size();
        const size_t orders = Pay().Orders().size();
        Server().Inject(CreatePath, row.Fault);
        const PayAnswer heard = Buy("gems");
        EXPECT_EQ(heard.Result, row.Answer);
        EXPECT_THAT(heard.Message, ::testing::HasSubstr(row.Message));
        EXPECT_EQ(Server().Requests(CreatePath).size() - sent, 1u);
        EXPECT_EQ(Pay().Orders().size() - orders, row.Orders);
        // A failed creation must leave no open order behind; otherwise the next row's purchase
        // would begin by cancelling it.
        EXPECT_EQ(PayOrders::LastOpenOrder(), std::nullopt);
    }
    // The redirect's target was never contacted, so the form did not leave the server it was meant
    // for.
    EXPECT_TRUE(elsewhere.Requests().empty());
    EXPECT_TRUE(TestChannel::Instance().Verified().empty());

    // A held order is answered once it is let go.
    Server().Inject(CreatePath, {.Stall = true});
    AdvanceClock(1);
    // WaitForRequests is given a total and not an increase, so the number expected once this
    // purchase has been sent is worked out beforehand.
    const size_t sent = Server().Requests(CreatePath).size() + 1;
    auto heard = std::make_shared<std::vector<Code>>();
    SDKPayV3::BuyItem(
        std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"}),
        [heard](Code code, const std::string&, const Base::Value&) { heard->push_back(code); }, "", "");
    ASSERT_TRUE(Server().WaitForRequests(CreatePath, sent));
    // The wait is expected to fail: while the request is held, the purchase must neither be
    // answered nor give up.
    EXPECT_FALSE(StepUntil([&] { return !heard->empty(); }, 1));
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return !heard->empty(); }, 120));
    Settle();
    EXPECT_EQ(*heard, std::vector<Code>{Code::IAS_SUCCESS});
    EXPECT_EQ(Server().Requests(CreatePath).size(), sent);

    // A whole number is an id in its digits.
    Server().Inject(CreatePath, {.Reply = R"({"order_id":4711})"});
    // The store stays silent so that the order remains open and its id can be read back. The
    // number 4711 must be stored as the text "4711".
    TestChannel::Instance().Silent = true;
    AdvanceClock(1);
    SDKPayV3::BuyItem(std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"}),
                      nullptr, "", "");
    EXPECT_TRUE(StepUntil([&] { return PayOrders::LastOpenOrder() == "4711"; }, 120));
    TestChannel::Instance().Silent = false;
}

// A verification may be sent again, since the service grants an order once however often it is
// asked. Faults that bring no reply from the service itself are retried; a reply that arrives but
// holds no readable verdict ends the attempt at once.
TEST_F(Purchase, EveryWayAVerificationGoesWrongIsRetriedWithinItsBudgetAndAnsweredOnce) {
    Connect();
    const struct {
        const char* Name;
        DevServer::Fault Fault;
        // The start of the text the channel must hear: 2000 for accepted, 2001 for refused. Sent
        // is 2 where the one injected fault was followed by a retry that succeeded.
        const char* Answer;
        size_t Sent;
    } cases[] = {
        {"refused", {.Status = 503}, "2000", 2},
        // The service granted the order and died before it said so; the retry is granted nothing more.
        {"hung up", {.Hangup = true}, "2000", 2},
        // An answer that is no verdict is a refusal, and the payment waits in the cache for a later one.
        {"a web page", {.WrongType = true}, "2001", 1},
        {"a huge body", {.OmitLength = true, .Flood = 64 << 20}, "2000", 2},
        // Neither is a code that cannot be read, though its text form or a lenient reading may look like one.
        {"a code past any double", {.Reply = R"({"error_code":1e999})"}, "2001", 1},
        {"a code with a unit", {.Reply = R"({"error_code":12px,"need_remove_order":"true"})"}, "2001", 1},
        {"a fraction for a code", {.Reply = R"({"error_code":0.0})"}, "2001", 1},
        {"a list for a code", {.Reply = R"({"error_code":[0],"need_remove_order":"true"})"}, "2001", 1},
        {"a fraction for delivered", {.Reply = R"({"error_code":5017.0})"}, "2001", 1},
        // Nor is a removal flag that is a fraction, though its text form is "1".
        {"a fraction for the removal", {.Reply = R"({"error_code":"9","need_remove_order":1.0})"}, "2001", 1},
        // Nor is a number that standard JSON would not take, though a lenient reading makes 0 and 1 of it.
        {"a code with a leading zero", {.Reply = R"({"error_code":00})"}, "2001", 1},
        {"a removal flag with a leading zero", {.Reply = R"({"error_code":"9","need_remove_order":01})"}, "2001", 1},
        // The form is not sent again on a redirect; the retry is one request of the budget.
        {"a redirect to itself", {.Status = 307, .Location = Server().Url(VerifyPath)}, "2000", 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const size_t sent = Verifications();
        const size_t answered = TestChannel::Instance().Verified().size();
        Server().Inject(VerifyPath, row.Fault);
        ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
        ASSERT_TRUE(StepUntil([&] { return TestChannel::Instance().Verified().size() > answered; }, 120));
        // Runs before the count is checked, so that a second answer to the same purchase would be
        // seen.
        Testing::QuietStores();
        ASSERT_EQ(TestChannel::Instance().Verified().size(), answered + 1);
        EXPECT_THAT(TestChannel::Instance().Verified().back(), ::testing::StartsWith(row.Answer));
        EXPECT_EQ(Verifications() - sent, row.Sent);
        // Verifying an order does not close it in the list, so the last open order is the one this
        // row has just bought, even when it was granted.
        const std::string order = *PayOrders::LastOpenOrder();
        // Answer is a C string, and comparing it with a literal would compare addresses. The
        // std::string on one side makes this a comparison of text.
        const bool granted = row.Answer == std::string("2000");
        EXPECT_EQ(Pay().Honoured(order), granted ? 1 : 0);
        const std::optional<PaymentRecords> kept = CacheOnDisk();
        // The cache is searched for this order rather than measured, because payments refused in
        // earlier rows are still in it. The payment must be there exactly when it was not granted.
        const auto isOrder = [&](const PaymentRecord& record) { return *record.Find("order_id") == order; };
        EXPECT_EQ(kept && std::ranges::any_of(*kept, isOrder), !granted);
    }

    // A service that hangs up on every verification hears its ten requests, and no more.
    const size_t sent = Verifications();
    const size_t answered = TestChannel::Instance().Verified().size();
    // Ten faults match the ten requests of one budget, so not one attempt gets a usable reply and
    // the answer has to be 2008.
    Server().Inject(VerifyPath, {.Hangup = true}, 10);
    ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return TestChannel::Instance().Verified().size() > answered; }, 120));
    Testing::QuietStores();
    EXPECT_THAT(TestChannel::Instance().Verified().back(), ::testing::StartsWith("2008 Retry count maxed"));
    EXPECT_EQ(Verifications() - sent, 10u);

    // So does one that sends every verification back to itself, or to another server, which hears nothing.
    DevServer::Server elsewhere;
    for (const std::string& target : {Server().Url(VerifyPath), elsewhere.Url(VerifyPath)}) {
        SCOPED_TRACE(target);
        const size_t before = Verifications();
        const size_t heard = TestChannel::Instance().Verified().size();
        // Each redirect is injected at the verify path and uses up one request of the budget. If
        // redirects were followed, the first target would show more than ten requests and the
        // second would show some at the other server.
        Server().Inject(VerifyPath, {.Status = 307, .Location = target}, 10);
        ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
        ASSERT_TRUE(StepUntil([&] { return TestChannel::Instance().Verified().size() > heard; }, 120));
        Testing::QuietStores();
        ASSERT_EQ(TestChannel::Instance().Verified().size(), heard + 1);
        EXPECT_THAT(TestChannel::Instance().Verified().back(), ::testing::StartsWith("2008 Retry count maxed"));
        EXPECT_EQ(Verifications() - before, 10u);
    }
    EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST_F(Purchase, ACancelTheServiceRefusesSetsItsOrderAsideAndEveryLaterPurchaseGoesOn) {
    // Days are counted from 1 March 2026, so day(0) is the first purchase and day(4), day(8) and
    // day(12) are the later ones. Each gap of four days is longer than the three days an order is
    // kept.
    const auto day = [](int n) {
        return std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) + std::chrono::days(n);
    };
    SetUtcNow(day(0));
    Connect();
    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    // The first purchase is paid while its verification cannot get through: its payment waits in the cache.
    Pay().FailVerifications("5004", 10);
    ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return !TestChannel::Instance().Verified().empty(); }, 120));
    const std::string first = *PayOrders::LastOpenOrder();
    ASSERT_TRUE(CacheOnDisk());
    EXPECT_EQ(CacheOnDisk()->size(), 1u);

    // From now on the service refuses every cancel, as one that does not know the order or will not cancel it.
    Server().Inject(CancelPath, {.Status = 404}, DevServer::Server::Always);
    std::vector<std::string> bought;
    for (int purchase = 1; purchase <= 3; ++purchase) {
        SCOPED_TRACE(purchase);
        SetUtcNow(day(4 * purchase));
        const size_t cancels = Server().Requests(CancelPath).size();
        // The open order before the purchase is the one that is about to be cancelled: the
        // unverified first order in round 1, and the order of the previous round after that.
        const std::string before = *PayOrders::LastOpenOrder();
        const PayAnswer heard = Buy("gold");
        ASSERT_EQ(heard.Result, Code::IAS_SUCCESS) << heard.Message;
        // One cancel for each purchase, though each is refused: an order that has been set aside
        // is not asked about again, so the refusals do not pile up.
        EXPECT_EQ(Server().Requests(CancelPath).size(), cancels + 1);
        bought.push_back(*PayOrders::LastOpenOrder());
        EXPECT_NE(bought.back(), before);
        // The order set aside is past its three days, and the expiry that the purchase ran removed it.
        EXPECT_FALSE(PayOrders::GetOrderDict().Contains(before));
    }
    // The first purchase and the three in the loop make four; a refused cancel neither blocks an
    // order nor causes a second one.
    EXPECT_EQ(Pay().Orders().size(), 4u);

    // The heartbeat verifies the first payment once, though its order is gone from the list.
    ASSERT_TRUE(StepUntil([&] { return CacheOnDisk() == PaymentRecords{}; }, 120));
    EXPECT_EQ(Pay().Honoured(first), 1);
    for (const std::string& order : bought) {
        EXPECT_EQ(Pay().Honoured(order), 1) << order;
    }
}

// The same refusal as above without the passing of days, so the set-aside order can still be seen
// in the list.
TEST_F(Purchase, AnOrderWhoseCancelIsRefusedIsSetAsideAndKeptUntilItExpires) {
    Connect();
    const std::string open = BuySilently();
    Server().Inject(CancelPath, {.Status = 404});
    AdvanceClock(1);
    BuySilently();
    ASSERT_TRUE(StepUntil([&] { return Pay().Orders().size() == 2; }, 120));
    Settle();
    const Base::ValueMap stored = PayOrders::GetOrderDict();
    // The flag tells the two outcomes apart: "1" after a cancel that went through, "2" after one
    // the service refused. With either the order no longer counts as open, so the next purchase
    // can go ahead.
    EXPECT_EQ(stored.At(open)[SDKPayV3::ORDER_CANCEL], "2");
    EXPECT_EQ(PayOrders::LastOpenOrder(), Pay().Orders()[1]["order_id"].AsText());
    // The service still holds the order open: nothing was cancelled there.
    EXPECT_EQ(Pay().Orders()[0]["state"], "open");
}

TEST_F(Purchase, ACountryLookupAnsweredWithAMillionUnclosedHeadingsGoesOnWithoutAnAddress) {
    Connect();
    // With an empty country from the device the lookup cannot be answered locally, and has to ask
    // for the public address and then for the country.
    Simulated::ScriptResult(Simulated::LocaleClass, "getCountry", "");
    SDKSettings::Instance()->IpEchoUrl = Server().Url("/ip");
    // A million headings of four characters make 4,000,000 bytes, with no closing tag for a search
    // to find. Looking for one again from each heading would take time that grows with the square
    // of the length.
    std::string page;
    for (int i = 0; i < 1'000'000; ++i) {
        page += "<h2>";
    }
    Server().Serve("/ip", DevServer::Response::Text(page));
    // The frames go on while the page is read; the country is asked without an address.
    EXPECT_EQ(Await(SDKPayV3::GetCountryCodeViaIP()), "DE");
    // A target that ends in "&ip=" shows that the parameter was sent empty, not left out and not
    // filled with a piece of the page.
    EXPECT_THAT(Server().Requests("/auth2/ipinfo").back().Target, ::testing::EndsWith("&ip="));
}

TEST_F(Purchase, ACountryLookupThatIsHeldEndsAtItsTimeLimit) {
    Connect();
    Simulated::ScriptResult(Simulated::LocaleClass, "getCountry", "");
    SDKSettings::Instance()->IpEchoUrl = Server().Url("/ip");
    // A limit of one second keeps the held requests below short. The first lookup shows that an
    // ordinary answer still fits within it.
    SDKSettings::Instance()->CountryLookupTimeoutSeconds = 1;
    Server().Serve("/ip", DevServer::Response::Text("<h2>192.0.2.7</h2>"));
    EXPECT_EQ(Await(SDKPayV3::GetCountryCodeViaIP()), "DE");

    // A held public address ends at the same limit, and the country is asked without one.
    Server().Inject("/ip", {.Stall = true});
    EXPECT_EQ(Await(SDKPayV3::GetCountryCodeViaIP()), "DE");
    EXPECT_THAT(Server().Requests("/auth2/ipinfo").back().Target, ::testing::EndsWith("&ip="));

    Server().Inject("/auth2/ipinfo", {.Stall = true});
    // A country is put in place first, so the check below proves that a lookup which fails clears
    // the old value instead of leaving it to be taken for a new one.
    GlobalUtil::ExtraCountryCode = "DE";
    EXPECT_EQ(Await(SDKPayV3::GetCountryCodeViaIP()), "");
    EXPECT_EQ(GlobalUtil::ExtraCountryCode, "");
    // One request for each of the three lookups: the one that ran into its limit was not sent
    // again.
    EXPECT_EQ(Server().Requests("/auth2/ipinfo").size(), 3u);
}

// The order is made through the test store so that the service knows it, and is then verified
// under "gplay". That provider's request goes to the path for orders without a token.
TEST_F(Purchase, AGooglePurchaseWithoutAStoredTokenIsHonouredByItsOrder) {
    Connect();
    const std::string orderId = BuySilently();

    const std::string data = Base::Json::Write(Base::ValueMap{
        {"order_id", orderId}, {"product_id", "gems"}, {"iap_data", R"({"orderId":"GPA.7"})"}, {"signature", "sig"}});
    auto answer = std::make_shared<std::optional<int>>();
    SDKPayV3::HandleVerifyOrder(data, "gplay",
                                [answer](bool, int code, const std::string&, const std::string&) { *answer = code; });
    ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 120));
    EXPECT_EQ(**answer, 2000);
    const std::vector<DevServer::Request> sent = Server().Requests("/pay2/order/honour/ext/without/paytoken");
    ASSERT_EQ(sent.size(), 1u);
    // The payment data and its signature are joined into one form field, with the JSON left
    // exactly as the store wrote it.
    EXPECT_EQ(sent[0].Field("iap_info"), R"(iap_data={"orderId":"GPA.7"}&signature=sig)");
    EXPECT_EQ(Pay().Honoured(orderId), 1);
}

TEST_F(Purchase, APurchaseTheGlobalChannelReportsIsVerifiedAndAnsweredToItsListener) {
    Connect();
    // Recording has to start before the channel is initialised, because the invoker is taken from
    // the recorded arguments of that init call.
    Simulated::RecordCalls();
    ASSERT_TRUE(GlobalSDK::Instance().InitialForPay(nullptr));
    const auto init = Simulated::Calls(Simulated::GlobalChannelClass, "init");
    ASSERT_EQ(init.size(), 1u);
    // The fifth argument of init is the object through which the channel calls back into the SDK;
    // the test uses it as the channel's own code would.
    const auto invoker = init[0].Argument<Java::Object>(4);
    ASSERT_TRUE(invoker);

    TestChannel::Instance().Silent = true;
    auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"});
    SDKPayV3::BuyItem(info, nullptr, "", "");
    ASSERT_TRUE(StepUntil([&] { return PayOrders::LastOpenOrder().has_value(); }, 120));
    const std::string orderId = *PayOrders::LastOpenOrder();
    const std::string order = Base::Json::Write(Base::ValueMap{
        {"order_id", orderId}, {"product_id", "gems"}, {"iap_data", R"({"orderId":"GPA.8"})"}, {"signature", "s"}});

    // The channel's store calls in on its own thread and hears the verdict on the listener it passed.
    struct Heard {
        int Code = 0;
        std::string Message;
        std::string Data;
    };
    auto heard = std::make_shared<std::vector<Heard>>();
    // The listener and the UI task write on other threads while the test reads, so one mutex
    // guards both results. It is shared by pointer so that it lives as long as the callbacks that
    // lock it.
    auto mutex = std::make_shared<std::mutex>();
    const Java::Object listener =
        Java::Listener("com.nyx.framework.channel.global.OnSdkFinish", "onSdkFinish",
                       [heard, mutex](int code, const std::string& message, const std::string& data) {
                           const std::lock_guard lock(*mutex);
                           heard->push_back({code, message, data});
                       });
    auto accepted = std::make_shared<std::optional<Base::Value>>();
    Simulated::DeviceThreads::PostToUi([=] {
        // The call is made before the lock is taken. If the listener were answered during the
        // call, on this same thread, it would lock a std::mutex that the thread already holds.
        const Base::Value result = invoker.Invoke("verifyPurchaseOrder", Java::Detail::Pack(order, listener));
        const std::lock_guard lock(*mutex);
        *accepted = result;
    });
    const auto count = [&] {
        const std::lock_guard lock(*mutex);
        return heard->size();
    };
    ASSERT_TRUE(StepUntil([&] { return count() > 0; }, 120));
    Settle();
    // The listener can be heard before the UI task has stored what Invoke returned, so the device
    // threads are left to finish first. This must come before the lock below, or the task could
    // not get the mutex to store its result.
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    const std::lock_guard lock(*mutex);
    EXPECT_EQ(*accepted, Base::Value(true));
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ(heard->at(0).Code, 2000);
    EXPECT_EQ(Pay().Honoured(orderId), 1);
    EXPECT_EQ(Server().Requests("/pay2/order/honour/ext/without/paytoken").size(), 1u);
}

TEST_F(Purchase, TheGoogleChannelsOrdersGoOutAsGplayAndAreHonouredAndConsumed) {
    Connect();
    Simulated::RecordCalls();
    GoogleChannelPay::BootstrapInit();
    auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = "q9:1.2.3",
                                                          .AccountID = "42",
                                                          .ServerID = "1",
                                                          .Provider = SDKPayV3Proxy::Provider::GOOGLE_CHANNEL_PAY,
                                                          .ProductID = "gems",
                                                          .Quantity = "1",
                                                          .CPProduct = "gems",
                                                          .CharacterID = "1001"});
    const PayAnswer bought = AskPay([&](auto done) { SDKPayV3::BuyItem(info, done, "", ""); });
    ASSERT_EQ(bought.Result, Code::IAS_SUCCESS) << bought.Message;
    const std::vector<DevServer::Request> created = Server().Requests("/pay2/clientorder/create");
    ASSERT_EQ(created.size(), 1u);
    // The order goes out as "gplay" although the purchase named the Google channel as its
    // provider; the verification further down must use the same name.
    EXPECT_EQ(created[0].Field("provider"), "gplay");
    const std::string orderId = *PayOrders::LastOpenOrder();
    const auto launch = Simulated::Calls(Simulated::GlobalChannelClass, "nyxLaunchBillingFlow");
    ASSERT_EQ(launch.size(), 1u);
    // The account and the character come first. The last 1 is the value of the server and of the
    // quantity alike, so this check does not tell those two apart.
    EXPECT_EQ(launch[0].Argument<std::string>(1), "42|1001|1");
    EXPECT_EQ(launch[0].Argument<std::string>(2), orderId);

    // The channel's store asks for the verification, as its invoker does; the pay service honours the order and
    // the purchase is handed back to the channel to consume.
    const auto verify = [&](const std::string& order) {
        const std::string data = Base::Json::Write(
            Base::ValueMap{{"order_id", order}, {"product_id", "gems"}, {"iap_data", R"({"orderId":"GPA.8"})"}});
        auto answer = std::make_shared<std::optional<int>>();
        SDKPayV3::HandleVerifyOrder(
            data, SDKPayV3Proxy::Provider::GOOGLE_CHANNEL_PAY,
            [answer](bool, int code, const std::string&, const std::string&) { *answer = code; });
        EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120));
        // A verification that never answered gives 0, which matches neither of the codes expected
        // below.
        return answer->value_or(0);
    };
    EXPECT_EQ(verify(orderId), 2000);
    std::vector<DevServer::Request> honoured = Server().Requests("/pay2/order/honour/ext/without/paytoken");
    ASSERT_EQ(honoured.size(), 1u);
    EXPECT_EQ(honoured[0].Field("provider"), "gplay");
    EXPECT_EQ(Pay().Honoured(orderId), 1);
    // The callback that verify waits for can come before the purchase is handed back for
    // consumption, so that call is waited for separately.
    ASSERT_TRUE(StepUntil(
        [] { return !Simulated::Calls(Simulated::GlobalChannelClass, "consumePurchaseProduct").empty(); }, 30));
    EXPECT_EQ(Simulated::Calls(Simulated::GlobalChannelClass, "consumePurchaseProduct").at(0).Argument<std::string>(0),
              Base::Json::Write(Base::ValueMap{
                  {"order_id", orderId}, {"product_id", "gems"}, {"iap_data", R"({"orderId":"GPA.8"})"}}));

    // A failing service sees ten requests for a fresh purchase, then the verification gives up.
    AdvanceClock(1);
    ASSERT_EQ(AskPay([&](auto done) { SDKPayV3::BuyItem(info, done, "", ""); }).Result, Code::IAS_SUCCESS);
    const std::string second = *PayOrders::LastOpenOrder();
    ASSERT_NE(second, orderId);
    // The service goes down only after the second order has been made, so the failure meets the
    // verification and not the creation.
    Pay().SetDown(true);
    EXPECT_EQ(verify(second), 2008);
    // One request from the first order and ten from the second make eleven.
    EXPECT_EQ(Server().Requests("/pay2/order/honour/ext/without/paytoken").size(), 11u);
}

// Holds the cancel of an old order and changes the stored list in the meantime. If the check wrote
// back the list it had read before the wait, the order added meanwhile would be lost.
TEST_F(Purchase, TheOrderCheckKeepsWhatIsStoredWhileItsCancelIsOut) {
    Connect();
    TestChannel::Instance().Silent = true;
    auto info = std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"});
    SDKPayV3::BuyItem(info, nullptr, "", "");
    ASSERT_TRUE(StepUntil([&] { return PayOrders::LastOpenOrder().has_value(); }, 120));

    Server().Inject("/pay2/cancel/clientorder", {.Stall = true});
    AdvanceClock(1);
    auto answer = std::make_shared<std::optional<Code>>();
    SDKPayV3::BuyItem(info, [answer](Code code, const std::string&, const Base::Value&) { *answer = code; }, "", "");
    // Once the request has reached the server, the second purchase is known to be in the middle of
    // its check, which is the state the third one has to run into.
    ASSERT_TRUE(StepUntil([&] { return Server().Requests("/pay2/cancel/clientorder").size() == 1; }, 120));
    AdvanceClock(1);
    // Refused at once: waiting here would wait for the held request.
    std::optional<PayAnswer> refused;
    // The local is captured by reference and read right after the call, which works only because
    // this refusal is given before BuyItem returns. The other purchases share their answer by
    // pointer, as it comes later.
    SDKPayV3::BuyItem(
        info, [&](Code code, const std::string& message, const Base::Value& data) { refused = {code, message, data}; },
        "", "");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Result, Code::IAS_ERROR_CREATE_ORDER_FAILURE);
    EXPECT_THAT(refused->Message, ::testing::HasSubstr("There is an unprocessed payment process"));
    SDKPayV3::AddOrder("meanwhile", std::make_shared<BuyItemInfo>(BuyItemInfo{.PayToken = "t"}));

    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return Pay().Orders().size() == 2; }, 120));
    Settle();
    EXPECT_FALSE(*answer) << "The store has not answered yet.";
    const Base::ValueMap stored = PayOrders::GetOrderDict();
    EXPECT_TRUE(stored.Contains("meanwhile"));
    EXPECT_EQ(stored.At(Pay().Orders()[0]["order_id"].AsText())[SDKPayV3::ORDER_CANCEL], "1");
}

TEST_F(Purchase, AQuitWhileTheOrderCheckWaitsForItsCancelLeavesTheNextStartBuying) {
    Connect();
    const std::string open = BuySilently();
    // The service acts on the cancel and only its answer is held, so the quit leaves the service
    // and the SDK with different knowledge of the order.
    Server().Inject(CancelPath, {.HoldAnswer = true});
    AdvanceClock(1);
    auto heard = std::make_shared<int>(0);
    SDKPayV3::BuyItem(
        std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = TestChannel::Name, .ProductID = "gems"}),
        [heard](Code, const std::string&, const Base::Value&) { ++*heard; }, "", "");
    ASSERT_TRUE(StepUntil([&] { return Server().Holding(CancelPath) == 1; }, 120));

    // The game quits with the cancel's answer on its way, which then reaches the process that has gone, and starts
    // again on the same data folder.
    QuitAndEndTheProcess();
    Server().Release();
    Connect();
    EXPECT_EQ(*heard, 0) << "The purchase of the quit game was answered in the next one.";
    // The new order would have been made after the cancel was answered, so a purchase that quit
    // during the wait must have left the service with the old one alone.
    ASSERT_EQ(Pay().Orders().size(), 1u) << "The quit purchase made an order.";

    ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
    const PayAnswer paid = Buy("gems");
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    const Base::ValueList orders = Pay().Orders();
    ASSERT_EQ(orders.size(), 2u);
    const std::string bought = orders[1]["order_id"].AsText();
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(bought) > 0; }, 120));
    Settle();
    EXPECT_EQ(Pay().Honoured(bought), 1);
    // The order left over from before the quit ends up marked as cancelled, so a cancel whose
    // answer was lost does not stand in the way of later purchases.
    EXPECT_EQ(PayOrders::GetOrderDict().At(open)[SDKPayV3::ORDER_CANCEL], "1");
}

// Each refusal comes through the callback, and AskPay checks that it comes once: for no purchase
// information, for an unknown store on buying and on initialising, and for a missing character
// token.
TEST_F(Purchase, EveryRefusalBeforeTheStoreAnswersOnce) {
    Connect();
    EXPECT_EQ(AskPay([](auto done) { SDKPayV3::BuyItem(nullptr, done, "", ""); }).Result,
              Code::IAS_ERROR_MISSING_PARAMETER);
    auto unknown = std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = "nostore"});
    EXPECT_EQ(AskPay([&](auto done) { SDKPayV3::BuyItem(unknown, done, "", ""); }).Result,
              Code::PAY_CP_CHANNEL_NOT_EXIST);
    EXPECT_EQ(AskPay([](auto done) { SDKPayV3::Init("q9", "nostore", "", done); }).Result,
              Code::PAY_CP_CHANNEL_NOT_EXIST);

    // The token is cleared after connecting, so the store is known and the purchase gets as far as
    // creating its order before it is refused.
    GlobalUtil::SetCharacterJwtToken({});
    const PayAnswer refused = Buy("gems");
    EXPECT_EQ(refused.Result, Code::IAS_ERROR_CREATE_ORDER_FAILURE);
    EXPECT_THAT(refused.Message, ::testing::HasSubstr("sCharacterJwtToken is null"));
}

// The test body runs in three processes. The parent has no role, owns the service and counts; it
// starts a child that pays and kills itself, then a second child that must finish the payment from
// what is on disk.
TEST_F(Purchase, APaymentRecordedWhileTheServiceIsDownIsVerifiedAfterARestart) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        // The role is one line of words separated by spaces: the part to play, the server's
        // address and the token. It can be split this way only while none of them contains a
        // space.
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        if (parts.at(0) == "killed") {
            ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
            ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
            ASSERT_TRUE(StepUntil([&] { return !TestChannel::Instance().Verified().empty(); }, 120));
            ASSERT_TRUE(CacheOnDisk());
            ASSERT_EQ(CacheOnDisk()->size(), 1u);
            // SIGKILL cannot be caught, so no destructor and no write at exit can help. What the
            // next process finds is what CacheOnDisk has just flushed and read.
            std::raise(SIGKILL);
        }
        // With the order list lost too, the verifying channel still makes the payload.
        Base::File::Delete(GlobalUtil::sPayOrderListPath());
        ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
        // The cache is sent at once, and again by each heartbeat, until the service takes it.
        ASSERT_TRUE(StepUntil([&] { return CacheOnDisk() == PaymentRecords{}; }, 120));
        return;
    }
    // Twenty failures cover two whole budgets: ten requests by the first child and ten by the
    // second at its first try. The payment can go through only at a later attempt.
    Server().Inject(VerifyPath, {.Status = 503}, 20);
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    // A child that a signal ended is reported as 128 plus the signal number, here 137. Any other
    // status means that one of the child's checks failed before it reached the kill.
    ASSERT_EQ(Testing::RunInNewProcess("killed " + services), 128 + SIGKILL);
    const Base::ValueList orders = Pay().Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(Verifications(), 10u);
    EXPECT_EQ(Pay().Honoured(orders[0]["order_id"].AsText()), 0);

    EXPECT_EQ(Testing::RunInNewProcess("restarted " + services), 0);
    // Ten from the killed process, ten more that failed after the restart, and the one that was
    // accepted: 21. A higher count would mean that the payment was sent again after it had been
    // taken.
    EXPECT_EQ(Verifications(), 21u);
    EXPECT_EQ(Pay().Honoured(orders[0]["order_id"].AsText()), 1);
}
