#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "platform/engine/Application.h"
#include "sdk/pay/NyxProductList.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "support/sdk/SdkTest.h"

using namespace NYX;
using Code = SDKPayV3ErrorCode;

namespace {

class PayRecords : public Testing::SdkTest {};

std::string CachePath() {
    return Engine::Application::PersistentDataPath() + "/NYX_TEST_CACHE";
}

PaymentRecord Record(const std::string& orderId) {
    return {{"order_id", orderId}, {"product_id", "gems"}, {"purchase_token", "tok-" + orderId}};
}

} // namespace

TEST_F(PayRecords, StoredOrdersKeepTheirSpellingAndTheTokenStaysOutOfTheText) {
    BuyItemInfo info{.ClientID = "q9:1", .Provider = "gplay", .PayToken = "secret-token", .Price = "1.99"};
    const TextMap stored = BuyItemInfo::DictFromBuyItemInfo(&info);
    ASSERT_EQ(stored.size(), 14u);
    EXPECT_EQ(stored.At("price"), "1.99");
    EXPECT_EQ(BuyItemInfo::DictFromBuyItemInfo(nullptr).At("ClientID"), "");

    const Base::ValueMap asValues = *CommonUtil::DictStr2Obj(&stored);
    const BuyItemInfoPtr back = BuyItemInfo::DictToBuyItemInfo(&asValues);
    EXPECT_EQ(back->PayToken, "secret-token");
    EXPECT_EQ(back->Price, "");
    EXPECT_THROW((void)BuyItemInfo::DictToBuyItemInfo(stored), Base::KeyNotFoundException);

    EXPECT_THAT(info.ToString(), ::testing::Not(::testing::HasSubstr("secret-token")));
    const PayConfig config{.AliPayPrivateKey = "private", .PaypalClientId = "client"};
    EXPECT_THAT(config.ToString(), ::testing::Not(::testing::HasSubstr("private")));
    EXPECT_EQ(CodeName(Code::IAS_ERROR_NO_ERROR), "IAS_SUCCESS");
    EXPECT_EQ(CodeName(Code::PAY_CP_CHANNEL_NOT_EXIST), "PAY_CP_CHANNEL_NOT_EXIST");
}

TEST_F(PayRecords, ARegisteredProviderCannotBeTakenTwice) {
    SDKPayV3Proxy::Register(std::make_shared<SDKPayV3Proxy>("records-test"));
    EXPECT_THROW(SDKPayV3Proxy::Register(std::make_shared<SDKPayV3Proxy>("records-test")), Base::ArgumentException);
    EXPECT_NE(SDKPayV3Proxy::P("records-test"), nullptr);
    EXPECT_EQ(SDKPayV3Proxy::P(""), nullptr);
}

TEST_F(PayRecords, ProductListsReadEveryShapeOfReplyWithoutThrowing) {
    struct Case {
        std::optional<std::string> Reply;
        Code Expected;
        std::string Message;
        bool InApp;
        size_t Count;
    };
    const std::vector<Case> cases{
        {std::nullopt, Code::IAS_ERROR_UNKNOWN_ERROR, "Nyx product list is null", false, 0},
        {"{}", Code::IAS_ERROR_JSON_ERROR, "json error!", false, 0},
        {"[1]", Code::IAS_ERROR_JSON_ERROR, "json error!", false, 0},
        {R"({"buy_list": []})", Code::IAS_SUCCESS, "success", true, 0},
        {R"({"buy_list": [], "subscription_buy_list": []})", Code::IAS_ERROR_JSON_ERROR, "is empty!", true, 0},
        {R"({"buy_list": null})", Code::IAS_ERROR_JSON_ERROR, "json error!", false, 0},
        {R"({"buy_list": [{"cp_product": "a", "price": "1"}, {"cp_product": "a", "price": "2"}, {"cp_product": ""},
            {"cp_product": 5}]})",
         Code::IAS_SUCCESS, "success", true, 1},
        {R"({"buy_list": [{"cp_product": "a"}, 7, {"cp_product": "b"}]})", Code::IAS_ERROR_JSON_ERROR, "Exception",
         true, 1},
        {R"({"buy_list": [{"cp_product": "a"}, {"name": "x"}]})", Code::IAS_ERROR_JSON_ERROR, "Exception", true, 1},
    };
    for (const Case& c : cases) {
        const NyxProductList::Result result = NyxProductList::Parse(c.Reply);
        EXPECT_EQ(result.Code, c.Expected) << c.Reply.value_or("null");
        EXPECT_THAT(result.Message, ::testing::HasSubstr(c.Message)) << c.Reply.value_or("null");
        ASSERT_EQ(result.Data != nullptr, c.Reply.has_value());
        if (result.Data) {
            EXPECT_EQ(result.Data->InAppProductList.has_value(), c.InApp) << *c.Reply;
            EXPECT_EQ(result.Data->InAppProductList ? result.Data->InAppProductList->size() : 0, c.Count) << *c.Reply;
        }
    }
    // A plain reply is read straight into its records; one escape sends the whole reply the general way. Both agree.
    const std::string plain =
        R"({"buy_list": [{"cp_product": "a", "name": "Gems", "n": -12, "on": true, "off": null, "p": "4,99 €"}],)"
        R"( "subscription_buy_list": [], "ttl": 5})";
    std::string escaped = plain;
    escaped.replace(escaped.find("Gems"), 4, R"(Gems)");
    const NyxProductList::Result fast = NyxProductList::Parse(plain);
    const NyxProductList::Result general = NyxProductList::Parse(escaped);
    ASSERT_EQ(fast.Code, Code::IAS_SUCCESS);
    ASSERT_EQ(general.Code, Code::IAS_SUCCESS);
    EXPECT_EQ(*fast.Data->FindProduct("a"), *general.Data->FindProduct("a"));
    EXPECT_EQ(fast.Data->SubscriptionProductList->size(), 0u);
    EXPECT_EQ((*fast.Data->FindProduct("a"))["n"], -12);

    const auto both = NyxProductList::Parse(
        R"({"buy_list": [{"cp_product": "a", "price": "2"}], "subscription_buy_list": [{"cp_product": "a"}]})");
    EXPECT_EQ((*both.Data->FindProduct("a"))["price"], "2");
    EXPECT_EQ(both.Data->FindProduct("b"), nullptr);
}

TEST_F(PayRecords, ACacheKeepsOneRecordPerOrderAndReachesTheDiskWhole) {
    EXPECT_FALSE(SDKPayV3::DeserializeObject(CachePath()));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o1")));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o2")));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o1")));
    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o9"}});
    EXPECT_EQ(SDKPayV3::DeserializeObject(CachePath())->size(), 2u);

    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o1"}});
    SDKPayV3::DeleteCompletePayment(CachePath(), {{"product_id", "gems"}});
    PayFiles::Flush();
    const auto onDisk = PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, PaymentRecords{Record("o2")});

    SDKPayV3::DeleteCompletePayment(CachePath(), {{"order_id", "o2"}});
    PayFiles::Flush();
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath())), PaymentRecords{});
}

TEST_F(PayRecords, ADamagedCacheReadsAsNoneAndTheNextWriteReplacesIt) {
    EnableLogs();
    Base::File::WriteAtomic(CachePath(), std::string_view("NYX1\x00\x06garbage", 13));
    EXPECT_FALSE(SDKPayV3::DeserializeObject(CachePath()));
    EXPECT_TRUE(Logged(":DeserializeObject error"));
    EXPECT_TRUE(SDKPayV3::SaveCompletePayment(CachePath(), Record("o3")));
    PayFiles::Flush();
    EXPECT_EQ(PayFiles::DecodeRecords(Base::File::ReadBytes(CachePath())), PaymentRecords{Record("o3")});
    EXPECT_EQ(PayFiles::DecodeRecords(Base::AsBytes(std::string_view("NYX1\x05other\x06\0\0\0\0", 14))), std::nullopt);
}
