/*
 * Exercises the logins that prove a mailbox, a phone number or an operator's token, both through
 * the account API and directly at the channel proxies. A check request trades the code or token
 * for a credential, the credential goes to /auth2/authorize as the password, and what the channel
 * keeps in preferences and protected storage lets a later login skip the check. Whole logins start
 * with StartSdk, while narrower tests make a channel's entry with Configure and script the
 * server's replies. Further tests cover a session that goes away in the middle of a login, secrets
 * in logs and files, and the device queries.
 */
#include "ChannelLoginTest.h"

#include "base/codec/Json.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/OneClick.h"
#include "host/simulated/studio/Wechat.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/MailboxLoginProxy.h"
#include "sdk/login/OneClickLogin.h"
#include "sdk/login/PhoneLoginProxy.h"
#include "sdk/login/WechatLoginProxy.h"

namespace NYX {
namespace {

using Testing::Meanwhile;

using Code = AuthV3CallbackCode;
using DevServer::AntiAddiction;
using DevServer::Response;
using Login::Platform;
using Login::ResultCode;
using Simulated::StudioAnswer;
using testing::HasSubstr;
using testing::SizeIs;

constexpr const char* Mail = "player@example.com";
constexpr const char* PhoneNumber = "13800138000";

// Success is a code of the account API, as LogIn and AskAuth give it; Ok and Error are codes of
// the channels, as Init, ChannelLogin and Refresh give them.
constexpr auto Success = Code::AUTH_SUCCESS;
constexpr auto Ok = ResultCode::OK;
constexpr auto Error = ResultCode::Error;

// A missing key and an empty value both read as "", so the tests compare with "" to see that a
// password was forgotten.
std::string Stored(const char* key) {
    return Engine::ProtectedStorage::GetString(key).value_or("");
}

// Reads the plain preferences, where the channels keep the address or the number's hash. Their
// passwords are in protected storage and are read with Stored.
std::string Kept(const char* key) {
    return Engine::Preferences::GetString(key);
}

// LogIn takes the whole way through the account API, including the authorisation at the account
// service. Init, ChannelLogin, Refresh and Call stop at the channel, so they show what the channel
// does before any authorisation.
class CodeLogins : public Testing::ChannelLoginTest {
protected:
    // Only the three channels under test are registered here. The anonymous and WeChat proxies are
    // added by the tests that need them.
    CodeLogins() {
        MailboxLoginProxy::BootstrapInit();
        PhoneLoginProxy::BootstrapInit();
        OneClickLogin::BootstrapInit();
    }

    // Hides the base class's LogIn, which returns every answer; this one expects exactly one. The
    // device id is set here, over any that the caller gave.
    static auto LogIn(SDKAuthInitparameter param) {
        param.Udid = "udid-1";
        return AskAuth([&](AuthCallBack done) {
            SDKAuth::InitAndLoginV3(std::make_shared<SDKAuthInitparameter>(param), done, false);
        });
    }

    // The platform's proxy must have been registered, because the pointer is dereferenced
    // unchecked.
    static Login::Proxy& Channel(Platform platform) { return *Login::Proxy::P(platform); }

    // Takes a pointer to member, so that any proxy operation with only a callback, such as Logout,
    // can be run and waited for in the same way.
    static auto Call(Platform platform, void (Login::Proxy::*operation)(Login::LoginCallBack)) {
        return AskLogin([&](Login::LoginCallBack done) { (Channel(platform).*operation)(done); });
    }
    // The two texts are empty, so what Init accepts or refuses depends on the entry that Configure
    // made for the platform.
    static auto Init(Platform platform) {
        return AskLogin([&](Login::LoginCallBack done) { Channel(platform).Init(done, "", "", false); });
    }
    static auto ChannelLogin(Platform platform) {
        return AskLogin([&](Login::LoginCallBack done) { SDKLogin::Login(platform, done); });
    }
    static auto Refresh(Platform platform) {
        return AskLogin([&](Login::LoginCallBack done) { Channel(platform).RefreshAccessToken(done, false); });
    }

    /// The authorisations with a channel's credentials that the account service was asked for, as user and password.
    std::vector<std::pair<std::string, std::string>> Authorisations() {
        std::vector<std::pair<std::string, std::string>> asked;
        for (const DevServer::Request& request : Server().Requests("/auth2/authorize")) {
            // Leaves out requests without a user and the guest logins of LogInAnonymously, so that
            // index 0 is the first authorisation of the channel under test.
            if (!request.Field("user").empty() && !request.Field("user").starts_with("anonymous:")) {
                asked.emplace_back(request.Field("user"), request.Field("password"));
            }
        }
        return asked;
    }

    /// As after a login with another platform: the session cannot be renewed for this one, so its next login goes
    /// through the channel.
    static void EndSession() { Hub().SetLastLoginPalform("Anonymous"); }

    /// A player needs a session of the device's own account before a code may be mailed.
    static void LogInAnonymously() {
        // Registering here keeps the tests without a guest free of this channel. The ASSERT below
        // leaves only this helper when it fails; the calling test goes on.
        AMLoginProxy::BootstrapInit();
        ASSERT_EQ(LogIn({.Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1"}).Code,
                  Success);
    }

    // Takes the code from the account service's log instead of a mailbox. The latest code wins,
    // and the result is empty if none was mailed.
    std::string VerifyMail() {
        EXPECT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::GetMailboxCode(Mail, done); }).Code, Success);
        return Accounts().MailedCode(Mail);
    }
};

// Follows one address through four mailbox logins: with nothing, with a fresh code, with what was
// kept, and with a kept password that is no longer valid.
TEST_F(CodeLogins, AMailboxProvesItsAddressOnceAndThenLogsInWithWhatItKept) {
    ASSERT_TRUE(StartSdk().Success);
    LogInAnonymously();
    const std::string code = VerifyMail();
    ASSERT_THAT(code, SizeIs(6));
    // Asking for a code keeps nothing by itself, so a login without address and code still has
    // nothing to fall back on.
    EXPECT_FALSE(SDKAuth::CheckLocalMailboxData());
    EXPECT_EQ(LogIn({.Platform = Platform::Email}).Code, Code::AUTH_MAILBOX_LOGIN_NONE_CACHED_ERROR);

    const auto first = LogIn({.Platform = Platform::Email, .Code = code, .MailAddress = Mail});
    EXPECT_EQ(first.Code, Success) << first.Message;
    // A size of 1 also shows that the refused login above never reached the authorisation.
    ASSERT_THAT(Authorisations(), SizeIs(1));
    EXPECT_EQ(Authorisations()[0].first, std::string("email:") + Mail);
    // The password is sent as JSON text, and the same text is kept, so a later login can send it
    // again unchanged.
    const std::string token = Authorisations()[0].second;
    EXPECT_THAT(token, testing::StartsWith(R"({"password":")"));
    EXPECT_EQ(Kept(MailboxLoginProxy::PREFS_LAST_Mailbox_Address), Mail);
    EXPECT_EQ(Stored(MailboxLoginProxy::PREFS_LAST_Mailbox_PASSWORD), token);
    EXPECT_TRUE(SDKAuth::CheckLocalMailboxData());
    EXPECT_EQ(MailboxLoginProxy::GetMailboxAddressSaved("none"), Mail);

    // The next start has neither address nor code, and sends what was kept.
    EndSession();
    const auto again = LogIn({.Platform = Platform::Email});
    EXPECT_EQ(again.Code, Success) << again.Message;
    // Still the one check from the first login: the kept password went straight to the
    // authorisation.
    EXPECT_THAT(Server().Requests("/auth2/email/verify/verification/code"), SizeIs(1));
    EXPECT_EQ(Authorisations().back().second, token);
    EXPECT_EQ(Accounts().AccountOf(std::string("email:") + Mail), Hub().AccountId());

    // A code checked on another device issues a new password: the kept one is refused and forgotten, and without an
    // address the login then fails.
    const std::string other = VerifyMail();
    // Calls the check directly instead of logging in, so the service issues a new password while
    // this device still holds the old one.
    ASSERT_EQ(
        AskAuth([&](AuthCallBack done) { SDKAuthImplement::Instance().VerifyMailboxCode(Mail, other, done); }).Code,
        Success);
    EndSession();
    EXPECT_NE(LogIn({.Platform = Platform::Email}).Code, Success);
    // The old password was really sent and refused. The loss of the kept login below is therefore
    // the result of that refusal, not of a check made on the device.
    EXPECT_EQ(Authorisations().back().second, token);
    EXPECT_EQ(Stored(MailboxLoginProxy::PREFS_LAST_Mailbox_PASSWORD), "");
    EXPECT_FALSE(SDKAuth::CheckLocalMailboxData());
}

// By these cases a plus sign may stand before the @ but not after it, a hyphen in the domain needs
// a word character on both sides, and letters of any script count. Surrounding or inner white
// space, even a final line break, is refused.
TEST_F(CodeLogins, AnAddressNeedsWordsAroundOneAtAndADottedDomain) {
    const std::pair<std::string, bool> cases[] = {
        {"a@b.c", true},
        {"first.last+tag@mail.example-one.com", true},
        {"用户_1@例子.中国", true},
        {"a@localhost", false},
        {"a..b@x.y", false},
        {".a@x.y", false},
        {"a@x.y.", false},
        {"a@x-.y", false},
        {"a@@x.y", false},
        {"a+b@x+y.z", false},
        {"a b@x.y", false},
        {"a@x.y\n", false},
        {"   ", false},
        {std::string(200000, 'a') + "@" + std::string(200000, 'b') + ".c", true},
    };
    // The last address has 400,003 characters. A matcher that recurses for each character can run
    // out of stack on it, so the case guards the way the check is done as well as its result.
    for (const auto& [address, valid] : cases) {
        // Cuts the address to 40 characters, so that a failure with the long one stays readable.
        EXPECT_EQ(MailboxLoginProxy::IsMailAddressValid(address), valid) << address.substr(0, 40);
    }
}

TEST_F(CodeLogins, InitialisationRefusesWhatIsMissingUnlessALoginIsKept) {
    Discover();
    // No entry has been made for either platform yet, which is a different refusal from an entry
    // with empty fields.
    EXPECT_EQ(Init(Platform::Email).Message, "Mailbox Login init, config is empty.");
    EXPECT_EQ(Init(Platform::Phone).Message, "Phone Login init, config is empty.");
    struct Case {
        SDKAuthInitparameter Param;
        const char* Message;
    };
    // The cases follow the order of the checks: first the address or number, then the code. A code
    // of one space counts as missing for the mailbox but is accepted for the phone. The texts are
    // compared exactly, including their spelling.
    const Case cases[] = {
        {{.Platform = Platform::Email}, "Mailbox Login init, mail address is empty."},
        {{.Platform = Platform::Email, .MailAddress = "a@localhost"}, "Mailbox Login init, mail address is inValid."},
        {{.Platform = Platform::Email, .Code = " ", .MailAddress = Mail}, "Mailbox Login init, code is empty."},
        {{.Platform = Platform::Email, .Code = "123456", .MailAddress = Mail}, "Success"},
        {{.Platform = Platform::Phone}, "Phone Login init, phone is empty."},
        {{.Platform = Platform::Phone, .Phone = PhoneNumber}, "Phone Login init, code is empty."},
        {{.Platform = Platform::Phone, .Phone = PhoneNumber, .Code = " "}, "Success"},
    };
    for (const Case& c : cases) {
        // Each case gets its own entry, so no field of the case before can make it pass.
        Configure(c.Param);
        const auto heard = Init(c.Param.Platform);
        EXPECT_EQ(heard.Message, c.Message);
        EXPECT_EQ(heard.Code, std::string(c.Message) == "Success" ? Ok : Error);
    }

    // A kept login needs neither number nor code; a blank one counts for the phone, not for the mailbox.
    Configure({.Platform = Platform::Phone});
    Engine::Preferences::SetString(PhoneLoginProxy::PREFS_LAST_Phone_Number, "ph-1");
    Engine::ProtectedStorage::SetString(PhoneLoginProxy::PREFS_LAST_Phone_Password, R"({"password":"p"})");
    EXPECT_EQ(Init(Platform::Phone).Message, "Success");
    Configure({.Platform = Platform::Email});
    // Address and password are both present here, but the address is only a space. The mailbox
    // treats it as missing, and the login then stops at the failed initialisation instead of
    // sending the kept password.
    Engine::Preferences::SetString(MailboxLoginProxy::PREFS_LAST_Mailbox_Address, " ");
    Engine::ProtectedStorage::SetString(MailboxLoginProxy::PREFS_LAST_Mailbox_PASSWORD, R"({"password":"p"})");
    EXPECT_EQ(Init(Platform::Email).Message, "Mailbox Login init, mail address is empty.");
    EXPECT_EQ(ChannelLogin(Platform::Email).Message, "Mailbox login, init failed.");
    Engine::Preferences::SetString(PhoneLoginProxy::PREFS_LAST_Phone_Number, " ");
    EXPECT_EQ(Init(Platform::Phone).Message, "Success");
    EXPECT_EQ(ChannelLogin(Platform::Phone).Code, Ok) << "A blank number is not empty, and so a kept login.";

    // Comes last because an empty game version stops the initialisation even with a kept login,
    // which would spoil the steps above.
    V3SDKManager::Instance().appInfo->GameVersion.clear();
    EXPECT_EQ(Init(Platform::Phone).Message, "Phone Login init, game version is empty.Forgot init?");
}

TEST_F(CodeLogins, AMailboxCheckWithoutAPasswordFailsWhateverTheServerSaid) {
    Discover();
    // InitSuccess is set by hand, so that the login can be tested without going through Init
    // first.
    Configure({.Platform = Platform::Email, .InitSuccess = true, .Code = "123456", .MailAddress = Mail});
    // A success flag without a password, a refusal, an array, a blank password, and a page that is
    // not JSON. None of them holds a usable email_password, and that alone decides, whatever the
    // success flag says.
    const Response replies[] = {
        Response::Json(R"({"success":true})"),    Response::Json(R"({"success":false,"error_code":5006})"),
        Response::Json(R"(["email_password"])"),  Response::Json(R"({"email_password":"  "})"),
        Response::Text("<html>busy</html>", 503),
    };
    for (const Response& reply : replies) {
        SCOPED_TRACE(reply.Body);
        Server().Serve("/auth2/email/verify/verification/code", reply);
        const auto heard = ChannelLogin(Platform::Email);
        EXPECT_EQ(heard.Code, Error);
        EXPECT_EQ(Channel(Platform::Email).UserId(), "");
    }
    Server().Inject("/auth2/email/verify/verification/code", {.DropAfter = 0});
    EXPECT_EQ(ChannelLogin(Platform::Email).Code, Error) << "A dropped connection";
    // Checked after all six failures, so that none of them can have left half a login behind for
    // the next start.
    EXPECT_EQ(Kept(MailboxLoginProxy::PREFS_LAST_Mailbox_Address), "");
    EXPECT_FALSE(MailboxLoginProxy::IsMailboxPasswordSaved());

    Server().Serve("/auth2/email/verify/verification/code", Response::Json(R"({"email_password":"pw-1"})"));
    EXPECT_EQ(ChannelLogin(Platform::Email).Code, Ok);
    // The bare password pw-1 from the reply has been wrapped into the JSON text that the
    // authorisation is sent.
    EXPECT_EQ(Channel(Platform::Email).Token(), R"({"password":"pw-1"})");

    // A refresh is for a kept login only; logging out forgets it.
    EXPECT_EQ(Refresh(Platform::Email).Message, "email address has already set, please call normal login");
    // The entry used so far has an address and a code, which Refresh rejects in favour of a normal
    // login. A bare entry leaves only the kept login to refresh.
    Configure({.Platform = Platform::Email});
    EXPECT_EQ(Refresh(Platform::Email).Code, Ok);
    const auto out = Call(Platform::Email, &Login::Proxy::Logout);
    EXPECT_EQ(out.Code, Ok);
    EXPECT_TRUE(out.Data.IsNull());
    EXPECT_EQ(Kept(MailboxLoginProxy::PREFS_LAST_Mailbox_Address), "");
    EXPECT_EQ(Stored(MailboxLoginProxy::PREFS_LAST_Mailbox_PASSWORD), "");
    EXPECT_EQ(Refresh(Platform::Email).Message, "Not Exit Local Mailbox Login Data");
}

TEST_F(CodeLogins, APhoneKeepsItsHashAndTakesItsPasswordFromTheAuthorisation) {
    ASSERT_TRUE(StartSdk().Success);
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::RequestPhoneCode(PhoneNumber, done); }).Code, Success);
    const auto code = Sms().LastCode(PhoneNumber);
    ASSERT_TRUE(code);
    EXPECT_EQ(LogIn({.Platform = Platform::Phone}).Code, Code::AUTH_PHONE_LOGIN_NONE_CACHED_ERROR);

    EXPECT_EQ(LogIn({.Platform = Platform::Phone, .Phone = PhoneNumber, .Code = *code}).Code, Success);
    // The account is named by the hash of the number, and the hash is also what the preferences
    // keep in place of the number itself.
    const std::string hash = AntiAddiction::PhoneHash(PhoneNumber);
    ASSERT_THAT(Authorisations(), SizeIs(1));
    EXPECT_EQ(Authorisations()[0].first, "phone:" + hash);
    EXPECT_THAT(Authorisations()[0].second, testing::StartsWith(R"({"verification_token":")"));
    EXPECT_EQ(Kept(PhoneLoginProxy::PREFS_LAST_Phone_Number), hash);
    // The mailbox keeps the very text it sent, but the phone does not. Its first authorisation
    // carries a one-time verification token, and the password kept afterwards comes from the
    // service's answer.
    const std::string password = Stored(PhoneLoginProxy::PREFS_LAST_Phone_Password);
    EXPECT_THAT(password, testing::StartsWith(R"({"password":")"));
    EXPECT_TRUE(SDKAuth::CheckLocalPhoneData());

    EndSession();
    EXPECT_EQ(LogIn({.Platform = Platform::Phone}).Code, Success);
    // The user stays the same, but the kept password now takes the place of the verification
    // token.
    EXPECT_EQ(Authorisations().back(), std::pair("phone:" + hash, password));

    // Replaces the password behind the channel's back. The service refuses it, the game gets a
    // code of its own for this, and the kept login is dropped so that the next start does not try
    // it again.
    Engine::ProtectedStorage::SetString(PhoneLoginProxy::PREFS_LAST_Phone_Password, R"({"password":"stale"})");
    EndSession();
    EXPECT_EQ(LogIn({.Platform = Platform::Phone}).Code, Code::AUTH_PHONE_LOGIN_PASSWORD_INVALID);
    EXPECT_FALSE(SDKAuth::CheckLocalPhoneData());
}

TEST_F(CodeLogins, APhoneCheckKeepsTheOldPasswordUntilAnAuthorisationGivesANewOne) {
    Discover();
    Configure({.Platform = Platform::Phone, .InitSuccess = true, .Phone = PhoneNumber, .Code = "123456"});
    // A marker rather than a real password: any write by the check would replace it.
    Engine::ProtectedStorage::SetString(PhoneLoginProxy::PREFS_LAST_Phone_Password, "kept");
    // The replies lack both fields, lack only the token, or are no object at all. A login needs
    // the hash and the verification token together.
    for (const char* reply : {R"({"success":true})", R"({"phone_number_hash":"ph-1"})", "null"}) {
        Server().Serve("/antiaddiction/sms/verify/verification/code", Response::Json(reply));
        EXPECT_EQ(ChannelLogin(Platform::Phone).Code, Error) << reply;
    }
    Server().Serve("/antiaddiction/sms/verify/verification/code",
                   Response::Json(R"({"phone_number_hash":"ph-1","verification_token":"vt-1"})"));
    EXPECT_EQ(ChannelLogin(Platform::Phone).Code, Ok);
    EXPECT_EQ(Kept(PhoneLoginProxy::PREFS_LAST_Phone_Number), "ph-1");
    // A successful check stores the hash at once but leaves the password alone, since the check
    // itself brings only a token.
    EXPECT_EQ(Stored(PhoneLoginProxy::PREFS_LAST_Phone_Password), "kept");
    EXPECT_EQ(Channel(Platform::Phone).Token(), R"({"verification_token":"vt-1"})");

    // An authorisation that returns no password must not wipe out the verification token the
    // channel is holding.
    Channel(Platform::Phone).UpdateLoginPassword("");
    EXPECT_EQ(Channel(Platform::Phone).Token(), R"({"verification_token":"vt-1"})");
    Channel(Platform::Phone).UpdateLoginPassword("pp-2");
    // The plain pp-2 is wrapped in JSON before it is stored, in the same form in which a later
    // login sends it.
    EXPECT_EQ(Stored(PhoneLoginProxy::PREFS_LAST_Phone_Password), R"({"password":"pp-2"})");

    EXPECT_EQ(Refresh(Platform::Phone).Message, "Phone Login refresh token,phone and code param is already set.");
    // A number without a code does not block the refresh; the refusal above was for an entry that
    // had both.
    Configure({.Platform = Platform::Phone, .Phone = PhoneNumber});
    EXPECT_EQ(Refresh(Platform::Phone).Code, Ok);
    EXPECT_EQ(Call(Platform::Phone, &Login::Proxy::Logout).Code, Ok);
    EXPECT_EQ(Kept(PhoneLoginProxy::PREFS_LAST_Phone_Number), "");
    EXPECT_EQ(Refresh(Platform::Phone).Message, "Not Exit Local Phone Login Data");
}

TEST_F(CodeLogins, OneClickTradesTheOperatorTokenAndThenLogsInWithoutTheOperator) {
    ASSERT_TRUE(StartSdk().Success);
    // Tells the service which number the simulated operator's token belongs to. Without this the
    // trade would fail as it does for an unknown token.
    Sms().AddOneClickToken(Simulated::OneClickOperatorToken, PhoneNumber);
    // Has to come before the login, or the init call examined below would not be recorded.
    Simulated::RecordCalls();
    EXPECT_EQ(LogIn({.Platform = Platform::OneClickLogin, .AppKey = "ak-1"}).Code, Success);
    const std::string hash = AntiAddiction::PhoneHash(PhoneNumber);
    ASSERT_THAT(Authorisations(), SizeIs(1));
    // The user has the same form as in a phone login with a code, so both ways of proving one
    // number name the same account user.
    EXPECT_EQ(Authorisations()[0].first, "phone:" + hash);
    EXPECT_THAT(Authorisations()[0].second, HasSubstr("verification_token"));
    EXPECT_EQ(Kept(OneClickLogin::PREFS_LAST_ONE_CLICK_ADDRESS), hash);
    EXPECT_TRUE(OneClickLogin::IsOneClickLoginPasswordSaved());

    const auto init = Simulated::Calls(Simulated::OneClickClass, "init");
    ASSERT_THAT(init, SizeIs(1));
    // The wrapper takes its settings as one JSON text. The title is filled in with the product's
    // name although the test gives none, and authKey comes from AppKey.
    const Base::Value args = Base::Json::Parse(init[0].Argument<std::string>(0));
    EXPECT_EQ(args["alertTitle"].AsText(), Engine::Application::ProductName());
    EXPECT_EQ(args["authKey"].AsText(), "ak-1");

    // The channel still holds the login, so it answers by itself. EndSession below makes the
    // account layer go through the channel again.
    const auto again = ChannelLogin(Platform::OneClickLogin);
    EXPECT_EQ(again.Message, "Already login.");
    EndSession();
    EXPECT_EQ(LogIn({.Platform = Platform::OneClickLogin, .AppKey = "ak-1"}).Code, Success);
    // One call for all three logins: neither the repeated channel login nor the one after
    // EndSession asked the operator again.
    EXPECT_THAT(Simulated::Calls(Simulated::OneClickClass, "login"), SizeIs(1));
    EXPECT_EQ(Authorisations().back().second, Stored(OneClickLogin::PREFS_LAST_ONE_CLICK_PASSWORD));
}

TEST_F(CodeLogins, EveryOneClickFailureReachesTheGameOnce) {
    Discover();
    // The blank AppKey decides: the authKey in the arguments is not used in its place, and the
    // login after it is refused as well.
    Configure({.Platform = Platform::OneClickLogin, .AppKey = " ", .Args = {{"authKey", "from-args"}}});
    EXPECT_EQ(Init(Platform::OneClickLogin).Message, "One click login init fail, app key is empty.");
    EXPECT_EQ(ChannelLogin(Platform::OneClickLogin).Message, "Fail one click login while init flag failed.");
    Configure({.Platform = Platform::OneClickLogin, .AppKey = "ak-1", .InitSuccess = true});
    Sms().AddOneClickToken(Simulated::OneClickOperatorToken, PhoneNumber);
    // Well formed, but never registered with the service, so the trade is refused there and not at
    // the operator.
    const std::string token = Base::Json::Write(Base::ValueMap{{"oneClickLoginToken", "unknown-token"}});
    // An answer with 2003 becomes "user canceled" whatever its text; the others pass the
    // operator's text on, whether the data has no token, is no JSON or is refused. The second case
    // sets the last member to 2, where 0 further down makes an operator that never answers.
    // AskLogin fails the test if the game hears twice.
    const std::pair<StudioAnswer, const char*> cases[] = {
        {{2003, "cancelled by the player"}, "user canceled"},
        {{2003, "cancelled by the player", "", 2}, "user canceled"},
        {{2000, "no token", "{}"}, "no token"},
        {{2000, "not json", "token"}, "not json"},
        {{2001, "operator refused", token}, "operator refused"},
        {{2000, "unknown token", token}, "unknown token"},
    };
    for (const auto& [answer, message] : cases) {
        Simulated::ScriptOneClick("login", answer);
        const auto heard = ChannelLogin(Platform::OneClickLogin);
        EXPECT_EQ(heard.Code, Error);
        EXPECT_EQ(heard.Message, message);
    }
    Simulated::ScriptOneClick("login", std::nullopt);
    Server().Serve("/antiaddiction/verify/oneclicklogin/token", Response::Json(R"({"phone_number_hash":"ph-1"})"));
    // The text is the operator's own, as in the cases above, although the reply had no
    // verification token and the trade failed. Do not read it as success: the empty address and
    // the refused refresh below show that nothing was kept.
    EXPECT_EQ(ChannelLogin(Platform::OneClickLogin).Message, "login success");
    Server().Inject("/antiaddiction/verify/oneclicklogin/token", {.DropAfter = 0});
    EXPECT_EQ(ChannelLogin(Platform::OneClickLogin).Message, "login success") << "A dropped connection";
    EXPECT_EQ(Kept(OneClickLogin::PREFS_LAST_ONE_CLICK_ADDRESS), "");
    EXPECT_EQ(Refresh(Platform::OneClickLogin).Message, "Not Exit Local one click login data");

    // An operator that never answers leaves the login open, and the next one is answered.
    Simulated::ScriptOneClick("login", StudioAnswer{2000, "", "", 0});
    bool answered = false;
    SDKLogin::Login(Platform::OneClickLogin,
                    [&](ResultCode, const std::string&, const Base::Value&) { answered = true; });
    // AskLogin would fail without an answer, so this login is started directly and only given some
    // time.
    StepFor(1);
    EXPECT_FALSE(answered);
    Simulated::ScriptOneClick("login", std::nullopt);
    Server().Serve("/antiaddiction/verify/oneclicklogin/token", Response::Json(R"({"phone_number_hash":"ph-1",
        "verification_token":"vt-1"})"));
    EXPECT_EQ(ChannelLogin(Platform::OneClickLogin).Code, Ok);
    EXPECT_EQ(Channel(Platform::OneClickLogin).UserId(), "ph-1");
    // The later login answered its own callback alone; the one left open was not completed by it.
    EXPECT_FALSE(answered);
}

TEST_F(CodeLogins, ALoginWhoseSessionWentBeforeItsCodeCameBackRemembersNothingForTheNextStart) {
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    AMLoginProxy::BootstrapInit();
    Sms().AddOneClickToken(Simulated::OneClickOperatorToken, PhoneNumber);
    const std::string hash = AntiAddiction::PhoneHash(PhoneNumber);
    // The operator's sheet answers when the test lets it.
    Java::Object operatorSheet;
    // Stores the operator's callback instead of answering, so that the test can log out or switch
    // accounts while the sheet is open.
    Simulated::Script(Simulated::OneClickClass, "login",
                      [&operatorSheet](int, const Java::Object& callback) { operatorSheet = callback; });
    struct Case {
        const char* Channel;
        /// Asks for a code where the login needs one, and gives the login's parameters.
        std::function<SDKAuthInitparameter()> Prepare;
        /// The code's check, held between the login's ask and its answer; none where the operator's sheet holds it.
        std::string Verify;
        // The preference that would carry the login over to the next start, the value a completed
        // login writes there, and the user whose account it opens.
        const char* Kept;
        std::string KeptValue;
        std::string User;
    };
    const Case cases[] = {
        {"mailbox",
         [this] {
             return SDKAuthInitparameter{.Platform = Platform::Email, .Code = VerifyMail(), .MailAddress = Mail};
         },
         "/auth2/email/verify/verification/code", MailboxLoginProxy::PREFS_LAST_Mailbox_Address, Mail,
         std::string("email:") + Mail},
        {"phone",
         [this] {
             EXPECT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::RequestPhoneCode(PhoneNumber, done); }).Code, Success);
             return SDKAuthInitparameter{
                 .Platform = Platform::Phone, .Phone = PhoneNumber, .Code = Sms().LastCode(PhoneNumber).value_or("")};
         },
         "/antiaddiction/sms/verify/verification/code", PhoneLoginProxy::PREFS_LAST_Phone_Number, hash,
         "phone:" + hash},
        {"one click", [] { return SDKAuthInitparameter{.Platform = Platform::OneClickLogin, .AppKey = "ak-1"}; }, "",
         OneClickLogin::PREFS_LAST_ONE_CLICK_ADDRESS, hash, "phone:" + hash},
    };
    for (const Case& test : cases) {
        // Nothing comes last for each channel, because that round writes the preference which the
        // two rounds before it expect without the login's value.
        for (const Meanwhile meanwhile : {Meanwhile::Logout, Meanwhile::AnotherAccount, Meanwhile::Nothing}) {
            SCOPED_TRACE(std::string(test.Channel) + ", " + Describe(meanwhile));
            ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).Code, Success);
            // A player needs a session of the device's own account before a code may be mailed.
            LogInAnonymously();
            // Runs before the check is stalled and before the login starts: asking for a code
            // needs the guest's session and a server that answers.
            SDKAuthInitparameter param = test.Prepare();
            param.Udid = "udid-1";
            // Cleared so that the wait below cannot be satisfied by the sheet of an earlier round.
            operatorSheet = {};
            // Requests of earlier rounds stay recorded, so the wait looks for one more than this
            // number.
            const size_t verified = test.Verify.empty() ? 0 : Server().Requests(test.Verify).size();
            if (!test.Verify.empty()) {
                Server().Inject(test.Verify, {.Stall = true});
            }
            std::optional<Testing::AuthHeard> answer;
            SDKAuth::InitAndLoginV3(
                std::make_shared<SDKAuthInitparameter>(param),
                [&answer](Code code, const std::string& message, const Base::Value&) {
                    EXPECT_FALSE(answer) << "Answered again: " << message;
                    answer = Testing::AuthHeard{code, message, {}};
                },
                false);
            // Stepped, not settled: a settling would wait for the held request.
            ASSERT_TRUE(StepUntil(
                [&] {
                    // The login must have reached its check before anything else happens. If the
                    // session went earlier, the login would not be caught between its ask and its
                    // answer.
                    return test.Verify.empty() ? static_cast<bool>(operatorSheet)
                                               : Server().Requests(test.Verify).size() > verified;
                },
                60));
            Happen(meanwhile);
            if (test.Verify.empty()) {
                // Plays the operator's successful answer with a token the service knows, so that
                // only the lost session can make the login fail.
                operatorSheet.Call(
                    "OnAndroidNativeCallback", OneClickLogin::Succeeded, std::string("login success"),
                    Base::Json::Write(Base::ValueMap{{"oneClickLoginToken", Simulated::OneClickOperatorToken}}));
            } else {
                Server().Release();
            }
            ASSERT_TRUE(StepUntil([&] { return answer.has_value(); }, 60));
            Settle();
            const bool kept = meanwhile == Meanwhile::Nothing;
            // Comparing with kept tests both directions: an undisturbed login has to succeed, and
            // a disturbed one has to fail with exactly the message for a session that has gone.
            EXPECT_EQ(answer->Code == Success, kept) << answer->Message;
            EXPECT_EQ(answer->Message == SessionTicket::GoneMessage, !kept) << answer->Message;
            // Neither the channel's login for the next start nor the session follows a login whose session went.
            EXPECT_EQ(Kept(test.Kept) == test.KeptValue, kept);
            // The undisturbed login ends in its own account, a logout leaves none, and a switch
            // leaves the other account in place, so the late answer may not overwrite it.
            EXPECT_EQ(Hub().AccountId(), meanwhile == Meanwhile::Nothing  ? Accounts().AccountOf(test.User)
                                         : meanwhile == Meanwhile::Logout ? ""
                                                                          : Accounts().AccountOf(AnotherUser));
        }
    }
    // The script refers to the local operatorSheet, so it has to be removed before the test ends.
    Simulated::Unscript(Simulated::OneClickClass, "login");
}

TEST_F(CodeLogins, WithoutTheOperatorWrapperEveryCallAnswersOnce) {
    Discover();
    Java::Registry::Remove(Simulated::OneClickClass);
    // With InitSuccess set, the login gets past its check of the flag and meets the missing
    // wrapper itself.
    Configure({.Platform = Platform::OneClickLogin, .AppKey = "ak-1", .InitSuccess = true});
    EXPECT_EQ(Init(Platform::OneClickLogin).Code, Error);
    EXPECT_EQ(ChannelLogin(Platform::OneClickLogin).Code, Error);
    // Calls with a callback must still answer, here with an error, while the plain queries fall
    // back to false or no value.
    EXPECT_EQ(AskLogin([](Login::LoginCallBack done) { SDKAuth::VerifySelfNumberToken(5, done); }).Code, Error);
    EXPECT_FALSE(SDKAuth::IsInsertedSimCard());
    EXPECT_EQ(SDKAuth::GetCurrentCarrierName(), std::nullopt);
}

TEST_F(CodeLogins, NoCodePasswordOrTokenIsLoggedReportedOrKeptInPlainFiles) {
    WechatLoginProxy::BootstrapInit();
    SDKSettings::Instance()->WechatOAuthUrl = Server().Url(DevServer::WechatOAuth::Root);
    Services().SetSwitch("enable_log", true);
    ASSERT_TRUE(StartSdk().Success);
    UploadLogUtil::Instance().IsEnableLog = true;
    // The two fixed secrets; codes, passwords and tokens made during the logins are added as they
    // appear.
    std::vector<std::string> secrets{Simulated::OneClickOperatorToken, "wxcode.player-1.1"};

    LogInAnonymously();
    const std::string mailCode = VerifyMail();
    EXPECT_EQ(LogIn({.Platform = Platform::Email, .Code = mailCode, .MailAddress = Mail}).Code, Success);
    ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::RequestPhoneCode(PhoneNumber, done); }).Code, Success);
    // If no code was sent, the placeholder text is used and the login below fails, instead of an
    // empty optional being read.
    secrets.push_back(Sms().LastCode(PhoneNumber).value_or("missing"));
    EXPECT_EQ(LogIn({.Platform = Platform::Phone, .Phone = PhoneNumber, .Code = secrets.back()}).Code, Success);
    // Another number than the phone login used, so that this login authorises as a different user.
    Sms().AddOneClickToken(Simulated::OneClickOperatorToken, "13900139000");
    EXPECT_EQ(LogIn({.Platform = Platform::OneClickLogin, .AppKey = "ak-1"}).Code, Success);
    EXPECT_EQ(LogIn({.Platform = Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"}).Code, Success);
    EXPECT_EQ(
        AskLogin([](Login::LoginCallBack done) { SDKLogin::RefreshAccessToken(Platform::OpenWeixin, done); }).Code, Ok);
    // A failed check logs the reply, which carries what the server gave instead.
    Server().Serve("/antiaddiction/verify/oneclicklogin/token",
                   Response::Json(R"({"phone_number_hash":"","verification_token":"vt-secret-1"})"));
    secrets.push_back("vt-secret-1");
    // The logout that follows drops the login kept above. Otherwise the channel could log in with
    // it and never ask the service for the failing reply.
    Configure({.Platform = Platform::OneClickLogin, .AppKey = "ak-1", .InitSuccess = true});
    (void)Call(Platform::OneClickLogin, &Login::Proxy::Logout);
    EXPECT_EQ(ChannelLogin(Platform::OneClickLogin).Code, Error);
    Settle();

    for (const std::string& more : Secrets()) {
        secrets.push_back(more);
    }
    // Guards against a search that passes because too few secrets were gathered.
    ASSERT_GT(secrets.size(), 12u);
    const std::string logs = DayLog();
    const std::string records = Base::Json::Write(Services().Reports()) + Base::Json::Write(Services().KeySteps());
    // Proves that the phone login was logged at all, so that finding no secret in the log means
    // something.
    EXPECT_THAT(logs, HasSubstr("Phone VerifyPhoneCode...succeed"));
    for (const std::string& secret : secrets) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
        EXPECT_EQ(records.find(secret), std::string::npos) << secret;
        EXPECT_THAT(FilesContaining(secret), testing::IsEmpty()) << secret;
    }
}

TEST(OneClickArgs, KeepNullsAsEmptyTextAndReadOnlyTrueOrFalse) {
    OneClickLoginArgs args;
    // An argument without a key is refused even when nulls are allowed. The last parameter decides
    // about a null value: with false it is refused, with true it is kept as empty text.
    EXPECT_FALSE(args.AddValue(std::nullopt, "v", true));
    EXPECT_FALSE(args.AddValue("k", Base::Value(), false));
    EXPECT_TRUE(args.AddValue("k", Base::Value(), true));
    // The key exists with empty text, so the fallback is not used, unlike for a missing key or no
    // key.
    EXPECT_EQ(args.GetString("k", "def"), "");
    EXPECT_EQ(args.GetString("missing", "def"), "def");
    EXPECT_EQ(args.GetString(std::nullopt, "def"), "def");
    args.AddValue("yes", "yes", true);
    args.AddValue("upper", "TRUE", true);
    // "yes" is neither true nor false, so the result follows the fallback in both calls. "TRUE" is
    // recognised in spite of its case and overrides the fallback.
    EXPECT_TRUE(args.GetBool("yes", true));
    EXPECT_FALSE(args.GetBool("yes", false));
    EXPECT_TRUE(args.GetBool("upper", false));
    // Never set gives no value, while set to null gives empty text in the next line. The setters
    // change the object itself, so args keeps both settings afterwards.
    EXPECT_EQ(args.GetLoginButtonText(), std::nullopt);
    EXPECT_EQ(args.SetLoginButtonText(std::nullopt).SetPrivacyDefaultChecked(true).GetLoginButtonText(), "");
    EXPECT_TRUE(args.IsPrivacyDefaultChecked());
    // The JSON holds a real boolean, not the text "true".
    EXPECT_EQ(Base::Json::Parse(args.ToJson())["privacyDefaultChecked"], Base::Value(true));
    EXPECT_FALSE(OneClickLoginArgs().SetPrivacyDefaultChecked(false).IsPrivacyDefaultChecked());
    EXPECT_FALSE(OneClickLoginArgs().IsPrivacyDefaultChecked());
}

/// The account API before and after the channels that answer its device queries are registered.
class AccountDeviceQueries : public Testing::ChannelLoginTest {};

// The fixture registers no channel, so the first half sees the account API without any. Those
// checks must stay before the two BootstrapInit calls.
TEST_F(AccountDeviceQueries, AnswerThroughTheirChannelOrNothing) {
    Discover();
    EXPECT_FALSE(SDKAuth::IsWechatAppInstalled());
    EXPECT_FALSE(SDKAuth::IsInsertedSimCard());
    EXPECT_FALSE(SDKAuth::IsDeviceCellularDataEnable());
    EXPECT_EQ(SDKAuth::GetCurrentCarrierName(), std::nullopt);
    EXPECT_EQ(SDKAuth::GetCurrentMobileNetworkName(), std::nullopt);
    // There is nothing to observe yet. The count of 1 after the second call below shows that this
    // one did not reach the operator's wrapper.
    SDKAuth::HideLoginLoading();
    for (const auto& call : std::initializer_list<std::function<void(Login::LoginCallBack)>>{
             [](Login::LoginCallBack done) { SDKAuth::VerifySelfNumberToken(5, done); },
             [](Login::LoginCallBack done) { SDKAuth::CancelLogin(true, done); }}) {
        const auto heard = AskLogin(call);
        EXPECT_EQ(heard.Message, "NONE one click login platform registered.");
        EXPECT_TRUE(heard.Data.IsNull());
    }

    OneClickLogin::BootstrapInit();
    WechatLoginProxy::BootstrapInit();
    // The values differ from each other, so that a query reading the wrong field would be noticed.
    Simulated::SetOneClickDevice({.SimCard = true, .Carrier = "China Unicom", .CellularData = false, .Network = "5G"});
    EXPECT_TRUE(SDKAuth::IsInsertedSimCard());
    EXPECT_FALSE(SDKAuth::IsDeviceCellularDataEnable());
    EXPECT_EQ(SDKAuth::GetCurrentCarrierName(), "China Unicom");
    EXPECT_EQ(SDKAuth::GetCurrentMobileNetworkName(), "5G");
    SDKAuth::HideLoginLoading();
    EXPECT_EQ(Simulated::OneClickLoadingHidden(), 1);
    EXPECT_EQ(AskLogin([](Login::LoginCallBack done) { SDKAuth::VerifySelfNumberToken(5, done); }).Message, "verified");
    // A refusal to cancel must come back as an error with the operator's text, not as a silent
    // success.
    Simulated::ScriptOneClick("cancelLogin", StudioAnswer{2001, "nothing to cancel"});
    const auto cancel = AskLogin([](Login::LoginCallBack done) { SDKAuth::CancelLogin(false, done); });
    EXPECT_EQ(cancel.Code, Error);
    EXPECT_EQ(cancel.Message, "nothing to cancel");
    // Recording starts after the first verification, so the single call counted below is the one
    // without a callback.
    Simulated::RecordCalls();
    // A null callback is allowed: the call still goes to the operator once, and its answer is
    // dropped.
    SDKAuth::VerifySelfNumberToken(5, nullptr);
    Settle();
    EXPECT_THAT(Simulated::Calls(Simulated::OneClickClass, "verifySelfNumberToken"), SizeIs(1));

    EXPECT_TRUE(SDKAuth::IsWechatAppInstalled());
    // The second query has to see the change, so the earlier answer may not be remembered.
    Simulated::SetWechatInstalled(false);
    EXPECT_FALSE(SDKAuth::IsWechatAppInstalled());
}

} // namespace
} // namespace NYX
