// The sample's shop window, from its own layout and code, following what the pay API answers.
#include "SampleWindowTest.h"
#include "Shop.h"
#include "ShopWindow.h"
#include "config/localization/LocalizationMgr.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/pay/SDKPayV3.h"

namespace {

using Code = NYX::SDKPayV3ErrorCode;

class SampleShop : public Testing::SampleWindowTest {
protected:
    SampleShop() : SampleWindowTest("Shop.prefab") {
        auto data = std::make_shared<Sample::ShopData>();
        data->Shop = m_Shop;
        m_Window = ShowWindow<Sample::ShopWindow>(data);
    }
    static void Cache(const std::string& order) {
        EXPECT_TRUE(NYX::SDKPayV3::SaveCompletePayment(NYX::GlobalUtil::sGplayCompletePaymentPath(),
                                                       {{"order_id", order}, {"product_id", "gems"}}));
    }
    static void Uncache(const std::string& order) {
        NYX::SDKPayV3::DeleteCompletePayment(NYX::GlobalUtil::sGplayCompletePaymentPath(), {{"order_id", order}});
    }

    std::shared_ptr<Sample::Shop> m_Shop = std::make_shared<Sample::Shop>();
    std::shared_ptr<Sample::ShopWindow> m_Window;
};

TEST_F(SampleShop, TheWindowListsTheProductsAndFollowsAPurchaseAndTheOrdersThatWait) {
    // Without the store's channel the shop cannot open, and says why.
    EXPECT_EQ(m_Shop->State(), "unavailable");
    EXPECT_EQ(Shown("Board/Progress/Status").rfind("商店不可用：", 0), 0u);

    m_Shop->OnListed(Code::IAS_SUCCESS, "",
                     Base::ValueList{Base::ValueMap{{"cp_product", "gems"}, {"formatted_price", "4,99 €"}},
                                     Base::ValueMap{{"cp_product", "crown"}, {"formatted_price", "19,99 €"}}});
    // An order paid in an earlier run, still waiting for the pay service.
    Cache("ord50007");
    Step(2);
    EXPECT_EQ(Shown("Board/Products/1/Price"), "19,99 €");
    EXPECT_TRUE(Visible("Board/Products/1"));
    EXPECT_FALSE(Visible("Board/Products/2"));
    EXPECT_FALSE(m_Window->BuyRow(2)) << "An empty row sells nothing.";
    EXPECT_EQ(Shown("Board/Progress/Status"), "选择要购买的商品");
    EXPECT_EQ(Shown("Board/Progress/Orders"), "等待支付服务：ord50007");

    m_Shop->OnBought(Code::IAS_SUCCESS, "", Base::Value(R"([{"order_id":"ord50008","product_id":"gems"}])"));
    Cache("ord50008");
    Step(2);
    SavePicture("sample-shop");
    EXPECT_EQ(Shown("Board/Progress/Status"), "已付款，支付服务正在验证订单 ord50008…");
    EXPECT_EQ(Shown("Board/Progress/Orders"), "等待支付服务：ord50007, ord50008");

    // Each order that leaves the cache has been accepted by the pay service.
    Uncache("ord50008");
    Step(2);
    EXPECT_EQ(Shown("Board/Progress/Status"), "订单 ord50008 已验证并发放");
    EXPECT_EQ(Shown("Board/Progress/Orders"), "等待支付服务：ord50007\n已验证：ord50008");
    Uncache("ord50007");
    Step(2);
    EXPECT_EQ(Shown("Board/Progress/Orders"), "已验证：ord50008, ord50007");

    KVN::Localization::LocalizationMgr::SetCurrentLanguage("ar");
    m_Window->Refresh();
    Step(2);
    SavePicture("sample-shop-ar");
}

} // namespace
