#include "sdk/account/AccountSyncHookImpl.h"

#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/PlayGames.h"
#include "platform/engine/Preferences.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

#include <filesystem>

namespace {

using namespace NYX;
using namespace Simulated;
using Hook = AccountSyncHookImpl;
using Decision = AccountSyncHookImpl::EntryDecision;
using Sync = GamesServicesAccountSync;
using Engine::Preferences;
using testing::IsEmpty;
using testing::SizeIs;

class PlayGamesAccountSync : public Testing::SdkTest {
protected:
    PlayGamesAccountSync() {
        StartPump();
        EnableLogs();
        RecordCalls();
        V3SDKManager::Instance().appInfo = std::make_shared<SDKAppInfo>(SDKAppInfo{.GameId = "q9", .GameVersion = "1"});
    }

    /// What the player's saved game holds from another phone.
    static void SaveInCloud(const std::string& udid) {
        std::filesystem::create_directories(PlayGamesCloudFolder());
        Base::File::WriteAtomic((PlayGamesCloudFolder() / "nyx_account.bin").string(), Sync::Pack(udid));
    }
    static std::optional<std::string> Cloud() {
        const std::filesystem::path file = PlayGamesCloudFolder() / "nyx_account.bin";
        return std::filesystem::exists(file) ? Sync::Unpack(Base::ToBase64(Base::File::ReadBytes(file.string())))
                                             : std::nullopt;
    }

    /// The anonymous login's parameters, as its initialisation leaves them.
    static std::shared_ptr<SDKAuthInitparameter> InitialiseAnonymous(const std::string& account) {
        auto param = std::make_shared<SDKAuthInitparameter>();
        param->Platform = Login::Platform::Anonymous;
        param->Account = account;
        auto& initialised = SDKAuthImplement::Instance().mInitializeed;
        initialised.emplace();
        (*initialised)[Login::Platform::Anonymous] = param;
        return param;
    }

    /// Enters an anonymous login and says whether it went on, after stepping for `seconds`.
    static bool Enter(double seconds = 1) {
        bool continued = false;
        Hook::OnAnonymousLoginEntered([&] { continued = true; });
        StepFor(seconds, 0.1);
        return continued;
    }

    static void StartFlow() {
        Hook::OnSDKInitStarted();
        StepUntil([] { return Sync::GetPgsFlowState() == Sync::PgsFlowState::Ready; });
    }

    static size_t Saves() { return Calls(PlayGamesCloudSaveClass, "save").size(); }
};

TEST_F(PlayGamesAccountSync, AFreshInstallRestoresTheSavedAccount) {
    SaveInCloud("udid-from-cloud");
    StartFlow();
    const auto param = InitialiseAnonymous("");
    EXPECT_TRUE(Enter());
    EXPECT_EQ(Hook::LastEntryDecision(), Decision::ResolvedUseRemote);
    EXPECT_EQ(param->Account, "udid-from-cloud");
    EXPECT_EQ(Preferences::GetString(Hook::PREFS_LAST_KEY_USER), "udid-from-cloud");
    EXPECT_THAT(ConflictDialogs(), IsEmpty());

    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    StepFor(1);
    EXPECT_EQ(Saves(), 0u);
}

// The id is restored or chosen for the session that the login was asked in: after a logout meanwhile nothing is
// written, and the login still hears that it may go on (to answer that its session has gone).
TEST_F(PlayGamesAccountSync, AnEntryWhoseSessionWentMeanwhileWritesNoId) {
    SaveInCloud("udid-from-cloud");
    // Restored once Play Games is ready, after the logout.
    auto param = InitialiseAnonymous("");
    bool continued = false;
    Hook::OnAnonymousLoginEntered([&] { continued = true; });
    SessionTicket::EndSessions();
    StartFlow();
    ASSERT_TRUE(StepUntil([&] { return continued; }));
    EXPECT_EQ(param->Account, "");
    EXPECT_NE(Preferences::GetString(Hook::PREFS_LAST_KEY_USER), "udid-from-cloud");

    // Chosen by the player on the dialog, after the logout.
    param = InitialiseAnonymous("udid-of-this-phone");
    continued = false;
    Hook::OnAnonymousLoginEntered([&] { continued = true; });
    ASSERT_TRUE(StepUntil([] { return !ConflictDialogs().empty(); }));
    SessionTicket::EndSessions();
    ASSERT_TRUE(AnswerConflictDialog(true));
    ASSERT_TRUE(StepUntil([&] { return continued; }));
    EXPECT_EQ(param->Account, "udid-of-this-phone");
    EXPECT_NE(Preferences::GetString(Hook::PREFS_LAST_KEY_USER), "udid-from-cloud");
    // A choice dropped so has handled nothing: the next login asks the player again.
    continued = false;
    Hook::OnAnonymousLoginEntered([&] { continued = true; });
    ASSERT_TRUE(StepUntil([] { return ConflictDialogs().size() == 2; }));
    ASSERT_TRUE(AnswerConflictDialog(true));
    ASSERT_TRUE(StepUntil([&] { return continued; }));
    EXPECT_EQ(param->Account, "udid-from-cloud");
}

// A dialog left open over a logout is answered only after the next session's login has shown its own, which lies over
// it: the old choice is dropped and leaves the new login's decision alone, so that the cloud follows what the player
// chose for the new login.
TEST_F(PlayGamesAccountSync, AChoiceDroppedForAGoneSessionLeavesTheNextLoginsDecision) {
    SaveInCloud("udid-from-cloud");
    StartFlow();
    InitialiseAnonymous("udid-of-this-phone");
    bool continued = false;
    Hook::OnAnonymousLoginEntered([&] { continued = true; });
    ASSERT_TRUE(StepUntil([] { return ConflictDialogs().size() == 1; }));
    SessionTicket::EndSessions();
    Hook::OnLogout();
    bool next = false;
    Hook::OnAnonymousLoginEntered([&] { next = true; });
    ASSERT_TRUE(StepUntil([] { return ConflictDialogs().size() == 2; }));
    ASSERT_TRUE(AnswerConflictDialog(false, true));
    ASSERT_TRUE(StepUntil([&] { return next; }));
    ASSERT_TRUE(AnswerConflictDialog(true));
    ASSERT_TRUE(StepUntil([&] { return continued; }));
    EXPECT_EQ(Hook::LastEntryDecision(), Decision::ResolvedKeepLocal);
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    ASSERT_TRUE(StepUntil([] { return Logged("[AccountSync] Write PGS success"); }));
    EXPECT_EQ(Cloud(), "udid-of-this-phone");
}

TEST_F(PlayGamesAccountSync, AsksOnceWhenThePhoneAndTheCloudDiffer) {
    SaveInCloud("udid-from-cloud");
    StartFlow();
    InitialiseAnonymous("udid-of-this-phone");
    bool continued = false;
    Hook::OnAnonymousLoginEntered([&] { continued = true; });
    StepFor(1);
    ASSERT_THAT(ConflictDialogs(), SizeIs(1));
    EXPECT_EQ(ConflictDialogs()[0].LocalId, "udid-of-this-phone");
    EXPECT_EQ(ConflictDialogs()[0].RemoteId, "udid-from-cloud");

    // The login waits for the player, who keeps this phone's account; the cloud follows once it is authorised.
    EXPECT_FALSE(continued);
    ASSERT_TRUE(AnswerConflictDialog(false));
    StepUntil([&] { return continued; });
    EXPECT_EQ(Hook::LastEntryDecision(), Decision::ResolvedKeepLocal);
    Hook::OnAuthSuccess(Login::Platform::GooglePlusV3);
    EXPECT_EQ(Saves(), 0u);
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    StepUntil([] { return Logged("[AccountSync] Write PGS success"); });
    EXPECT_EQ(Cloud(), "udid-of-this-phone");

    // Another login in this session neither asks nor writes.
    SaveInCloud("udid-from-cloud");
    Sync::ReloadPgsFlow();
    StepUntil([] { return Sync::GetPgsFlowState() == Sync::PgsFlowState::Ready; });
    EXPECT_TRUE(Enter());
    EXPECT_TRUE(Logged("[AccountSyncHook] Conflict but already handled this session, skip dialog."));
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    StepFor(1);
    EXPECT_THAT(ConflictDialogs(), SizeIs(1));
    EXPECT_EQ(Saves(), 1u);
}

TEST_F(PlayGamesAccountSync, GoesOnWithTheLocalAccountWhenTheConflictDialogCannotBeShown) {
    SaveInCloud("udid-from-cloud");
    StartFlow();
    const auto param = InitialiseAnonymous("udid-of-this-phone");
    ScriptFailure(ConflictDialogClass, "show", "no activity");
    EXPECT_TRUE(Enter());
    EXPECT_EQ(Hook::LastEntryDecision(), Decision::NotHooked);
    EXPECT_EQ(param->Account, "udid-of-this-phone");
    // Nobody chose, so the cloud keeps its copy.
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    StepFor(1);
    EXPECT_EQ(Saves(), 0u);
}

TEST_F(PlayGamesAccountSync, TheFirstLoginOfAPlayerFillsTheCloud) {
    StartFlow();
    InitialiseAnonymous("udid-new");
    EXPECT_TRUE(Enter());
    EXPECT_EQ(Hook::LastEntryDecision(), Decision::Skipped_PgsEmpty);
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    StepUntil([] { return Cloud().has_value(); });
    EXPECT_EQ(Cloud(), "udid-new");
    // The decision is used up.
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    EXPECT_EQ(Saves(), 1u);
}

TEST_F(PlayGamesAccountSync, AWriteThatJavaRefusesIsOnlyLogged) {
    StartFlow();
    InitialiseAnonymous("udid-new");
    EXPECT_TRUE(Enter());
    ScriptFailure(PlayGamesCloudSaveClass, "save", "no activity");
    // The authorisation that asks for the write answers its own caller next, so the write must not throw.
    EXPECT_NO_THROW(Hook::OnAuthSuccess(Login::Platform::Anonymous));
    EXPECT_TRUE(Logged("[AccountSync] Write PGS failed"));
    EXPECT_FALSE(Cloud().has_value());
}

TEST_F(PlayGamesAccountSync, GoesOnWithoutTheCloudWhenPlayGamesIsSlow) {
    Script(PlayGamesSignInClass, "checkAuthenticated", [](const Java::Object&, const Java::Object&) { return true; });
    Hook::OnSDKInitStarted();
    InitialiseAnonymous("udid-of-this-phone");
    bool continued = false;
    Hook::OnAnonymousLoginEntered([&] { continued = true; });
    StepFor(4.5, 0.1);
    EXPECT_FALSE(continued);
    StepFor(1, 0.1);
    EXPECT_TRUE(continued);
    EXPECT_EQ(Hook::LastEntryDecision(), Decision::NotHooked);
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    EXPECT_EQ(Saves(), 0u);
}

TEST_F(PlayGamesAccountSync, ASwitchTurnsTheReconcilingOff) {
    SaveInCloud("udid-from-cloud");
    NyxSwitch::UpdateSwitchFromServer(
        std::make_unique<Base::ValueMap>(Base::ValueMap{{NyxSwitch::Key_GplayAccountSyncResolveDisabled, true}}).get());
    StartFlow();
    InitialiseAnonymous("udid-of-this-phone");
    EXPECT_TRUE(Enter(0));
    EXPECT_THAT(ConflictDialogs(), IsEmpty());
    Hook::OnAuthSuccess(Login::Platform::Anonymous);
    StepUntil([] { return Cloud() == "udid-of-this-phone"; });
    EXPECT_EQ(Cloud(), "udid-of-this-phone");
}

} // namespace
