#include "sdk/pay/hms/HmsPay.h"
#include "PayTestSupport.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/HuaweiPurchases.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>

using namespace NYX;
using Code = SDKPayV3ErrorCode;
using Event = SDKEventBus::V3EventType;

namespace {

using Heard = Testing::PayHeard;
using Testing::AskAll;
using Testing::QuietStores;

class Hms : public Testing::SdkServicesTest {
protected:
    Hms() {
        StartPump();
        Simulated::RecordCalls();
        HmsPay::BootstrapInit();
        HmsPay::BootstrapInit();
        Simulated::SetHuaweiProducts(R"([{"productId":"gems","price":"4,99 €"},{"productId":"gold","price":"1"}])");
    }

    DevServer::PayService& Pay() { return m_Pay; }

    void Connect() { Testing::ConnectToPay(AppInfo(), Server().Url(), Gateway().IssueCharacterToken("42")); }

    static SDKPayV3Proxy& Channel() { return *SDKPayV3Proxy::P(SDKPayV3Proxy::Provider::HMS); }

    static std::optional<PaymentRecords> Cache() {
        PayFiles::Flush();
        const std::string path = HmsPay::HmsCompletePaymentPath();
        return Base::File::Exists(path) ? PayFiles::DecodeRecords(Base::File::ReadBytes(path)) : std::nullopt;
    }

    static BuyItemInfoPtr Item(const std::string& product) {
        return std::make_shared<BuyItemInfo>(BuyItemInfo{.ClientID = "q9:1.2.3",
                                                         .AccountID = "42",
                                                         .ServerID = "1",
                                                         .Provider = "huaweihms",
                                                         .ProductID = product,
                                                         .Quantity = "1",
                                                         .CPProduct = "cp." + product,
                                                         .CharacterID = "1001"});
    }

private:
    DevServer::PayService m_Pay{Server(), Gateway()};
};

TEST_F(Hms, InitialisesPricesAndMapsEveryAnswerOnce) {
    EXPECT_EQ(AskAll([](auto done) { Channel().Init(done, {}); }),
              (std::vector<Heard>{{Code::IAS_SUCCESS, "", Base::Value("")}}));
    Simulated::SetHuaweiInitResult(7, "no account");
    EXPECT_EQ(AskAll([](auto done) { Channel().Init(done, {}); }),
              (std::vector<Heard>{{Code::IAS_ERROR_UNKNOWN_ERROR, "no account", Base::Value("")}}));
    const auto init = Simulated::Calls(Simulated::HuaweiPurchasesClass, "initialize");
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[0].Argument<std::string>(1), "pay");

    const std::string priced = PlainJSON::Serialize(
        Base::Json::Parse(R"([{"product_id":"gems","formatted_price":"4,99 €","price_country":""}])"));
    EXPECT_EQ(AskAll([](auto done) { Channel().ProductList(std::vector<std::string>{"gems", "none"}, done, {}); }),
              (std::vector<Heard>{{Code::IAS_SUCCESS, "", Base::Value(priced)}}));
    // A failed query answers with what came, and without a list with none.
    Simulated::SetHuaweiProductListResult(3, "area", true);
    EXPECT_EQ(AskAll([](auto done) { Channel().ProductList(std::vector<std::string>{"gems"}, done, {}); }),
              (std::vector<Heard>{{Code::IAS_ERROR_UNKNOWN_ERROR, "area", Base::Value(priced)}}));
    Simulated::SetHuaweiProductListResult(3, "area", false);
    EXPECT_EQ(AskAll([](auto done) { Channel().ProductList(std::vector<std::string>{"gems"}, done, {}); }),
              (std::vector<Heard>{{Code::IAS_ERROR_UNKNOWN_ERROR, "area", Base::Value("[]")}}));

    // A Java side that throws answers at once.
    Simulated::ScriptFailure(Simulated::HuaweiPurchasesClass, "buyItem", "store gone");
    const std::vector<Heard> refused = AskAll([](auto done) { Channel().Buy(Item("gems"), "o-1", done, {}); });
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Result, Code::IAS_ERROR_UNKNOWN_ERROR);
    EXPECT_THAT(refused[0].Message, ::testing::HasSubstr("store gone"));
    EXPECT_EQ(AskAll([](auto done) { Channel().Buy(nullptr, "o-1", done, {}); }).at(0).Result,
              Code::IAS_ERROR_MISSING_PARAMETER);

    // Foreground queries run only after Init, and not after a purchase result in the same foreground period.
    Simulated::Unscript(Simulated::HuaweiPurchasesClass, "buyItem");
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    AskAll([](auto done) { Channel().Buy(Item("gold"), "o-2", done, {}); });
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterBackground);
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    QuietStores();
    EXPECT_EQ(Simulated::Calls(Simulated::HuaweiPurchasesClass, "queryPurchaseData").size(), 2u);
}

TEST_F(Hms, APurchaseThatTheStoreReportsAgainIsAnsweredOnce) {
    ASSERT_EQ(AskAll([](auto done) { Channel().Init(done, {}); }).size(), 1u);
    auto heard = std::make_shared<int>(0);
    Channel().Buy(Item("gems"), "o-1", [heard](Code, const std::string&, const Base::Value&) { ++*heard; }, {});
    ASSERT_TRUE(StepUntil([&] { return *heard > 0; }, 60));
    // The next foreground's query reports the purchase, which nobody consumed, to nobody waiting.
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterBackground);
    V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    QuietStores();
    EXPECT_EQ(Simulated::Calls(Simulated::HuaweiPurchasesClass, "queryPurchaseData").size(), 1u);
    EXPECT_EQ(*heard, 1);
}

TEST_F(Hms, AFailedPurchaseCancelsItsOrderAndTheCacheIsVerifiedAtInit) {
    Pay().SetProducts({Base::ValueMap{{"cp_product", "cp.gems"}, {"price", "4.99"}}});
    Connect();
    AskAll([](auto done) { SDKPayV3::Init("q9:1.2.3", "huaweihms", "1001", done); });
    const auto buy = [] {
        AdvanceClock(1);
        return AskAll([](auto done) { SDKPayV3::BuyItem(Item("gems"), done, "", ""); });
    };
    const std::vector<Heard> paid = buy();
    ASSERT_EQ(paid.size(), 1u);
    ASSERT_EQ(paid[0].Result, Code::IAS_SUCCESS) << paid[0].Message;
    const Base::Value result = Base::Json::Parse(paid[0].Data.AsText());
    const std::string order = result["order_id"].AsText();
    EXPECT_EQ(Simulated::Calls(Simulated::HuaweiPurchasesClass, "buyItem").at(0).Argument<std::string>(0), "gems");

    struct Case {
        int JavaCode;
        Code Expected;
    };
    for (const Case& c : {Case{2, Code::IAS_ERROR_PAYMENT_IS_CANCEL}, Case{9, Code::IAS_ERROR_UNKNOWN_ERROR}}) {
        Simulated::SetHuaweiBuyResult(c.JavaCode, "declined");
        const std::vector<Heard> failed = buy();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].Result, c.Expected);
        EXPECT_EQ(failed[0].Message, "declined");
        const std::string failedOrder = Base::Json::Parse(failed[0].Data.AsText())["order_id"].AsText();
        ASSERT_FALSE(failedOrder.empty());
        EXPECT_TRUE(StepUntil(
            [&] {
                const auto cancels = Server().Requests("/pay2/cancel/clientorder");
                return !cancels.empty() && cancels.back().Field("order_id") == failedOrder;
            },
            30));
    }

    // The paid purchase, once in the Huawei cache, is verified at the next Init, dropped and consumed.
    SDKPayV3::SaveCompletePayment(HmsPay::HmsCompletePaymentPath(), *CommonUtil::DictObj2Str(&result.AsMap()));
    ASSERT_THAT(Simulated::HuaweiPurchases(), ::testing::HasSubstr(order));
    AskAll([](auto done) { Channel().Init(done, {}); });
    ASSERT_TRUE(StepUntil([&] { return Pay().Honoured(order) == 1 && Cache() == PaymentRecords{}; }, 60));
    QuietStores();
    EXPECT_EQ(Simulated::HuaweiPurchases(), "[]");
    const std::string payload = Server().Requests("/pay2/order/honour/ext").at(0).Field("payload");
    EXPECT_EQ(Base::AsText(Base::FromBase64(payload)),
              "client_order_id=" + order +
                  "&for_user=42&server_id=&product_id=gems&iap_data=" + result["iap_data"].AsText() + "&signature=");
}

TEST_F(Hms, ThePayloadFormEncodesTheSignatureAndOnlyTextOrdersAreConsumedOrDropped) {
    BuyItemInfo info;
    info.AccountID = "42";
    const std::string order = R"({"order_id":"o-1","product_id":"gems","iap_data":"{\"a\":1}","signature":"a+/= b"})";
    EXPECT_EQ(Base::AsText(Base::FromBase64(Channel().CreatePayload(info, order))),
              R"(client_order_id=o-1&for_user=42&server_id=&product_id=gems&iap_data={"a":1}&signature=a%2b%2f%3d+b)");
    EXPECT_EQ(Channel().CreatePayload(info, "  "), "");
    EXPECT_EQ(Channel().GetCurrentProvider(), "huaweihms");

    const std::string path = HmsPay::HmsCompletePaymentPath();
    SDKPayV3::SaveCompletePayment(path, {{"order_id", "o-1"}, {"iap_data", "{}"}});
    Channel().VerifySuccess("gems", "o-1", Base::Value(Base::ValueMap{{"order_id", "o-1"}}));
    Channel().VerifySuccess("gems", "o-1", Base::Value("[1]"));
    Channel().ConsumeProduct("gems", "o-1", Base::Value(R"({"iap_data":"x"})"));
    Channel().ConsumeProduct("gems", "o-1", Base::Value(Base::ValueMap{{"iap_data", "{}"}}));
    ASSERT_TRUE(Cache());
    EXPECT_EQ(Cache()->size(), 1u);
    EXPECT_TRUE(Simulated::Calls(Simulated::HuaweiPurchasesClass, "consumePurchase").empty());

    Channel().VerifySuccess("gems", "o-1", Base::Value(R"({"order_id":"o-1"})"));
    Channel().ConsumeProduct("gems", "o-1", Base::Value(R"({"iap_data":"{}"})"));
    EXPECT_EQ(Cache(), PaymentRecords{});
    const auto consumed = Simulated::Calls(Simulated::HuaweiPurchasesClass, "consumePurchase");
    ASSERT_EQ(consumed.size(), 1u);
    EXPECT_EQ(consumed[0].Argument<std::string>(0), "{}");
}

} // namespace
