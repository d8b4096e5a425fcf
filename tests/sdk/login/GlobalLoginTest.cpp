#include "ChannelLoginTest.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/studio/GoogleSignIn.h"
#include "host/simulated/studio/PlayGames.h"
#include "host/simulated/vendors/FacebookLogin.h"
#include "platform/engine/Preferences.h"
#include "platform/java/Peer.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/FBLoginProxy.h"
#include "sdk/login/GooglePlayGamesLogin.h"
#include "sdk/login/MailboxLoginProxy.h"
#include "sdk/login/SDKAuthGoogle.h"
#include "sdk/manager/V3SDKManager.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Engine::Preferences;
using Login::Platform;
using Login::ResultCode;
using Outcome = Simulated::FacebookLogin::Outcome;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

/// A mailbox login that checks the sheet's address and code with the account service.
struct Answers {
    int Count = 0;
    Code Last = Code::AUTH_UNKNOWN_ERROR;
    std::string Message;
};

class GlobalLogin : public Testing::ChannelLoginTest {
protected:
    GlobalLogin() {
        Simulated::RecordCalls();
        AMLoginProxy::BootstrapInit();
        FBLoginProxy::BootstrapInit();
        AndroidGlobalLogin::BootstrapInit();
        Simulated::FacebookLogin::Instance()->Reset();
        Simulated::SetGlobalCustomParam(AndroidGlobalLogin::SUPPORT_PLATFORM, "Facebook,Email");
    }

    static std::shared_ptr<SDKAuthInitparameter> Global() {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::AndroidGlobal, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "u1"});
    }

    /// Starts the global login; its answers are counted.
    std::shared_ptr<Answers> StartLogin() {
        auto answers = std::make_shared<Answers>();
        SDKAuth::InitAndLoginV3(
            Global(),
            [answers](Code code, const std::string& message, const Base::Value&) {
                ++answers->Count;
                answers->Last = code;
                answers->Message = message;
            },
            false);
        return answers;
    }

    static Code AskLogout() {
        std::optional<Code> done;
        SDKAuth::LogOutV3([&](Code code, const std::string&, const Base::Value&) { done = code; });
        WaitFor([&] { return done.has_value(); });
        return done.value_or(Code::AUTH_UNKNOWN_ERROR);
    }

    static size_t Sheets() { return Simulated::LoginPlatformSheets().size(); }
    /// The player's choice on the open sheet, and then time for what follows.
    static void Choose(const std::string& data, int code = 2000) {
        ASSERT_TRUE(Simulated::AnswerLoginPlatformSheet(code, data));
        for (int drain = 0; drain < 40; ++drain) {
            Settle();
        }
    }
    static std::vector<std::string> Toasts() {
        std::vector<std::string> toasts;
        for (const auto& call : Simulated::Calls(Simulated::GlobalChannelClass, "toast")) {
            toasts.push_back(call.Argument<std::string>(1) + " " + call.Argument<std::string>(2));
        }
        return toasts;
    }
};

TEST_F(GlobalLogin, AFailedChoiceLeavesTheSheetForAMailCodeLoginAndTheNextStartIsSilent) {
    MailboxLoginProxy::BootstrapInit();
    ASSERT_TRUE(StartSdk().Success);
    Simulated::FacebookLogin::Instance()->Script(Outcome::Fail);
    const auto answers = StartLogin();
    ASSERT_TRUE(WaitFor([] { return Sheets() == 1; }));
    EXPECT_THAT(Simulated::LoginPlatformSheets()[0], HasSubstr(R"("gameId":"q9")"));

    // Facebook fails: the player hears of it, the game does not, and the sheet stays for another choice.
    Choose(R"({"platform":"facebook"})");
    EXPECT_THAT(Toasts(), ElementsAre(HasSubstr("LoginFailed FB normal login, Unknown error=")));
    EXPECT_EQ(answers->Count, 0);
    EXPECT_TRUE(Simulated::IsLoginPlatformSheetOpen());

    // Without an account yet, the code is asked for after an anonymous login, which leaves the channel's own start
    // as it was.
    const auto start = SDKAuth::GetSDKAuthInitialedParameter(Platform::AndroidGlobal);
    ASSERT_TRUE(start);
    const SDKAuthInitparameter startBefore = *start;
    Choose(R"({"platform":"Email","action":"GetEmailCode","emailAddress":"ann@example.com"})");
    ASSERT_TRUE(
        WaitFor([] { return !Simulated::Calls(Simulated::GlobalChannelClass, "callGetCodeListener").empty(); }));
    const auto notified = Simulated::Calls(Simulated::GlobalChannelClass, "callGetCodeListener").back();
    EXPECT_TRUE(notified.Argument<bool>(0));
    EXPECT_EQ(start->Platform, startBefore.Platform);
    EXPECT_EQ(start->Password, startBefore.Password);
    const std::string code = Accounts().MailedCode("ann@example.com");
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(answers->Count, 0);

    Choose(R"({"platform":"Email","action":"VerifyEmailCode","emailAddress":"ann@example.com","emailCode":")" + code +
           R"("})");
    ASSERT_TRUE(WaitFor([&] { return answers->Count > 0; }));
    EXPECT_EQ(answers->Last, Code::AUTH_SUCCESS) << answers->Message;
    EXPECT_FALSE(Simulated::IsLoginPlatformSheetOpen());
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("user"), "email:ann@example.com");
    EXPECT_EQ(Preferences::GetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM), "Email");
    EXPECT_EQ(Preferences::GetString(AndroidGlobalLogin::IS_NOT_FIRST_LOGIN), "true");
    const auto mail = Login::Proxy::P(Platform::Email);
    const std::string token = mail->Token();
    ASSERT_FALSE(token.empty());
    EXPECT_THAT(FilesContaining(token), testing::IsEmpty());

    // The next start restores the channel login without a sheet.
    mail->mUserId.clear();
    mail->mToken.clear();
    std::string refreshed;
    SDKLogin::RefreshAccessToken(Platform::AndroidGlobal,
                                 [&](ResultCode result, const std::string& message, const Base::Value&) {
                                     refreshed = Base::ToText(result) + " " + message;
                                 });
    EXPECT_EQ(refreshed, "OK Succeed refresh android channel access token.platform is Email");
    EXPECT_EQ(mail->UserId(), "ann@example.com");
    EXPECT_EQ(mail->Token(), token);
    std::optional<Code> silent;
    SDKAuth::LoginV3(
        Platform::AndroidGlobal, [&](Code c, const std::string&, const Base::Value&) { silent = c; }, false);
    ASSERT_TRUE(WaitFor([&] { return silent.has_value(); }));
    EXPECT_EQ(*silent, Code::AUTH_SUCCESS);
    EXPECT_EQ(Sheets(), 1u);
    EXPECT_EQ(answers->Count, 1);
    ExpectNoSecretsLeaked();
}

TEST_F(GlobalLogin, ACodeLoginWhoseSessionWentMeanwhileRemembersNothingForTheNextStart) {
    MailboxLoginProxy::BootstrapInit();
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    enum class When { Never, BeforeTheCode, WhileTheCodeIsChecked };
    struct Case {
        const char* Name;
        When Logout;
        /// Another account logs in before the player enters the code.
        bool AnotherAccount;
    };
    const Case cases[] = {
        {"a logout before the code is entered", When::BeforeTheCode, false},
        {"a logout while the code is checked", When::WhileTheCodeIsChecked, false},
        {"another account's login before the code is entered", When::Never, true},
        {"nothing meanwhile", When::Never, false},
    };
    // The first round starts on a device that remembers no login.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        ASSERT_EQ(AskLogout(), Code::AUTH_SUCCESS);
        const auto answers = StartLogin();
        ASSERT_TRUE(WaitFor([] { return Simulated::IsLoginPlatformSheetOpen(); }));
        // The sheet signs a guest in to ask for the code: that is the login's own doing, not another account's.
        Choose(R"({"platform":"Email","action":"GetEmailCode","emailAddress":"ann@example.com"})");
        const std::string code = Accounts().MailedCode("ann@example.com");
        ASSERT_FALSE(code.empty());
        if (test.Logout == When::BeforeTheCode) {
            SDKAuth::LogOutV3(nullptr);
        }
        if (test.AnotherAccount) {
            Happen(Testing::Meanwhile::AnotherAccount);
        }
        const std::string verify = "*/email/verify/verification/code";
        const size_t asked = Server().Requests(verify).size();
        Server().Inject(verify, {.Stall = true});
        // Stepped, not settled: a settling would wait for the held answer.
        ASSERT_TRUE(Simulated::AnswerLoginPlatformSheet(
            2000, R"({"platform":"Email","action":"VerifyEmailCode","emailAddress":"ann@example.com","emailCode":")" +
                      code + R"("})"));
        const bool sent =
            test.Logout == When::WhileTheCodeIsChecked || (test.Logout == When::Never && !test.AnotherAccount);
        if (sent) {
            ASSERT_TRUE(StepUntil([&] { return Server().Requests(verify).size() > asked; }, 60));
        }
        if (test.Logout == When::WhileTheCodeIsChecked) {
            SDKAuth::LogOutV3(nullptr);
        }
        Server().Release();
        ASSERT_TRUE(StepUntil([&] { return answers->Count > 0; }, 60));
        Server().ClearFaults();
        Settle();
        const bool kept = test.Logout == When::Never && !test.AnotherAccount;
        EXPECT_EQ(answers->Count, 1);
        EXPECT_EQ(answers->Last == Code::AUTH_SUCCESS, kept) << answers->Message;
        EXPECT_FALSE(Simulated::IsLoginPlatformSheetOpen());
        // A choice made on a sheet that its session outlived sends no code.
        EXPECT_EQ(Server().Requests(verify).size() > asked, sent);
        // Neither the channel nor the mailbox keeps the login for the next start.
        EXPECT_EQ(Preferences::GetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM) == "Email", kept);
        EXPECT_EQ(Preferences::GetString(MailboxLoginProxy::PREFS_LAST_Mailbox_Address) == "ann@example.com", kept);
        EXPECT_EQ(Hub().AccountId(), kept                  ? Accounts().AccountOf("email:ann@example.com")
                                     : test.AnotherAccount ? Accounts().AccountOf(AnotherUser)
                                                           : "");
    }
}

TEST_F(GlobalLogin, APreferredFirstLoginSkipsTheSheetUntilItFails) {
    Simulated::SetGlobalCustomParam(AndroidGlobalLogin::PREFER_PLATFORM, "Facebook");
    Simulated::SetGlobalCustomParam(AndroidGlobalLogin::SUPPORT_PLATFORM, "Facebook");
    ASSERT_TRUE(StartSdk().Success);
    Simulated::FacebookLogin::Instance()->Script(Outcome::Fail);
    const auto answers = StartLogin();
    ASSERT_TRUE(WaitFor([] { return Sheets() == 1; }));
    EXPECT_THAT(Simulated::FacebookLogin::Instance()->Calls(),
                testing::Contains(HasSubstr("LogInWithReadPermissions")));
    // One platform only: the sheet insists on a choice.
    EXPECT_THAT(Simulated::LoginPlatformSheets()[0], HasSubstr(R"("requireUserPlatformSelect":true)"));
    EXPECT_THAT(Toasts(), SizeIs(1));
    EXPECT_EQ(answers->Count, 0);

    // The sheet shown again serves mail codes as the first one does.
    Choose(R"({"platform":"Email","action":"GetEmailCode","emailAddress":"ann@example.com"})");
    ASSERT_TRUE(
        WaitFor([] { return !Simulated::Calls(Simulated::GlobalChannelClass, "callGetCodeListener").empty(); }));
    EXPECT_TRUE(Simulated::Calls(Simulated::GlobalChannelClass, "callGetCodeListener").back().Argument<bool>(0));
    EXPECT_EQ(answers->Count, 0);

    Simulated::FacebookLogin::Instance()->Script(Outcome::Success);
    Choose(R"({"platform":"Facebook"})");
    ASSERT_TRUE(WaitFor([&] { return answers->Count > 0; }));
    EXPECT_EQ(answers->Last, Code::AUTH_SUCCESS) << answers->Message;
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("user"), "facebook:10001");
}

TEST_F(GlobalLogin, AChannelThatThrowsOnItsToastOrItsDismissalStillLetsTheLoginEnd) {
    Simulated::SetGlobalCustomParam(AndroidGlobalLogin::PREFER_PLATFORM, "Facebook");
    ASSERT_TRUE(StartSdk().Success);
    Simulated::ScriptFailure(Simulated::GlobalChannelClass, "toast", "the toast's window is gone");
    Simulated::ScriptFailure(Simulated::GlobalChannelClass, "dismissLoginPlatforms", "the sheet is gone");
    Simulated::FacebookLogin::Instance()->Script(Outcome::Fail);
    const auto answers = StartLogin();
    ASSERT_TRUE(WaitFor([] { return Sheets() == 1; }));
    EXPECT_EQ(answers->Count, 0);

    Simulated::FacebookLogin::Instance()->Script(Outcome::Success);
    Choose(R"({"platform":"Facebook"})");
    ASSERT_TRUE(WaitFor([&] { return answers->Count > 0; }));
    EXPECT_EQ(answers->Last, Code::AUTH_SUCCESS) << answers->Message;
    EXPECT_EQ(answers->Count, 1);
    EXPECT_EQ(Preferences::GetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM), "Facebook");
}

TEST_F(GlobalLogin, ABindThroughTheSheetLinksTheChosenIdentityWhichMayThenBecomeTheLogin) {
    ASSERT_TRUE(StartSdk().Success);
    const auto device = std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "u1"});
    std::optional<Code> loggedIn;
    SDKAuth::InitAndLoginV3(device, [&](Code code, const std::string&, const Base::Value&) { loggedIn = code; }, false);
    ASSERT_TRUE(WaitFor([&] { return loggedIn.has_value(); }));
    ASSERT_EQ(*loggedIn, Code::AUTH_SUCCESS);
    const std::string account = Hub().AccountId();

    auto bound = std::make_shared<Answers>();
    SDKAuth::BindAccountV3(Global(), [bound](Code code, const std::string& message, const Base::Value&) {
        ++bound->Count;
        bound->Last = code;
        bound->Message = message;
    });
    ASSERT_TRUE(WaitFor([] { return Simulated::IsLoginPlatformSheetOpen(); }));
    EXPECT_THAT(Simulated::LoginPlatformSheets().back(), HasSubstr(R"("bind":true,"bindPlatform":["Anonymous"])"));
    Choose(R"({"platform":"Facebook"})");
    ASSERT_TRUE(WaitFor([&] { return bound->Count > 0; }));
    EXPECT_EQ(bound->Last, Code::AUTH_SUCCESS) << bound->Message;
    EXPECT_EQ(bound->Count, 1);
    EXPECT_EQ(Server().Requests("/auth2/account_link").back().Field("user"), "facebook:10001");
    EXPECT_EQ(Accounts().AccountOf("facebook:10001"), account);
    EXPECT_FALSE(Simulated::IsLoginPlatformSheetOpen());

    // The bound identity is kept apart until the account layer makes it the login.
    const auto global = std::static_pointer_cast<AndroidGlobalLogin>(Login::Proxy::P(Platform::AndroidGlobal));
    EXPECT_EQ(global->GetLastBindPlatform(), Platform::Facebook);
    EXPECT_EQ(global->GetLastLoginPlatform(), Platform::Unknown);
    SDKAuth::SwitchBindCacheToLogin();
    EXPECT_EQ(global->GetLastLoginPlatform(), Platform::Facebook);
    EXPECT_EQ(Preferences::GetString(AndroidGlobalLogin::PREFS_LAST_KEY_USER), "10001");
}

TEST_F(GlobalLogin, ARememberedGoogleSignInLogsInAgainWithoutTheSheet) {
    SDKAuthGoogle::BootstrapInit();
    Simulated::SetGlobalCustomParam(AndroidGlobalLogin::GOOGLE_CLIENT_ID, "web-7");
    Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM, "GooglePlusV3");
    ASSERT_TRUE(StartSdk().Success);
    const auto answers = StartLogin();
    ASSERT_TRUE(WaitFor([&] { return answers->Count > 0; }));
    EXPECT_EQ(answers->Last, Code::AUTH_SUCCESS) << answers->Message;
    EXPECT_EQ(Sheets(), 0u);
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("user"), "googleplusv3:110000000000000000001@web-7");

    // A failed sign-in falls back to the sheet.
    ASSERT_EQ(AskLogout(), Code::AUTH_SUCCESS);
    Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM, "GooglePlusV3");
    Simulated::ScriptGoogleSignIn(Simulated::GoogleSignInOutcome::Fail);
    const auto retried = StartLogin();
    ASSERT_TRUE(WaitFor([] { return Sheets() == 1; }));
    EXPECT_EQ(retried->Count, 0);
}

TEST_F(GlobalLogin, PlayGamesStartsWithTheChannelsClientIdWhetherRememberedOrChosen) {
    GooglePlayGamesLogin::BootstrapInit();
    Simulated::SetGlobalCustomParam(AndroidGlobalLogin::GOOGLE_PLAY_GAMES_CLIENT_ID, "pgs-7.apps");
    Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM, "GooglePlayGames");
    ASSERT_TRUE(StartSdk().Success);
    const auto remembered = StartLogin();
    ASSERT_TRUE(WaitFor([&] { return remembered->Count > 0; }));
    EXPECT_EQ(remembered->Last, Code::AUTH_SUCCESS) << remembered->Message;
    EXPECT_EQ(Sheets(), 0u);

    ASSERT_EQ(AskLogout(), Code::AUTH_SUCCESS);
    const auto chosen = StartLogin();
    ASSERT_TRUE(WaitFor([] { return Simulated::IsLoginPlatformSheetOpen(); }));
    Choose(R"({"platform":"GooglePlayGames"})");
    ASSERT_TRUE(WaitFor([&] { return chosen->Count > 0; }));
    EXPECT_EQ(chosen->Last, Code::AUTH_SUCCESS) << chosen->Message;
    const auto inits = Simulated::Calls(Simulated::PlayGamesSignInClass, "init");
    ASSERT_THAT(inits, SizeIs(2));
    for (const auto& init : inits) {
        EXPECT_EQ(init.Argument<std::string>(1), R"({"id":"pgs-7.apps"})");
    }

    // Play Games restores its own login: the refresh answers as Play Games does.
    const auto refreshed =
        Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::AndroidGlobal, cb); });
    ASSERT_THAT(refreshed, SizeIs(1));
    EXPECT_EQ(refreshed[0].Message, "Not support refresh token.GooglePlayGamesLogin");
}

TEST_F(GlobalLogin, EachWayOutOfTheSheetAnswersTheGameOnce) {
    ASSERT_TRUE(StartSdk().Success);
    const std::tuple<std::string, int, Code, std::string> cases[] = {
        {"", 2003, Code::AUTH_USER_CANCEL, "user canceled"},
        {R"({"platform":""})", 2000, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, "Platform type invalid."},
        {"not an object", 2000, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, "Platform type invalid."},
        {R"({"platform":"Apple"})", 2000, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, "Not support platform.Apple"},
    };
    for (const auto& [data, sheetCode, expected, message] : cases) {
        const auto answers = StartLogin();
        ASSERT_TRUE(WaitFor([] { return Simulated::IsLoginPlatformSheetOpen(); }));
        Choose(data, sheetCode);
        EXPECT_EQ(answers->Count, 1) << data;
        EXPECT_EQ(answers->Last, expected) << data;
        EXPECT_EQ(answers->Message, message);
        EXPECT_FALSE(Simulated::IsLoginPlatformSheetOpen());
    }
}

TEST_F(GlobalLogin, TheBackKeyClosesABindsSheetAndCancelsTheBindOnce) {
    ASSERT_TRUE(StartSdk().Success);
    const auto device = std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "u1"});
    ASSERT_EQ(AskAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(device, done, false); }).Code,
              Code::AUTH_SUCCESS);
    const auto bound = AskAuth([](AuthCallBack done) {
        SDKAuth::BindAccountV3(Global(), done);
        ASSERT_TRUE(WaitFor([] { return Simulated::IsLoginPlatformSheetOpen(); }));
        V3SDKManager::Instance().FireEvent(SDKEventBus::V3EventType::OnAndroidBackPress);
    });
    EXPECT_EQ(bound.Code, Code::AUTH_USER_CANCEL) << bound.Message;
    EXPECT_FALSE(Simulated::IsLoginPlatformSheetOpen());
    EXPECT_TRUE(Server().Requests("/auth2/account_link").empty());
}

TEST_F(GlobalLogin, ABindWhoseAccountLookupFailsAnswersOnceWithoutASheet) {
    ASSERT_TRUE(StartSdk().Success);
    const auto device = std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "u1"});
    ASSERT_EQ(AskAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(device, done, false); }).Code,
              Code::AUTH_SUCCESS);
    Server().Inject("/auth2/account/find", {.Status = 503});
    const auto bound = AskAuth([](AuthCallBack done) { SDKAuth::BindAccountV3(Global(), done); });
    EXPECT_NE(bound.Code, Code::AUTH_SUCCESS) << bound.Message;
    EXPECT_EQ(Sheets(), 0u);
}

TEST_F(GlobalLogin, WithoutTheChannelTheLoginAnswersOnce) {
    Java::Registry::Remove(Simulated::GlobalChannelClass);
    ASSERT_TRUE(StartSdk().Success);
    const auto alone = AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Global(), done, false); });
    EXPECT_EQ(alone.Code, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR);
    EXPECT_EQ(alone.Message, "The android global channel is unavailable.");
}

TEST_F(GlobalLogin, TheRememberedLoginIsRestoredOnlyWhenWhole) {
    ASSERT_TRUE(StartSdk().Success);
    const auto refresh = [] {
        std::string heard;
        SDKLogin::RefreshAccessToken(Platform::AndroidGlobal,
                                     [&](ResultCode code, const std::string& message, const Base::Value&) {
                                         heard = Base::ToText(code) + " " + message;
                                     });
        return heard;
    };
    Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM, "Facebook");
    Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_USER, "10001");
    EXPECT_THAT(refresh(),
                HasSubstr("Error Fail refresh android channel access token,last login auth is empty.Facebook"));
    Engine::ProtectedStorage::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_TOKEN, "stored-token");
    EXPECT_EQ(refresh(), "OK Succeed refresh android channel access token.platform is Facebook");
    EXPECT_EQ(Login::Proxy::P(Platform::Facebook)->Token(), "stored-token");
    Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM, "Line");
    EXPECT_EQ(refresh(), "Error Platform proxy invalid.Line ");

    const auto global = std::static_pointer_cast<AndroidGlobalLogin>(Login::Proxy::P(Platform::AndroidGlobal));
    global->SwitchBindCacheToLogin();
    EXPECT_EQ(Preferences::GetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM), "Line");
    Preferences::SetString(AndroidGlobalLogin::Q9_CACHE_LAST_LOGIN_TYPE, "facebook");
    Preferences::SetString(AndroidGlobalLogin::R5M8_CACHE_LAST_CHARACTER, "{}");
    SDKLogin::Logout(Platform::AndroidGlobal, {});
    EXPECT_EQ(global->GetLastLoginPlatform(), Platform::Unknown);
    EXPECT_FALSE(Engine::ProtectedStorage::GetString(AndroidGlobalLogin::PREFS_LAST_KEY_TOKEN).has_value());
    // The game here is q9, whose older client kept only its login type.
    EXPECT_FALSE(Preferences::HasKey(AndroidGlobalLogin::Q9_CACHE_LAST_LOGIN_TYPE));
    EXPECT_TRUE(Preferences::HasKey(AndroidGlobalLogin::R5M8_CACHE_LAST_CHARACTER));
}

TEST_F(GlobalLogin, LogoutForgetsOnlyTheCacheThatTheGamesOlderClientKept) {
    ASSERT_TRUE(StartSdk().Success);
    // Whether each game's logout deletes the login type and the account list.
    const std::tuple<std::string, bool, bool> games[] = {{"q9", true, false},
                                                         {"Q9CN", true, false},
                                                         {"r5m83", true, false},
                                                         {"R5M8", false, true},
                                                         {"x1", false, false}};
    for (const auto& [game, dropsType, dropsAccounts] : games) {
        V3SDKManager::Instance().appInfo->GameId = game;
        Preferences::SetString(AndroidGlobalLogin::Q9_CACHE_LAST_LOGIN_TYPE, "facebook");
        Preferences::SetString(AndroidGlobalLogin::R5M8_CACHE_LAST_CHARACTER, "{}");
        std::string answer;
        SDKLogin::Logout(Platform::AndroidGlobal, [&](ResultCode code, const std::string& message, const Base::Value&) {
            answer = Base::ToText(code) + " " + message;
        });
        EXPECT_EQ(answer, "OK success") << game;
        EXPECT_EQ(Preferences::HasKey(AndroidGlobalLogin::Q9_CACHE_LAST_LOGIN_TYPE), !dropsType) << game;
        EXPECT_EQ(Preferences::HasKey(AndroidGlobalLogin::R5M8_CACHE_LAST_CHARACTER), !dropsAccounts) << game;
    }
}

TEST_F(GlobalLogin, OlderClientsCachesChooseThePlatformAndTheirPasswordsAreNotLogged) {
    const std::pair<std::optional<std::string>, Platform> spellings[] = {{"googleplay", Platform::GooglePlusV3},
                                                                         {"GooglePlay", Platform::Unknown},
                                                                         {"HuaweiHms", Platform::HuaweiHms},
                                                                         {"discord", Platform::Discord},
                                                                         {std::nullopt, Platform::Unknown}};
    for (const auto& [text, platform] : spellings) {
        EXPECT_EQ(AndroidGlobalLogin::ParseQ9Platform(text), platform) << text.value_or("null");
    }
    Preferences::SetString(AndroidGlobalLogin::R5M8_CACHE_LAST_CHARACTER,
                           R"({"Account_List":[{"logintype":"facebook","password":"r5m8-secret-pw"}]})");
    EXPECT_EQ(AndroidGlobalLogin::ParseR5M8CacheLoginType(), "facebook");
    Preferences::SetString(AndroidGlobalLogin::R5M8_CACHE_LAST_CHARACTER, R"({"Account_List":[]})");
    EXPECT_EQ(AndroidGlobalLogin::ParseR5M8CacheLoginType(), "");
    EXPECT_EQ(DayLog().find("r5m8-secret-pw"), std::string::npos);
}

} // namespace
} // namespace NYX
