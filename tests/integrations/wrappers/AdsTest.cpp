/*
 * Runs the two rewarded-ad wrappers against simulated vendors and checks which codes reach the
 * caller's callback. Each test scripts a vendor, starts a wrapper through the fixture, shows an ad
 * and steps the engine until the answer is in. The simulated vendors are singletons, so test and
 * wrapper meet in their state: the test sets outcomes there and reads back the recorded calls.
 */
#include "host/simulated/vendors/Ads.h"
#include "host/simulated/android/FrameworkUtility.h"
#include "host/simulated/vendors/Analytics.h"
#include "host/simulated/vendors/SoundEngine.h"
#include "integrations/audio/SDKWwiseMgr.h"
#include "integrations/wrappers/MaxAds.h"
#include "integrations/wrappers/PangleAds.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "support/integrations/FrameworkTest.h"

namespace {

using Simulated::AdOutcome;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using Answers = std::vector<int>;

class RewardedAds : public Testing::FrameworkTest {
protected:
    template <class Ads>
    std::shared_ptr<Ads> Start() {
        Simulated::SetMetaData("maxAdsUnitID", "unit");
        const auto ads = std::make_shared<Ads>();
        ads->Initialize();
        Step(4);
        return ads;
    }

    Answers Show(SDK::IAds& ads) {
        m_Answers.clear();
        // The answers go into a list, so that silence and a double answer both show. The list is
        // cleared only by the next Show, so a reward raised later still lands in it.
        ads.ShowRewardedAd([this](int code) { m_Answers.push_back(code); });
        Step(4);
        return m_Answers;
    }

    static std::optional<float> MusicParameter() {
        return Simulated::SoundEngine::Instance()->Parameter("music_volume");
    }

    Simulated::AppLovinMax& m_Max = *Simulated::AppLovinMax::Instance();
    Simulated::Pangle& m_Pangle = *Simulated::Pangle::Instance();
    Answers m_Answers;
};

TEST_F(RewardedAds, MaxTellsTheTrueOutcomeAndLoadsTheNextAd) {
    m_Max.Creative.reset();
    const auto ads = Start<SDK::MaxAds>();
    for (const auto& [outcome, answers] :
         {std::pair{AdOutcome::Watched, Answers{0}}, {AdOutcome::Failed, {-1}}, {AdOutcome::Skipped, {}}}) {
        m_Max.Outcome = outcome;
        EXPECT_EQ(Show(*ads), answers);
        EXPECT_FALSE(ads->Playing());
        EXPECT_TRUE(ads->IsRewardedAdReady());
    }
    // The loop ended with Skipped, which left its caller unanswered. The first reward gives that
    // caller 0, and the second finds nobody waiting.
    m_Max.RewardReceived.Raise({});
    m_Max.RewardReceived.Raise({});
    EXPECT_THAT(m_Answers, ElementsAre(0)) << "A late reward reaches the last caller, once.";
    EXPECT_THAT(Simulated::Crashlytics::Instance()->Calls(), Contains("SetCustomKey ad_displayed_id unknown"));

    ads->SetAdUnitID("other");
    EXPECT_THAT(Show(*ads), ElementsAre(-1));
}

TEST_F(RewardedAds, MaxRetriesLoadsEverMoreSlowlyUntilOneSucceeds) {
    m_Max.FailLoads = true;
    const auto ads = Start<SDK::MaxAds>();
    const auto secondsToNextLoad = [&] {
        const double start = Engine::Time::GameTimeAsDouble();
        m_Max.ClearCalls();
        StepUntil([&] { return !m_Max.Calls().empty(); }, 100, 0.05);
        return std::lround(Engine::Time::GameTimeAsDouble() - start);
    };
    // The wait doubles from 2 to 64 seconds; the second 64 shows that it grows no further.
    for (const int seconds : {2, 4, 8, 16, 32, 64, 64}) {
        EXPECT_EQ(secondsToNextLoad(), seconds);
    }
    m_Max.FailLoads = false;
    Step(2);
    // A success in between must reset the wait, so this failure is retried after 2 seconds and not
    // after 64.
    m_Max.LoadFailed.Raise({});
    EXPECT_EQ(secondsToNextLoad(), 2);
}

TEST_F(RewardedAds, MaxRefusesADesktopBeforeTouchingTheNetwork) {
    Engine::Application::SetPlatform(Engine::PlatformKind::Linux);
    EXPECT_THROW(Start<SDK::MaxAds>(), Base::NotSupportedException);
    EXPECT_THAT(m_Max.Calls(), IsEmpty());
}

TEST_F(RewardedAds, PangleRewardsOnlyAValidReward) {
    const auto ads = Start<SDK::PangleAds>();
    // Unlike Max, which stays silent on a skipped ad, Pangle answers 1 to every outcome here but a
    // watched one.
    for (const auto& [outcome, code] :
         {std::pair{AdOutcome::Watched, 0}, {AdOutcome::Refused, 1}, {AdOutcome::Skipped, 1}, {AdOutcome::Failed, 1}}) {
        m_Pangle.Outcome = outcome;
        EXPECT_THAT(Show(*ads), ElementsAre(code));
        EXPECT_FALSE(ads->Playing());
        EXPECT_EQ(MusicParameter(), 100);
    }
}

TEST_F(RewardedAds, PangleMutesWithoutStoringItAndTurnsASecondCallerAway) {
    // A volume other than 100, the level in the test above, shows that the user's own value comes
    // back.
    KVN::SDKWwiseMgr::SetMusicVolume(60);
    const auto ads = Start<SDK::PangleAds>();
    // An open ad leaves the first caller waiting until the reward and the close are raised by hand
    // below.
    m_Pangle.Outcome = AdOutcome::Open;
    m_Pangle.ClearCalls();
    Answers first;
    ads->ShowRewardedAd([&](int code) { first.push_back(code); });
    EXPECT_THAT(Show(*ads), ElementsAre(-1));
    EXPECT_THAT(m_Pangle.Calls(), IsEmpty());
    EXPECT_EQ(MusicParameter(), 0);
    EXPECT_EQ(Engine::Preferences::GetInt("music_volume"), 60);

    ads->OnRewardArrived(true, 0);
    ads->OnAdClose();
    EXPECT_THAT(first, ElementsAre(0));
    EXPECT_EQ(MusicParameter(), 60);
}

TEST_F(RewardedAds, PangleLoadsAgainOnRequestAfterAFailureThatCameAtOnce) {
    m_Pangle.FailLoads = m_Pangle.LoadAtOnce = true;
    const auto ads = Start<SDK::PangleAds>();
    EXPECT_TRUE(Logged("Failed to load ad, code: 20001"));
    m_Pangle.FailLoads = false;
    // No ad is loaded yet, so this request fails with -1 but starts a new load, which serves the
    // next one.
    EXPECT_THAT(Show(*ads), ElementsAre(-1));
    EXPECT_THAT(Show(*ads), ElementsAre(0));
}

} // namespace
