/*
 * Checks which modules the hub initialises for a given device and region, and how SDKHandler
 * treats calls before and after it has a context. The provider's flags are set before the hub
 * starts, because the choice of modules follows from them. The results are read from the log and
 * from the calls that the simulated ad networks recorded.
 */
#include "integrations/hub/SDKHandler.h"

#include "host/simulated/vendors/Ads.h"
#include "platform/engine/Application.h"
#include "support/integrations/HubTest.h"

namespace KVN {
namespace {

using testing::ElementsAre;

class SdkHub : public Testing::HubTest {
protected:
    static std::vector<std::string> InitialisedModules() {
        // The module's name is what follows this prefix. Log order is kept, so the tests also fix
        // the order of initialisation.
        const std::string prefix = "[SDKManager] Initialize SDK: ";
        std::vector<std::string> names;
        for (const std::string& line : Messages(Engine::LogType::Log)) {
            if (line.starts_with(prefix)) {
                names.push_back(line.substr(prefix.size()));
            }
        }
        return names;
    }
};

TEST_F(SdkHub, AChromebookGetsTheShareModules) {
    Provider()->IsX86 = Provider()->IsChromeOS = true;
    StartHub();
    EXPECT_THAT(InitialisedModules(),
                ElementsAre("SDKStatistics", "WhatsAppShare", "FacebookShare", "FirebaseCrashlytics"));
}

TEST_F(SdkHub, AMainlandEmulatorGetsItsAnalyticsAndNoSharing) {
    Provider()->IsX86 = Provider()->IsDomestic = true;
    StartHub();
    EXPECT_THAT(InitialisedModules(), ElementsAre("SDKStatistics", "FirebaseCrashlytics", "SolarEngineAnalytics"));
}

TEST_F(SdkHub, CallsAreDroppedUntilAContextIsAccepted) {
    // Implements the base interface alone, so it is a valid context but not the richer kind that
    // Init needs.
    struct Bare final : ISDKContext {
        bool Debug() const override { return false; }
    };
    EXPECT_THROW(SDKHandler::Init(nullptr), Base::ArgumentNullException);
    EXPECT_THROW(SDKHandler::Init(std::make_shared<Bare>()), Base::InvalidCastException);
    EXPECT_FALSE(SDKHandler::Statistics());

    SDKHandler::FirebaseCrashlyticsLog("line");
    SDKHandler::FirebaseCrashlyticsLogException(std::runtime_error("oops"));
    SDKHandler::SetFirebaseCrashlyticsCustomKey("key", "value");
    SDKHandler::InitMaxAds();
    // One warning for each of the four calls above.
    EXPECT_THAT(Messages(Engine::LogType::Warning), testing::Contains(testing::HasSubstr("is dropped")).Times(4));

    int outcome = 0;
    SDKHandler::ShowMaxAds([&](int code) { outcome = code; });
    // The callback is answered within the call, with no step needed, so a caller without a context
    // is not left waiting.
    EXPECT_EQ(outcome, -1);
    EXPECT_FALSE(SDKHandler::IsMaxAdsReady());
}

TEST_F(SdkHub, TheAdsModuleIsMadeOnceForTheCurrentPlayer) {
    StartHub();
    SDKHandler::SetContext(Provider());
    SDKHandler::InitMaxAds();
    SDKHandler::InitMaxAds();
    // The second InitMaxAds finds the module already made and sets no user id again.
    EXPECT_THAT(Messages(Engine::LogType::Log), testing::Contains("Set Ads SDK user id: 77").Times(1));
}

TEST_F(SdkHub, TheMainlandShowsItsOwnNetworksAdsExceptInTheSkippedBuild) {
    const Engine::ApplicationConfig config = Engine::Application::Config();
    auto skipped = config;
    // Identifier and version together mark the build for which ads are skipped.
    skipped.Identifier = "com.lumorax.zeb.huawei";
    skipped.Version = "0.83.0";
    Engine::Application::Configure(skipped);
    Provider()->IsDomestic = true;
    StartHub();
    SDKHandler::SetContext(Provider());
    SDKHandler::InitMaxAds();
    EXPECT_TRUE(Logged("Skipping max ads initialization for huawei (0.83.0)"));

    // The skip does not use up the initialisation: with the usual configuration back, the same
    // call makes the module.
    Engine::Application::Configure(config);
    SDKHandler::InitMaxAds();
    SDKHandler::SetMaxAdsUnitID("overseas");
    Step(4);
    std::vector<int> outcomes;
    SDKHandler::ShowMaxAds([&](int code) { outcomes.push_back(code); });
    Step(4);
    EXPECT_THAT(outcomes, ElementsAre(0));
    // The player's id, 77, reached the mainland network, while the other one was not called at
    // all, even after a unit id was set for it.
    EXPECT_THAT(Simulated::Pangle::Instance()->Calls(), testing::Contains(testing::EndsWith(" 77")));
    EXPECT_THAT(Simulated::AppLovinMax::Instance()->Calls(), testing::IsEmpty());
}

} // namespace
} // namespace KVN
