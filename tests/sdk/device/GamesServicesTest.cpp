#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/device/gamesservices/NyxGamesServices.h"

#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/PlayGames.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

#include <chrono>

namespace {

using namespace NYX;
using namespace Simulated;
using Result = GamesServicesResult;
using Sync = GamesServicesAccountSync;
using Flow = GamesServicesAccountSync::PgsFlowState;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;

constexpr const char* Salt = "kvn.pgs.sync.v1.a";

class PlayGamesTest : public Testing::SdkTest {
protected:
    PlayGamesTest() {
        // Each test starts before the SDK has started.
        V3SDKManager::Instance().appInfo = nullptr;
        StartPump();
        EnableLogs();
        RecordCalls();
    }

    static void GiveAppInfo(bool mainland = false) {
        V3SDKManager::Instance().appInfo = std::make_shared<SDKAppInfo>(
            SDKAppInfo{.GameId = "q9", .GameVersion = "1.2.3", .IsPublishedOnMainland = mainland});
    }

    static size_t CallCount(std::string_view className, std::string_view method) {
        return Calls(className, method).size();
    }

    /// Steps until the flow has settled.
    static Flow Settled() {
        StepUntil([] {
            const Flow state = Sync::GetPgsFlowState();
            return state == Flow::Ready || state == Flow::Failed;
        });
        return Sync::GetPgsFlowState();
    }

    static void WriteCloud(const std::string& content) {
        std::filesystem::create_directories(PlayGamesCloudFolder());
        Base::File::WriteAtomic((PlayGamesCloudFolder() / "nyx_account.bin").string(), content);
    }
    static std::string ReadCloud() {
        return Base::File::ReadText((PlayGamesCloudFolder() / "nyx_account.bin").string());
    }
};

using GamesServices = PlayGamesTest;
using AccountSync = PlayGamesTest;

TEST_F(GamesServices, SignsInOnceForEveryoneWaiting) {
    GiveAppInfo();
    SetPlayGamesAchievements({{.Id = "first", .Name = "First", .State = 2}});
    std::vector<std::string> heard;
    NyxAchievement::Unlock("first", [&](Result result) { heard.push_back("unlock " + Base::ToText(int(result))); });
    NyxAchievement::Reveal("first", [&](Result result) { heard.push_back("reveal " + Base::ToText(int(result))); });
    EXPECT_THAT(heard, IsEmpty());
    StepUntil([&] { return heard.size() == 2; });
    // Play Games answers on threads of its own, in any order.
    EXPECT_THAT(heard, UnorderedElementsAre("unlock 0", "reveal 0"));
    EXPECT_EQ(CallCount(PlayGamesSignInClass, "checkAuthenticated"), 1u);
    EXPECT_TRUE(NyxGamesServices::IsSignedIn());

    // An explicit sign-in checks afresh, and raises the event with its outcome.
    std::vector<bool> changes;
    const Base::Delegate<void(bool)> noted = [&](bool signedIn) { changes.push_back(signedIn); };
    NyxGamesServices::OnSignInStateChanged.Add(noted);
    SetPlayGamesSignedIn(false);
    std::optional<Result> signIn;
    NyxGamesServices::SignIn([&](Result result) { signIn = result; });
    StepUntil([&] { return signIn.has_value(); });
    EXPECT_EQ(signIn, Result::SignInRequired);
    EXPECT_THAT(changes, ElementsAre(false));
    EXPECT_EQ(CallCount(PlayGamesSignInClass, "checkAuthenticated"), 2u);

    // A failed gate answers without asking Java, until a sign-in succeeds.
    std::optional<Result> unlock;
    NyxAchievement::Unlock("first", [&](Result result) { unlock = result; });
    StepUntil([&] { return unlock.has_value(); });
    EXPECT_EQ(unlock, Result::SignInRequired);
    EXPECT_EQ(CallCount(PlayGamesAchievementClass, "unlock"), 1u);

    SetPlayGamesSignedIn(true);
    signIn.reset();
    NyxGamesServices::SignIn([&](Result result) { signIn = result; });
    StepUntil([&] { return signIn.has_value(); });
    EXPECT_EQ(signIn, Result::Success);
    EXPECT_THAT(changes, ElementsAre(false, true));
    // A handler taken off hears no more sign-ins.
    NyxGamesServices::OnSignInStateChanged.Remove(noted);
    signIn.reset();
    NyxGamesServices::SignIn([&](Result result) { signIn = result; });
    StepUntil([&] { return signIn.has_value(); });
    EXPECT_THAT(changes, ElementsAre(false, true));
    std::optional<std::pair<Result, std::optional<std::string>>> code;
    NyxGamesServices::GetServerAuthCode(
        "ignored", [&](Result result, std::optional<std::string> text) { code.emplace(result, std::move(text)); });
    StepUntil([&] { return code.has_value(); });
    EXPECT_EQ(code->first, Result::Success);
    EXPECT_EQ(code->second, PlayGamesAuthCode);
}

TEST_F(GamesServices, ASignInCheckThatNeverAnswersFailsInTimeAndItsLateAnswerChangesNothing) {
    GiveAppInfo();
    HoldPlayGamesSignInChecks(true);
    std::vector<Result> heard;
    NyxAchievement::Unlock("first", [&](Result result) { heard.push_back(result); });
    NyxAchievement::Reveal("first", [&](Result result) { heard.push_back(result); });
    const float limit = SDKSettings::Current().PlayGamesSignInTimeoutSeconds;
    StepFor(limit - 2);
    EXPECT_THAT(heard, IsEmpty());
    StepUntil([&] { return heard.size() == 2; }, 10);
    EXPECT_THAT(heard, ElementsAre(Result::SignInRequired, Result::SignInRequired));

    HoldPlayGamesSignInChecks(false);
    StepFor(1);
    EXPECT_FALSE(NyxGamesServices::IsSignedIn());
    EXPECT_THAT(heard, SizeIs(2));
    EXPECT_EQ(CallCount(PlayGamesAchievementClass, "unlock"), 0u);

    // A sign-in checks afresh, and the gate opens.
    std::optional<Result> signIn;
    NyxGamesServices::SignIn([&](Result result) { signIn = result; });
    StepUntil([&] { return signIn.has_value(); });
    EXPECT_EQ(signIn, Result::Success);
    EXPECT_EQ(CallCount(PlayGamesSignInClass, "checkAuthenticated"), 2u);
    EXPECT_TRUE(NyxGamesServices::IsSignedIn());
}

// Play Games keeps a sign-in check's callback until it answers, also past the quit of the process that asked: that
// answer ends none of the next run's checks, whose numbering goes on.
TEST_F(GamesServices, ASignInCheckAnsweredAfterAQuitLeavesTheNextRunsCheckToItsOwnAnswer) {
    const Base::ScopeExit released([] { HoldPlayGamesSignInChecks(false); });
    GiveAppInfo();
    HoldPlayGamesSignInChecks(true);
    NyxGamesServices::SignIn([](Result) {});
    ASSERT_TRUE(StepUntil([] { return CallCount(PlayGamesSignInClass, "checkAuthenticated") == 1; }, 10));
    QuitAndEndTheProcess();

    StartPump();
    GiveAppInfo();
    std::vector<Result> heard;
    NyxGamesServices::SignIn([&](Result result) { heard.push_back(result); });
    ASSERT_TRUE(StepUntil([] { return CallCount(PlayGamesSignInClass, "checkAuthenticated") == 2; }, 10));
    ASSERT_TRUE(AnswerOldestPlayGamesSignInCheck());
    Settle();
    EXPECT_THAT(heard, IsEmpty()) << "The ended run's answer ended this run's check.";
    EXPECT_FALSE(NyxGamesServices::IsSignedIn());

    SetPlayGamesSignedIn(false);
    ASSERT_TRUE(AnswerOldestPlayGamesSignInCheck());
    ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }, 10));
    EXPECT_THAT(heard, ElementsAre(Result::SignInRequired));
}

TEST_F(GamesServices, ASignInTimeOutOfZeroOrLessBoundsTheCheckByTheDefault) {
    GiveAppInfo();
    HoldPlayGamesSignInChecks(true);
    for (const float setting : {0.0F, -5.0F}) {
        SCOPED_TRACE(setting);
        SDKSettings::Instance()->PlayGamesSignInTimeoutSeconds = setting;
        std::vector<Result> heard;
        NyxGamesServices::SignIn([&](Result result) { heard.push_back(result); });
        StepFor(SDKSettings::DefaultPlayGamesSignInTimeoutSeconds - 2);
        EXPECT_THAT(heard, IsEmpty());
        StepUntil([&] { return !heard.empty(); }, 10);
        EXPECT_THAT(heard, ElementsAre(Result::SignInRequired));
    }
    EXPECT_EQ(CallCount(PlayGamesSignInClass, "checkAuthenticated"), 2u);
    HoldPlayGamesSignInChecks(false);
}

TEST_F(GamesServices, IsUnavailableOnAMainlandBuildAndBeforeTheSdkStarts) {
    EXPECT_FALSE(NyxGamesServices::IsAvailable());
    GiveAppInfo(true);
    EXPECT_FALSE(NyxGamesServices::IsAvailable());
    std::vector<Result> heard;
    NyxGamesServices::SignIn([&](Result result) { heard.push_back(result); });
    NyxAchievement::Unlock("first", [&](Result result) { heard.push_back(result); });
    NyxAchievement::LoadAchievements(false, [&](Result result, const auto& list) {
        heard.push_back(result);
        EXPECT_FALSE(list.has_value());
    });
    EXPECT_THAT(heard, ElementsAre(Result::NotSupported, Result::SignInRequired, Result::SignInRequired));
    EXPECT_THAT(Calls(PlayGamesSignInClass), IsEmpty());
    EXPECT_THAT(Calls(PlayGamesAchievementClass), IsEmpty());
}

TEST_F(GamesServices, AnswersBeforeTheSdkStartsAreNotKept) {
    EXPECT_FALSE(NyxGamesServices::IsAvailable());
    GiveAppInfo();
    EXPECT_TRUE(NyxGamesServices::IsAvailable());
}

TEST_F(GamesServices, ReadsTheAchievementList) {
    using enum AchievementState;
    const auto list = NyxAchievement::ParseAchievements("a|Alpha|0|3|5\n"
                                                        "\n"
                                                        "b|Beta|1|x|10\n"
                                                        "c|Gamma|2|0|0\n"
                                                        "d|three|fields\n"
                                                        "e|Eta|hidden?|1|2|extra\n"
                                                        "f||0|||\n");
    EXPECT_THAT(list,
                ElementsAre(AchievementInfo{"a", "Alpha", Unlocked, 3, 5},
                            AchievementInfo{"b", "Beta", Revealed, 0, 10}, AchievementInfo{"c", "Gamma", Hidden, 0, 0},
                            AchievementInfo{"e", "Eta", Hidden, 1, 2}, AchievementInfo{"f", "", Unlocked, 0, 0}));
    EXPECT_THAT(NyxAchievement::ParseAchievements(""), IsEmpty());

    GiveAppInfo();
    SetPlayGamesAchievements({{.Id = "steps", .Name = "Steps", .State = 1, .CurrentSteps = 8, .TotalSteps = 10}});
    std::vector<std::string> heard;
    const auto note = [&](Result r, bool unlocked) { heard.push_back(Base::Format("{0} {1}", int(r), unlocked)); };
    NyxAchievement::Increment("steps", 1, note);
    NyxAchievement::Increment("steps", 1, note);
    NyxAchievement::Increment("none", 1, note);
    std::optional<std::vector<AchievementInfo>> loaded;
    NyxAchievement::LoadAchievements(true, [&](Result, auto list) { loaded = std::move(list); });
    StepUntil([&] { return heard.size() == 3 && loaded; });
    EXPECT_THAT(heard, UnorderedElementsAre("0 False", "0 True", "99 False"));
    EXPECT_THAT(*loaded, ElementsAre(AchievementInfo{"steps", "Steps", Unlocked, 10, 10}));
}

TEST_F(AccountSync, KeepsTheAnonymousIdInTheSavedGameForAFreshInstall) {
    GiveAppInfo();
    Sync::StartPgsFlow();
    Sync::StartPgsFlow();
    EXPECT_EQ(Settled(), Flow::Ready);
    EXPECT_EQ(Sync::GetPgsUdid(), std::nullopt);
    EXPECT_EQ(CallCount(PlayGamesCloudSaveClass, "load"), 1u);

    Sync::WriteUdidToPgs("udid-1");
    StepUntil([] { return Logged("[AccountSync] Write PGS success, udid=udid-1"); });
    EXPECT_EQ(ReadCloud(),
              Base::Format(R"({{"account":"udid-1","sig":"{0}"}})", Base::Md5Hex(std::string(Salt) + "udid-1")));
    EXPECT_EQ(Sync::GetPgsUdid(), "udid-1");

    // A new install on the same Play Games account finds it.
    Engine::Preferences::DeleteAll();
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Settled(), Flow::Ready);
    EXPECT_EQ(Sync::GetPgsUdid(), "udid-1");

    // A copy signed otherwise counts as empty.
    WriteCloud(Base::Format(R"({{"account":"udid-1","sig":"{0}"}})",
                            Base::ToUpper(Base::Md5Hex(std::string(Salt) + "udid-1"))));
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Settled(), Flow::Ready);
    EXPECT_EQ(Sync::GetPgsUdid(), std::nullopt);
    EXPECT_TRUE(Logged("[AccountSync] PGS data signature mismatch, ignoring."));
    WriteCloud("not json");
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Settled(), Flow::Ready);
    EXPECT_EQ(Sync::GetPgsUdid(), std::nullopt);
}

TEST_F(AccountSync, LeavesTheCloudAloneForAWeekWhenSavedGamesAreNotSetUp) {
    GiveAppInfo();
    FailPlayGamesCloud("Network unreachable");
    Sync::StartPgsFlow();
    EXPECT_EQ(Settled(), Flow::Failed);
    StepFor(0.5);
    EXPECT_FALSE(Engine::Preferences::HasKey(Sync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL));

    FailPlayGamesCloud("Cannot use snapshots without enabling the 'Saved Game' feature");
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Settled(), Flow::Failed);
    StepFor(0.5);
    ASSERT_TRUE(Engine::Preferences::HasKey(Sync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL));
    FailPlayGamesCloud("");
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Sync::GetPgsFlowState(), Flow::Failed);
    Sync::WriteUdidToPgs("udid-1");
    EXPECT_TRUE(Logged("[AccountSync] Write PGS skipped: snapshots marked unavailable."));
    EXPECT_EQ(CallCount(PlayGamesCloudSaveClass, "load"), 2u);
    EXPECT_EQ(CallCount(PlayGamesCloudSaveClass, "save"), 0u);

    AdvanceClock(8 * 24 * 60 * 60);
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Settled(), Flow::Ready);
    EXPECT_TRUE(Logged("[AccountSync] Snapshot unavailable mark expired, retry this launch."));
    EXPECT_FALSE(Engine::Preferences::HasKey(Sync::PREFS_SNAPSHOT_UNAVAILABLE_UNTIL));
}

TEST_F(AccountSync, FailsWhenTheSavedGameCannotBeReached) {
    GiveAppInfo();
    Java::Registry::Remove(PlayGamesCloudSaveClass);
    Sync::StartPgsFlow();
    EXPECT_EQ(Settled(), Flow::Failed);
    // A failed flow can be started again.
    Sync::ReloadPgsFlow();
    EXPECT_EQ(Settled(), Flow::Failed);
    EXPECT_EQ(CallCount(PlayGamesSignInClass, "checkAuthenticated"), 1u);
    EXPECT_EQ(Sync::GetPgsUdid(), std::nullopt);
}

TEST_F(AccountSync, AsksThePlayerWhichAccountToKeep) {
    NyxGamesServices::SetConflictDialogStrings("Two accounts", "Which one?", "Saved", "This phone");
    std::vector<bool> answers;
    Sync::PromptConflict("local-id", "saved-id", [&](bool useRemote) {
        EXPECT_TRUE(Base::MainThread::IsCurrent());
        answers.push_back(useRemote);
    });
    ASSERT_THAT(ConflictDialogs(), SizeIs(1));
    EXPECT_EQ(ConflictDialogs()[0].LocalId, "local-id");
    EXPECT_EQ(ConflictDialogs()[0].RemoteId, "saved-id");
    EXPECT_THAT(ConflictDialogTexts(), ElementsAre("Two accounts", "Which one?", "Saved", "This phone"));
    ASSERT_TRUE(AnswerConflictDialog(true));
    StepUntil([&] { return !answers.empty(); });
    EXPECT_THAT(answers, ElementsAre(true));
}

} // namespace
