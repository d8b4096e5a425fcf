#include "base/codec/Json.h"
#include "devserver/services/account/AccountService.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/GoogleSignIn.h"
#include "host/simulated/vendors/FacebookLogin.h"
#include "platform/vendors/Vendor.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/FBLoginProxy.h"
#include "sdk/login/SDKAuthGoogle.h"
#include "support/sdk/SdkServicesTest.h"

#include <limits>

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Login::Platform;
using Login::ResultCode;
using Simulated::GoogleSignInOutcome;
using testing::HasSubstr;
using testing::IsEmpty;
using Outcome = Simulated::FacebookLogin::Outcome;

struct Heard {
    int Count = 0;
    std::string Text;
};

/// Game code that picks the first character.
class CharacterPicker final : public IAuthCallBack {
public:
    // Counts answers so that a test can step until the first one arrives.
    int Answers = 0;
    std::string Outcome;

    Base::Task<std::optional<std::string>> FilterCharacter(std::vector<CharacterStruct>) override {
        // Names no character and ignores the list; the login that uses this picker is still
        // expected to end in success.
        co_return std::nullopt;
    }
    void OnSuccess(const std::string&) override { Note("success"); }
    void OnCancel() override { Note("cancel"); }
    // A failure is noted as the code's name and the message, so it can't be mistaken for the bare
    // words "success" and "cancel".
    void OnFail(Code code, const std::string& message) override { Note(CodeName(code) + " " + message); }

private:
    void Note(std::string outcome) {
        ++Answers;
        Outcome = std::move(outcome);
    }
};

/// Facebook and Google sign-in against their stand-ins and the local account service.
class SocialLogin : public Testing::SdkServicesTest {
protected:
    SocialLogin() {
        FBLoginProxy::BootstrapInit();
        SDKAuthGoogle::BootstrapInit();
        // From here on the constructor undoes what an earlier test may have scripted, such as a
        // failing Google initialisation or an account without an id token.
        Facebook().Reset();
        Simulated::ScriptGoogleSignIn(GoogleSignInOutcome::Success);
        Simulated::SetGoogleInitSucceeds(true);
        Simulated::SetGoogleAccount({});
    }

    static Simulated::FacebookLogin& Facebook() { return *Simulated::FacebookLogin::Instance(); }

    // For Google the app key serves as the client id; the Facebook tests leave it empty.
    static std::shared_ptr<SDKAuthInitparameter> Param(Platform platform, std::string appKey = {}) {
        return std::make_shared<SDKAuthInitparameter>(
            SDKAuthInitparameter{.Platform = platform, .Udid = "udid-1", .AppKey = std::move(appKey)});
    }

    /// Runs `call` and steps until it has answered; a second answer, even a late one, fails the test.
    static std::pair<Code, std::string> AskAuth(const std::function<void(AuthCallBack)>& call) {
        const auto heard = std::make_shared<Heard>();
        Code code = Code::AUTH_UNKNOWN_ERROR;
        call([heard, &code](Code c, const std::string& message, const Base::Value&) {
            ++heard->Count;
            EXPECT_EQ(heard->Count, 1) << "Answered again: " << message;
            code = c;
            heard->Text = message;
        });
        // Stops at the first answer and gives up after 300 rounds, so a call that never answers
        // fails the count check below instead of hanging the run.
        for (int drain = 0; drain < 300 && heard->Count == 0; ++drain) {
            Settle();
        }
        EXPECT_EQ(heard->Count, 1) << "No answer.";
        // Five more rounds give a second answer time to arrive, which the check inside the
        // callback then fails.
        for (int drain = 0; drain < 5; ++drain) {
            Settle();
        }
        return {code, heard->Text};
    }

    /// The same for a channel's own callback.
    static Heard AskChannel(const std::function<void(Login::LoginCallBack)>& call) {
        // Shared with the callback, so an answer that comes after this helper has returned still
        // writes to live memory.
        const auto heard = std::make_shared<Heard>();
        call([heard](ResultCode code, const std::string& message, const Base::Value&) {
            ++heard->Count;
            heard->Text = Base::ToText(code) + " " + message;
        });
        for (int drain = 0; drain < 300 && heard->Count == 0; ++drain) {
            Settle();
        }
        for (int drain = 0; drain < 5; ++drain) {
            Settle();
        }
        // Nothing is asserted about the count here, unlike in AskAuth, so a test can also expect
        // silence. With several answers, Text is that of the last one.
        return *heard;
    }

    // Needs at least one matching request, since back() on an empty list is undefined.
    DevServer::Request Last(const std::string& pattern) { return Server().Requests(pattern).back(); }
    DevServer::AccountService& Accounts() { return m_Accounts; }

private:
    // Attaches to the base fixture's server and gateway, which already exist because a base class
    // is constructed before the members of the derived one.
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key"}};
};

TEST_F(SocialLogin, AFacebookLoginAuthorisesTheTokenAsTheUserOfEveryConfiguredApp) {
    ASSERT_TRUE(StartSdk().Success);
    // Two app ids, so that the joined form shows: the Facebook id 10001 becomes the user
    // 10001:A1_B2.
    Facebook().SetAppIds({"A1", "B2"});
    Facebook().SetAccount("10001", "EAAB-first-token", {{"first_name", "Ann"}, {"last_name", "Lee"}});
    const auto [code, message] =
        AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(Platform::Facebook), done, false); });
    ASSERT_EQ(code, Code::AUTH_SUCCESS) << message;

    const DevServer::Request authorize = Last("/auth2/authorize");
    // The user sent to the service is the platform's name, a colon and the proxy's UserId; the
    // password is the Facebook token itself.
    EXPECT_EQ(authorize.Field("user"), "facebook:10001:A1_B2");
    EXPECT_EQ(authorize.Field("password"), "EAAB-first-token");
    EXPECT_THAT(Facebook().Calls(), testing::Contains("LogInWithReadPermissions public_profile,email"));
    const auto proxy = Login::Proxy::P(Platform::Facebook);
    EXPECT_EQ(proxy->UserId(), "10001:A1_B2");
    // 2030-01-01 in ticks of 100 ns since the year 1.
    EXPECT_EQ(SDKLogin::ExpiresTime(), "640290528000000000");

    // The profile keeps the plain Facebook id, and its picture address, which holds the token, is kept protected.
    const auto& user = std::static_pointer_cast<FBLoginProxy>(proxy)->UserInfo();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->UserId, "10001");
    EXPECT_EQ(user->UserName, "Ann:Lee");
    EXPECT_EQ(user->AvatarURL, "https://graph.facebook.com/10001/picture?access_token=EAAB-first-token");
    const auto stored = SdkUserTable::Ins().GetLastInfo();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->AvatarURL, user->AvatarURL);
    // The record read back above holds this token inside its picture address, so finding it in no
    // file shows that the record was stored in another form, not that it was never written.
    EXPECT_THAT(FilesContaining("EAAB-first-token"), IsEmpty());
}

TEST(FacebookExpiry, ATimeThatNoTickCountNamesIsNoExpiry) {
    // The text is (seconds + 62135596800) * 10^7. For 1893456000 that is 64029052800 * 10^7 =
    // 640290528000000000. The accepted range runs from the first second of year 1, which gives
    // "0", to the last second of year 9999, and one second past either end gives an empty text.
    // The range has to be checked before the arithmetic, because the two 64-bit extremes would
    // overflow it.
    const std::pair<int64_t, const char*> cases[] = {
        {1893456000, "640290528000000000"},
        {-62135596800, "0"},
        {253402300799, "3155378975990000000"},
        {253402300800, ""},
        {-62135596801, ""},
        // A browser sign-in takes lifetimes up to 1e15 seconds; ticks of these pass 64 bits.
        {1'700'000'000 + 1'000'000'000'000'000, ""},
        {std::numeric_limits<int64_t>::max(), ""},
        {std::numeric_limits<int64_t>::min(), ""},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(FBLoginProxy::ExpiryText(seconds), text) << seconds;
    }
}

TEST_F(SocialLogin, EachFacebookFailureReachesTheGameOnce) {
    ASSERT_TRUE(StartSdk().Success);
    // The last column is a part the message must contain, so an empty one accepts any message. In
    // the row that answers twice it is AskAuth that fails the test on a second answer.
    const std::tuple<Outcome, Code, std::string> cases[] = {
        {Outcome::Cancel, Code::AUTH_USER_CANCEL, "user canceled"},
        {Outcome::Fail, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, "FB normal login, Unknown error=The Facebook app"},
        {Outcome::Empty, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, "FB normal login, Unknown error="},
        {Outcome::Twice, Code::AUTH_SUCCESS, ""},
    };
    for (const auto& [outcome, expected, text] : cases) {
        Facebook().Script(outcome);
        Facebook().LogOut();
        const std::string before = Login::Proxy::P(Platform::Facebook)->Token();
        const auto [code, message] =
            AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(Platform::Facebook), done, false); });
        EXPECT_EQ(code, expected) << message;
        EXPECT_THAT(message, HasSubstr(text));
        if (expected != Code::AUTH_SUCCESS) {
            EXPECT_EQ(Login::Proxy::P(Platform::Facebook)->Token(), before) << "a failed login keeps the last token";
        }
    }

    // A good Facebook login that the account service cannot take.
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).first, Code::AUTH_SUCCESS);
    // Facebook accepts the player here and the account service then answers 503, so the failure
    // comes after the channel's part is done. Only a non-success is required; the exact code is
    // left open.
    Server().Inject("/auth2/authorize", {.Status = 503});
    const auto [code, message] =
        AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(Platform::Facebook), done, false); });
    EXPECT_NE(code, Code::AUTH_SUCCESS) << message;
}

TEST_F(SocialLogin, AFacebookLoginWithoutItsParametersOrItsSdkIsRefused) {
    ASSERT_TRUE(StartSdk().Success);
    // Going straight to the facade skips InitAndLoginV3, which is what supplies the parameters.
    // The proxy refuses before it asks Facebook, hence the empty call list.
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::Login(Platform::Facebook, cb); }).Text,
              "Error FB login,Parameter is empty");
    EXPECT_THAT(Facebook().Calls(), IsEmpty());

    // Removes the Facebook SDK for the whole process, so it is installed again at the end of the
    // test.
    Vendors::Vendor<Vendors::FacebookLogin>::Install(nullptr);
    const auto [code, message] =
        AskAuth([](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(Platform::Facebook), done, false); });
    EXPECT_EQ(code, Code::AUTH_UNKNOWN_ERROR);
    EXPECT_THAT(message, HasSubstr("SDK is missing"));
    Simulated::InstallFacebookLogin();
}

TEST_F(SocialLogin, AProfileReadFailsWithTheGraphsErrorAndARefreshNeedsALogin) {
    ASSERT_TRUE(StartSdk().Success);
    // Nobody has logged in yet in this test, so there is no token to refresh.
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::RefreshAccessToken(Platform::Facebook, cb); }).Text,
              "Error FB refresh token with Unknown platform,Error=No current access token to refresh.");
    Facebook().FailGraph("Unsupported get request.");
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::GetUserInfoWithThirdChannel(Platform::Facebook, cb); }).Text,
              "Error Fail get normal fb user info.Error=Unsupported get request.");
    Facebook().FailGraph("");
    Facebook().Script(Outcome::Never);
    // Facebook never answers here. AskChannel goes through all its rounds and returns a count of
    // 0.
    const Heard silent = AskChannel([](auto cb) { SDKLogin::RefreshAccessToken(Platform::Facebook, cb); });
    EXPECT_EQ(silent.Count, 0);
}

TEST_F(SocialLogin, BindingFacebookRefusesAnIdentityWithCharactersAndAFailedLink) {
    // This is the one test in the fixture that also signs in with an account and password, on
    // Platform::Anonymous. Its proxy is set up before StartSdk, like the two in the constructor.
    AMLoginProxy::BootstrapInit();
    ASSERT_TRUE(StartSdk().Success);
    // The Facebook identity plays a character of its own.
    auto player = std::make_shared<CharacterPicker>();
    auto withCharacter = Param(Platform::Facebook);
    withCharacter->ClientInfo = Base::ValueMap{{"server_id", "1"}};
    SDKAuth::UnifiedLogin(withCharacter, player);
    // UnifiedLogin answers through the player object instead of a callback, so the wait of AskAuth
    // is written out here on its counter.
    for (int drain = 0; drain < 300 && player->Answers == 0; ++drain) {
        Settle();
    }
    ASSERT_EQ(player->Outcome, "success");
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).first, Code::AUTH_SUCCESS);

    // The Facebook session has ended by now. This device account is a separate one, and it is the
    // one the binds below try to link Facebook to.
    const auto device = std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "udid-1"});
    ASSERT_EQ(AskAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(device, done, false); }).first,
              Code::AUTH_SUCCESS);
    // Kept to show at the end that neither refused bind moved the session to another account.
    const std::string account = Hub().AccountId();
    const auto bind = [] {
        return AskAuth([](AuthCallBack done) { SDKAuth::BindAccountV3(Param(Platform::Facebook), done); }).first;
    };
    // The Facebook identity already has the character made above, so the bind is refused on the
    // client: no account_link request goes out.
    EXPECT_EQ(bind(), Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_HAS_CHARACTERS);
    // A bind starts from a fresh Facebook login.
    EXPECT_THAT(Facebook().Calls(), testing::Contains("LogOut"));
    EXPECT_EQ(Server().Requests("/auth2/account_link").size(), 0u);

    // Another Facebook user, without characters, gets past that check, so the second bind does
    // reach the link request, which the server is told to refuse.
    Facebook().SetAccount("20002", "EAAB-second-token", {});
    Server().Serve("/auth2/account_link", DevServer::Response::Json(R"({"success":false})"));
    EXPECT_EQ(bind(), Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR);
    // No app ids are set in this test, so the user is the plain id, without the suffix seen in
    // 10001:A1_B2.
    EXPECT_EQ(Last("/auth2/account_link").Field("user"), "facebook:20002");
    // The link request carries the token of the device account, the session that is to gain the
    // Facebook identity.
    EXPECT_EQ(Last("/auth2/account_link").Header("Authorization"), "Bearer " + Hub().AccountToken());
    EXPECT_EQ(Hub().AccountId(), account);
}

TEST_F(SocialLogin, AGoogleSignInAuthorisesTheIdTokenAsTheAccountOfTheClient) {
    ASSERT_TRUE(StartSdk().Success);
    const auto [code, message] = AskAuth(
        [](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(Platform::GooglePlusV3, "web-client-7"), done, false); });
    ASSERT_EQ(code, Code::AUTH_SUCCESS) << message;
    const DevServer::Request authorize = Last("/auth2/authorize");
    // The client id given as the app key comes back after the @, so the same Google account under
    // another client is another user to the service.
    EXPECT_EQ(authorize.Field("user"), "googleplusv3:110000000000000000001@web-client-7");
    EXPECT_EQ(authorize.Field("password"), "eyJhbGciOiJSUzI1NiJ9.google-id-token.sig");
    // The exact list matters: one initialisation with the client id and one login, with nothing
    // repeated.
    EXPECT_EQ(Simulated::GoogleSignInCalls(), (std::vector<std::string>{"Initialize web-client-7", "Login false"}));
    const auto& user = std::static_pointer_cast<SDKAuthGoogle>(Login::Proxy::P(Platform::GooglePlusV3))->UserInfo();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->UserName, "Ann Lee");
    EXPECT_EQ(user->ServerAuthCode, "4/0server-code");
    EXPECT_EQ(SDKLogin::Email(), "ann@example.com");
}

TEST_F(SocialLogin, EachGoogleFailureReachesTheGameOnce) {
    ASSERT_TRUE(StartSdk().Success);
    // The columns are the outcome, the code and a part of the message, as in the Facebook table.
    // The successful row comes last and leaves the proxy with a good token for the step after the
    // loop.
    const std::tuple<GoogleSignInOutcome, Code, std::string> cases[] = {
        {GoogleSignInOutcome::Cancel, Code::AUTH_USER_CANCEL, "user canceled"},
        {GoogleSignInOutcome::Fail, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR, "Sign-in failed: developer error."},
        {GoogleSignInOutcome::Twice, Code::AUTH_SUCCESS, ""},
    };
    for (const auto& [outcome, expected, text] : cases) {
        Simulated::ScriptGoogleSignIn(outcome);
        const auto [code, message] = AskAuth(
            [](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(Platform::GooglePlusV3, "web-7"), done, false); });
        EXPECT_EQ(code, expected) << message;
        EXPECT_THAT(message, HasSubstr(text));
    }

    // A sign-in with no id token keeps the last good pair.
    const auto proxy = Login::Proxy::P(Platform::GooglePlusV3);
    // The proxy has to check the new result before it overwrites what it holds; otherwise the
    // empty id token would replace the good one.
    Simulated::SetGoogleAccount({.IdToken = ""});
    Simulated::ScriptGoogleSignIn(GoogleSignInOutcome::Success);
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::Login(Platform::GooglePlusV3, cb); }).Text,
              "Error Google login result has no account id or id token.");
    EXPECT_EQ(proxy->Token(), "eyJhbGciOiJSUzI1NiJ9.google-id-token.sig");

    // A bind lets the player pick another account.
    Simulated::SetGoogleAccount({});
    EXPECT_THAT(AskChannel([](auto cb) { SDKLogin::Login(Platform::GooglePlusV3, cb, false, "isBind"); }).Text,
                HasSubstr("OK"));
    // The extra argument "isBind" is what turns the wrapper call from Login into SwitchAccount.
    EXPECT_EQ(Simulated::GoogleSignInCalls().back(), "SwitchAccount");
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::RefreshAccessToken(Platform::GooglePlusV3, cb); }).Text,
              "Error Not support refresh token.");
}

TEST_F(SocialLogin, AGoogleSignInWithoutItsClientOrItsWrapperAnswersAnError) {
    ASSERT_TRUE(StartSdk().Success);
    // Signing out before any initialisation counts as done, so the answer is OK and not an error.
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::Logout(Platform::GooglePlusV3, cb); }).Text, "OK None initialed.");
    // When Init is given no client id it falls back to Extension. With that empty too, it must
    // answer an error.
    SDKAuthImplement::Instance().Extension = Base::Value();
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::Init(Platform::GooglePlusV3, cb); }).Text,
              "Error Google login init, client id is empty.");
    // An Extension of another kind than text still names the client by its text.
    SDKAuthImplement::Instance().Extension = Base::Value(int64_t{4242});
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::Init(Platform::GooglePlusV3, cb); }).Text, "OK Google sign-in ready.");
    EXPECT_EQ(Simulated::GoogleSignInCalls().back(), "Initialize 4242");

    // From here the client id is passed as an argument, so the error comes from the wrapper and
    // not from a missing id.
    Simulated::SetGoogleInitSucceeds(false);
    EXPECT_EQ(AskChannel([](auto cb) { SDKLogin::Init(Platform::GooglePlusV3, cb, "web-7"); }).Text,
              "Error Google sign-in is not configured.");

    auto& wrapper = Simulated::Define(Simulated::GoogleSignInClass);
    // An exception thrown by the wrapper has to become one error answer to the caller instead of
    // escaping from the login call.
    wrapper.Override("Login",
                     [](bool) { throw Java::JavaException("java.lang.IllegalStateException", "no activity"); });
    const Heard failed = AskChannel([](auto cb) { SDKLogin::Login(Platform::GooglePlusV3, cb); });
    EXPECT_EQ(failed.Count, 1);
    EXPECT_THAT(failed.Text, HasSubstr("Error Google Auth NativeLogin error: "));
    // Gives the wrapper its own Login back for whatever uses the class next.
    wrapper.RemoveOverrides("Login");
}

TEST_F(SocialLogin, AGoogleCallerMayStartAgainFromItsAnswer) {
    ASSERT_TRUE(StartSdk().Success);
    SDKAuthImplement::Instance().Extension = Base::Value();
    // The proxy is used directly, without the facade, so that the channel itself has to cope with
    // being called from its own answer. The reference stays good because the registry keeps the
    // proxy.
    Login::Proxy& google = *Login::Proxy::P(Platform::GooglePlusV3);
    auto heard = std::make_shared<std::vector<std::string>>();
    // Each answer starts the next step on the channel itself, then goes on using what it holds: the answer at once of
    // a missing client id, then those of the wrapper's initialisation and sign-out, which come later.
    google.Init(
        [&google, heard](ResultCode, const std::string& first, const Base::Value&) {
            // This call may replace the callback the channel holds while that callback is still
            // running. Its captures and the message are read again afterwards, so the channel must
            // keep both alive until the callback returns.
            google.Init(
                [&google, heard](ResultCode, const std::string& second, const Base::Value&) {
                    google.Logout([&google, heard](ResultCode, const std::string& third, const Base::Value&) {
                        google.Logout([heard](ResultCode, const std::string& fourth, const Base::Value&) {
                            heard->push_back(fourth);
                        });
                        heard->push_back(third);
                    });
                    heard->push_back(second);
                },
                "web-7", "", false);
            // Recorded after the nested Init has been started. That one answers later, so the four
            // texts still arrive in order; an answer at once would land ahead of this one.
            heard->push_back(first);
        },
        "", "", false);
    StepUntil(
        [&] {
            Settle();
            return heard->size() == 4;
        },
        10);
    EXPECT_THAT(*heard, testing::ElementsAre("Google login init, client id is empty.", "Google sign-in ready.",
                                             "Signed out.", "Signed out."));
}

TEST_F(SocialLogin, NoChannelTokenReachesALogACollectorRecordOrAPlainFile) {
    // Logs and collector records are switched on before the SDK starts. Without them the searches
    // below would find nothing and prove nothing.
    EnableLogs();
    Services().SetSwitch("enable_log", true);
    ASSERT_TRUE(StartSdk().Success);
    UploadLogUtil::Instance().IsEnableLog = true;
    const auto login = [](Platform platform, const std::string& appKey) {
        return AskAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(Param(platform, appKey), done, false); }).first;
    };
    ASSERT_EQ(login(Platform::Facebook, ""), Code::AUTH_SUCCESS);
    ASSERT_EQ(login(Platform::GooglePlusV3, "web-7"), Code::AUTH_SUCCESS);
    Settle();

    const std::string logs = DayLog();
    const std::string records = Base::Json::Write(Services().Reports()) + Base::Json::Write(Services().KeySteps());
    // Shows that the login was logged at all, so the absence of the secrets below means something.
    EXPECT_THAT(logs, HasSubstr("SDKAuthGoogle onLoginResult success"));
    // Two of these are only parts of longer values: "google-id-token" is the middle of the whole
    // id token, so a log line that cut off its ends would still be caught.
    for (const std::string secret : {"EAAB-simulated-token", "google-id-token", "4/0server-code"}) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
        EXPECT_EQ(records.find(secret), std::string::npos) << secret;
        EXPECT_THAT(FilesContaining(secret), IsEmpty()) << secret;
    }
}

} // namespace
} // namespace NYX
