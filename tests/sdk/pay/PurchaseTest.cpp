#include "TestChannel.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/V3SDKManager.h"
#include "sdk/core/names/Names.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/PayOrders.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <csignal>

using namespace NYX;
using Code = SDKPayV3ErrorCode;
using Testing::TestChannel;

namespace {

constexpr const char* VerifyPath = "/pay2/order/honour/ext";

struct PayAnswer {
    Code Result = Code::IAS_ERROR_UNKNOWN_ERROR;
    std::string Message;
    Base::Value Data;
};

class Purchase : public Testing::SdkServicesTest {
protected:
    DevServer::PayService& Pay() { return m_Pay; }

    /// Sends the SDK to the services at `url` with a character token that their gateway issued.
    void Connect(const std::string& url, const std::string& token) {
        StartPump();
        SDKAppInfo app = AppInfo();
        app.NameAddress = url;
        V3SDKManager::Instance().appInfo = std::make_shared<SDKAppInfo>(app);
        V3SDKManager::Instance().ClientID = app.ClientId();
        Names& names = Names::SharedInstance();
        names.CurrentNameAddress = url;
        names.Init(app.GameId, app.GameVersion, app.Env, nullptr, url);
        Settle();
        ASSERT_TRUE(names.GetUsingServers()) << "Discovery failed.";
        GlobalUtil::sCharacterJwtToken = token;
        V3SDKManager::Instance().CharacterInfo() = {.CharacterId = "1001", .ServerId = "1"};
        TestChannel::Instance();
    }

    void Connect() { Connect(Server().Url(), Gateway().IssueCharacterToken("42")); }

    template <class Call>
    static PayAnswer AskPay(Call call) {
        auto answer = std::make_shared<std::optional<PayAnswer>>();
        auto count = std::make_shared<int>(0);
        call([answer, count](Code code, const std::string& message, const Base::Value& data) {
            ++*count;
            *answer = PayAnswer{code, message, data};
        });
        EXPECT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << "No answer.";
        Settle();
        EXPECT_EQ(*count, 1);
        return answer->value_or(PayAnswer());
    }

    static PayAnswer InitChannel() {
        return AskPay([](auto done) { SDKPayV3::Init("q9:1.2.3", TestChannel::Name, "1001", done); });
    }

    static PayAnswer Buy(const std::string& product) {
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

    static std::optional<PaymentRecords> CacheOnDisk() {
        PayFiles::Flush();
        return Base::File::Exists(TestChannel::CachePath())
                   ? PayFiles::DecodeRecords(Base::File::ReadBytes(TestChannel::CachePath()))
                   : std::nullopt;
    }

    size_t Verifications() { return Server().Requests(VerifyPath).size(); }

private:
    DevServer::PayService m_Pay{Server(), Gateway()};
};

} // namespace

TEST_F(Purchase, ListsBuysAndVerifiesAndASecondPurchaseCancelsTheOpenOrder) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}},
                       Base::ValueMap{{"cp_product", "gold"}, {"price", "0.99"}}});
    Connect();
    EXPECT_EQ(InitChannel().Result, Code::IAS_SUCCESS);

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
    EXPECT_EQ((**listed)->at(0)["formatted_price"], "4,99 €");
    EXPECT_EQ((**listed)->at(0)["price"], "4.99");

    const PayAnswer paid = Buy("gems");
    ASSERT_EQ(paid.Result, Code::IAS_SUCCESS) << paid.Message;
    const std::string first = Base::Json::Parse(paid.Data.AsText())["order_id"].AsText();
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(first) == 1; }, 120));
    Settle();
    EXPECT_EQ(TestChannel::Instance().Verified(), std::vector<std::string>{"2000 OK"});
    EXPECT_EQ(TestChannel::Instance().Consumed, 1);
    EXPECT_EQ(CacheOnDisk(), PaymentRecords{});

    // The verified order was never marked finished, so the next purchase cancels it first.
    ASSERT_EQ(Buy("gold").Result, Code::IAS_SUCCESS);
    const Base::ValueList orders = Pay().Orders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]["state"], "cancelled");
    EXPECT_EQ(PayOrders::GetOrderDict().At(first)[SDKPayV3::ORDER_CANCEL], "1");
    EXPECT_EQ(PayOrders::LastOpenOrder(), orders[1]["order_id"].AsText());
}

TEST_F(Purchase, TenBusyRepliesGiveTenRequestsAndThenTimeOut) {
    Connect();
    Pay().FailVerifications("5004", 10);
    ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
    ASSERT_TRUE(StepUntil([&] { return !TestChannel::Instance().Verified().empty(); }, 120));
    EXPECT_THAT(TestChannel::Instance().Verified(),
                ::testing::ElementsAre(::testing::StartsWith("2008 Retry count maxed")));
    EXPECT_EQ(Verifications(), 10u);
    EXPECT_EQ(CacheOnDisk()->size(), 1u);
    EXPECT_EQ(TestChannel::Instance().Consumed, 0);
}

TEST_F(Purchase, EveryRefusalBeforeTheStoreAnswersOnce) {
    Connect();
    EXPECT_EQ(AskPay([](auto done) { SDKPayV3::BuyItem(nullptr, done, "", ""); }).Result,
              Code::IAS_ERROR_MISSING_PARAMETER);
    auto unknown = std::make_shared<BuyItemInfo>(BuyItemInfo{.Provider = "nostore"});
    EXPECT_EQ(AskPay([&](auto done) { SDKPayV3::BuyItem(unknown, done, "", ""); }).Result,
              Code::PAY_CP_CHANNEL_NOT_EXIST);
    EXPECT_EQ(AskPay([](auto done) { SDKPayV3::Init("q9", "nostore", "", done); }).Result,
              Code::PAY_CP_CHANNEL_NOT_EXIST);

    GlobalUtil::sCharacterJwtToken.clear();
    const PayAnswer refused = Buy("gems");
    EXPECT_EQ(refused.Result, Code::IAS_ERROR_CREATE_ORDER_FAILURE);
    EXPECT_THAT(refused.Message, ::testing::HasSubstr("sCharacterJwtToken is null"));
}

TEST_F(Purchase, APaymentRecordedWhileTheServiceIsDownIsVerifiedAfterARestart) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        ASSERT_EQ(InitChannel().Result, Code::IAS_SUCCESS);
        if (parts.at(0) == "killed") {
            ASSERT_EQ(Buy("gems").Result, Code::IAS_SUCCESS);
            ASSERT_TRUE(StepUntil([&] { return !TestChannel::Instance().Verified().empty(); }, 120));
            ASSERT_EQ(CacheOnDisk()->size(), 1u);
            std::raise(SIGKILL);
        }
        // The cache is sent at once, and again by each heartbeat, until the service takes it.
        ASSERT_TRUE(StepUntil([&] { return CacheOnDisk() == PaymentRecords{}; }, 120));
        return;
    }
    Server().Inject(VerifyPath, {.Status = 503}, 20);
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    ASSERT_EQ(Testing::RunInNewProcess("killed " + services), 128 + SIGKILL);
    const Base::ValueList orders = Pay().Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(Verifications(), 10u);
    EXPECT_EQ(Pay().Honoured(orders[0]["order_id"].AsText()), 0);

    EXPECT_EQ(Testing::RunInNewProcess("restarted " + services), 0);
    EXPECT_EQ(Verifications(), 21u);
    EXPECT_EQ(Pay().Honoured(orders[0]["order_id"].AsText()), 1);
}
