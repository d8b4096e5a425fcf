// The sample's shop, built on the public pay API, selling through the device's store to the local pay service.
#include "PayTestSupport.h"
#include "Shop.h"

#include "base/text/Strings.h"
#include "devserver/services/pay/PayService.h"
#include "host/simulated/studio/PlayBilling.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/google/SDKPayGplayProxy.h"
#include "support/main/Process.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>

#include <csignal>

namespace {

using Product = Sample::Shop::Product;
using testing::ElementsAre;

constexpr const char* StoreProducts =
    R"([{"productId":"gems","type":"inapp","oneTimePurchaseOfferDetails":{"formattedPrice":"4,99 €",)"
    R"("priceAmountMicros":4990000,"priceCurrencyCode":"EUR"}},)"
    R"({"productId":"crown","type":"inapp","oneTimePurchaseOfferDetails":{"formattedPrice":"19,99 €",)"
    R"("priceAmountMicros":19990000,"priceCurrencyCode":"EUR"}}])";

class SampleShop : public Testing::SdkServicesTest {
protected:
    SampleShop() {
        Simulated::SetPlayBillingProducts(StoreProducts);
        NYX::SDKPayGplayProxy::BootstrapInit();
        m_Pay.SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}},
                           Base::ValueMap{{"cp_product", "crown"}, {"price", "19.99"}}});
    }

    /// The game's login, as far as the shop needs it, against the services at `url`.
    void Connect(const std::string& url, const std::string& token) {
        Testing::ConnectToPay(AppInfo(), url, token);
        NYX::V3SDKManager::Instance().AuthResultInfo().account_id_str = "42";
    }

    /// Opens the shop, as its window does on its first showing, and steps until the list has come.
    void OpenShop() {
        m_Shop.Open();
        ASSERT_TRUE(StepUntil([&] { return m_Shop.State() != "opening"; }, 120)) << "The shop never opened.";
        ASSERT_EQ(m_Shop.State(), "ready") << m_Shop.Reason();
    }
    /// Steps, following the shop as its window does each frame, until `done`.
    bool Follow(const std::function<bool()>& done, double limit = 120) {
        return StepUntil(
            [&] {
                m_Shop.Update();
                return done();
            },
            limit);
    }

    DevServer::PayService m_Pay{Server(), Gateway()};
    Sample::Shop m_Shop;
};

TEST_F(SampleShop, APurchaseIsPaidAtTheStoreVerifiedByThePayServiceGrantedOnceAndConsumed) {
    EnableLogs();
    Connect(Server().Url(), Gateway().IssueCharacterToken("42"));
    EXPECT_FALSE(m_Shop.Buy("gems")) << "Nothing is sold before the list has come.";
    OpenShop();
    // The pay service's list, in the player's currency as the store prices it.
    EXPECT_THAT(m_Shop.Products(), ElementsAre(Product{"gems", "4,99 €"}, Product{"crown", "19,99 €"}));

    AdvanceClock(1);
    ASSERT_TRUE(m_Shop.Buy("gems"));
    EXPECT_EQ(m_Shop.State(), "buying");
    EXPECT_FALSE(m_Shop.Buy("crown")) << "One purchase at a time.";
    ASSERT_TRUE(Follow([&] { return m_Shop.State() != "buying"; }));
    ASSERT_EQ(m_Shop.State(), "paid") << m_Shop.Reason();
    const std::string order = m_Shop.Order();
    ASSERT_FALSE(order.empty());
    ASSERT_TRUE(Follow([&] { return m_Shop.State() == "verified"; }));
    EXPECT_THAT(m_Shop.Verified(), ElementsAre(order));
    EXPECT_TRUE(m_Shop.Waiting().empty());
    EXPECT_EQ(m_Pay.Honoured(order), 1);
    EXPECT_EQ(m_Pay.Repeated(order), 0);
    // The channel consumed it at the store, so the product can be bought again.
    Testing::QuietStores();
    EXPECT_EQ(Simulated::PlayBillingPurchases(), "[]");
    EXPECT_TRUE(Logged("[Sample] Shop: order " + order + " verified"));

    // A closed dialog and a failing store end the purchase with nothing paid.
    for (const auto& [code, state] : std::vector<std::pair<int, std::string>>{{1, "cancelled"}, {6, "failed"}}) {
        Simulated::SetPlayBillingLaunchResult(code, "no purchase");
        AdvanceClock(1);
        ASSERT_TRUE(m_Shop.Buy("crown"));
        ASSERT_TRUE(Follow([&] { return m_Shop.State() != "buying"; }));
        EXPECT_EQ(m_Shop.State(), state) << m_Shop.Reason();
    }
    EXPECT_THAT(m_Shop.Reason(), testing::HasSubstr("no purchase"));
    EXPECT_THAT(m_Shop.Verified(), ElementsAre(order));
}

// The store took the money and the process died before the game heard of it: the next run's shop finds the purchase
// among the store's, and the pay service grants it once.
TEST_F(SampleShop, APurchaseTheGameNeverHeardOfIsGrantedOnceAfterARestart) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Connect(parts.at(1), parts.at(2));
        OpenShop();
        if (parts.at(0) == "charged") {
            Simulated::SetPlayBillingSilent(true);
            AdvanceClock(1);
            ASSERT_TRUE(m_Shop.Buy("gems"));
            ASSERT_TRUE(StepUntil([] { return Simulated::PlayBillingPurchases() != "[]"; }, 120));
            std::raise(SIGKILL);
        }
        ASSERT_TRUE(Follow([&] { return !m_Shop.Verified().empty(); }));
        EXPECT_THAT(m_Shop.Verified(), ElementsAre(parts.at(3)));
        EXPECT_EQ(m_Shop.State(), "ready") << "The restarted shop bought nothing itself.";
        Testing::QuietStores();
        EXPECT_EQ(Simulated::PlayBillingPurchases(), "[]");
        return;
    }
    const std::string services = Server().Url() + " " + Gateway().IssueCharacterToken("42");
    ASSERT_EQ(Testing::RunInNewProcess("charged " + services), 128 + SIGKILL);
    ASSERT_EQ(m_Pay.Orders().size(), 1u);
    const std::string order = m_Pay.Orders()[0]["order_id"].AsText();
    EXPECT_EQ(m_Pay.Honoured(order), 0);

    EXPECT_EQ(Testing::RunInNewProcess("restarted " + services + " " + order), 0);
    EXPECT_EQ(m_Pay.Honoured(order), 1);
}

} // namespace
