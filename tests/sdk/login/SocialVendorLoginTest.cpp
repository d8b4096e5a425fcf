/*
 * Takes Discord, Twitter, VK, Line and Quolba from their parameters through a simulated vendor SDK
 * or Java wrapper to the local account service. A test scripts the vendor's next answer, logs in,
 * and then compares the calls the vendor saw, the authorize requests and what the proxy kept.
 * Parameters reach a channel either through SDKAuth or by being placed in SDKAuthImplement's
 * mInitializeed before a direct SDKLogin::Init. The listening helpers return the answers as a
 * list, so a size of 1 means the caller was answered exactly once and an empty list means silence.
 */
#include "ChannelLoginTest.h"

#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/LoginWrappers.h"
#include "host/simulated/vendors/SignIn.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/login/DiscordLogin.h"
#include "sdk/login/LineLoginProxy.h"
#include "sdk/login/QuolbaLogin.h"
#include "sdk/login/TwitterLogin.h"
#include "sdk/login/VKLogin.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Login::Platform;
using Login::ResultCode;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

// Must be the text of an unsigned 64-bit number, as the channel refuses anything else.
constexpr const char* DiscordAppId = "1234567890123456789";

class VendorLogin : public Testing::ChannelLoginTest {
protected:
    VendorLogin() {
        UploadLogUtil::Instance().IsEnableLog = true;
        DiscordLogin::BootstrapInit();
        TwitterLogin::BootstrapInit();
        VKLogin::BootstrapInit();
        LineLoginProxy::BootstrapInit();
        QuolbaLogin::BootstrapInit();
        // The channels are set up before the SDK starts. This is an EXPECT because the ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(StartSdk().Success);
    }

    static void ScriptDiscord(Simulated::Discord::Script script) { Simulated::Discord::Instance()->Next.Set(script); }
    // Joins the answers as "CODE message;" so that one comparison covers the code, the message and
    // the number of answers.
    static std::string Codes(const std::vector<Testing::AuthHeard>& heard) {
        std::string codes;
        for (const auto& each : heard) {
            codes += CodeName(each.Code) + " " + each.Message + ";";
        }
        return codes;
    }
};

TEST_F(VendorLogin, DiscordTradesItsCodeAtTheAccountServiceForTheDiscordUser) {
    const auto heard = LogIn(Param(Platform::Discord, DiscordAppId));
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;

    EXPECT_THAT(Simulated::Discord::Instance()->Calls(),
                ElementsAre(std::string("Authorize ") + DiscordAppId + " email identify pkce-challenge"));
    const auto exchanges = Server().Requests("/auth2/authorize");
    // A Discord login takes two requests to the same address: the first trades the code for the
    // Discord user and token, the second logs in with them.
    ASSERT_THAT(exchanges, SizeIs(2));
    EXPECT_EQ(exchanges[0].Field("user"), "discord:AUTH_BY_CODE");
    // The password of the first request is itself a JSON text, which carries the code and what is
    // needed to redeem it.
    const Base::Value grant = Base::Json::Parse(exchanges[0].Field("password"));
    EXPECT_EQ(grant["code"].AsText(), "discord-auth-code");
    // The PKCE verifier that belongs to the challenge sent with Authorize; the code can't be
    // redeemed without it.
    EXPECT_EQ(grant["code_verifier"].AsText(), "pkce-verifier-1");
    EXPECT_EQ(grant["redirect_uri"].AsText(), "discord-1234://authorize");

    const auto proxy = Login::Proxy::P(Platform::Discord);
    // Both values come from the proxy, which took them from the reply to the first request.
    EXPECT_EQ(exchanges[1].Field("user"), "discord:" + proxy->UserId());
    EXPECT_EQ(exchanges[1].Field("password"), proxy->Token());
    // The account belongs to the Discord user and not to the fixed name AUTH_BY_CODE used for the
    // exchange.
    EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("discord:" + proxy->UserId()));
    ExpectNoSecretsLeaked();
}

TEST_F(VendorLogin, ADiscordSilentLoginGoesOnToTheFullLogin) {
    ASSERT_THAT(HearAuth([](AuthCallBack done) { SDKAuth::InitV3(Param(Platform::Discord, DiscordAppId), done); }),
                SizeIs(1));
    const auto heard = HearAuth([](AuthCallBack done) { SDKAuth::LoginV3(Platform::Discord, done, false); });
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    // Discord is asked once in the whole test and the game hears one answer, so the change from
    // the silent to the full login stays hidden from the caller.
    EXPECT_THAT(Simulated::Discord::Instance()->Calls(), SizeIs(1));
    EXPECT_THAT(Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::Discord, cb); }),
                ElementsAre(testing::Field(&Testing::Heard::Message, "Not support refresh token.")));
}

TEST_F(VendorLogin, EveryDiscordFailureReachesTheGameOnce) {
    struct Case {
        const char* Name;
        std::string AppId;
        Simulated::Discord::Script Script;
        Code Expected;
        const char* Message;
    };
    // The first two rows are refused for their app id: "12ab" starts with digits, but the whole
    // text has to be a number. The cancelled and the failed row differ only in Discord's message,
    // so it is the text "user canceled" that makes a cancel.
    const Case cases[] = {
        {"blank app id", " ", {}, Code::AUTH_UNKNOWN_ERROR, "discord client id is null or whitespace"},
        {"app id with letters", "12ab", {}, Code::AUTH_UNKNOWN_ERROR, "not an unsigned 64-bit number"},
        {"cancelled", DiscordAppId, {.Outcome = {false, "user canceled"}}, Code::AUTH_USER_CANCEL, ""},
        {"sdk error",
         DiscordAppId,
         {.Outcome = {false, "rate limited"}},
         Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR,
         "rate limited"},
        {"answers twice", DiscordAppId, {.Times = {2}}, Code::AUTH_SUCCESS, ""},
    };
    // Before any login, so that no account session lets a silent login pass without Discord.
    ScriptDiscord({.Times = {0}});
    // Discord gives no answer here, so neither does the SDK. The login left open must not keep the
    // logins in the loop below from being answered.
    EXPECT_THAT(LogIn(Param(Platform::Discord, DiscordAppId)), IsEmpty());

    for (const Case& each : cases) {
        ScriptDiscord(each.Script);
        const auto heard = LogIn(Param(Platform::Discord, each.AppId));
        ASSERT_THAT(heard, SizeIs(1)) << each.Name << ": " << Codes(heard);
        EXPECT_EQ(heard[0].Code, each.Expected) << each.Name << ": " << heard[0].Message;
        EXPECT_THAT(heard[0].Message, HasSubstr(each.Message)) << each.Name;
    }
    EXPECT_TRUE(Logged("DSS Log: Error - rate limited"));

    ScriptDiscord({});
    // Discord still authorises the player, but with the server gone the code can't be traded. That
    // counts as a failure of the channel's login.
    Server().Stop();
    const auto dead = LogIn(Param(Platform::Discord, DiscordAppId));
    ASSERT_THAT(dead, SizeIs(1));
    EXPECT_EQ(dead[0].Code, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR) << dead[0].Message;
}

TEST_F(VendorLogin, ADiscordLoginStartedAgainStillHearsTheFirstAuthorisation) {
    // A direct SDKLogin::Init takes no parameters of its own, so they are placed where the channel
    // looks for them, keyed by platform.
    SDKAuthImplement::Instance().mInitializeed =
        SDKAuthImplement::InitParameters{{Platform::Discord, Param(Platform::Discord, DiscordAppId)}};
    ASSERT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Discord, cb); }).at(0).Code, ResultCode::OK);
    // Holds Discord's answer back so that the second login starts while the first is still open.
    ScriptDiscord({.Held = true});
    auto heard = std::make_shared<std::vector<std::string>>();
    for (const std::string which : {"first", "second"}) {
        SDKLogin::Login(Platform::Discord, [heard, which](ResultCode code, const std::string&, const Base::Value&) {
            heard->push_back(which + " " + Base::ToText(code));
        });
    }
    // Released once, after both logins have started, and both callers must be answered with OK.
    // The order in which they hear it is left open.
    Simulated::Discord::Instance()->AnswerHeld();
    for (int drain = 0; drain < 300 && heard->size() < 2; ++drain) {
        Settle();
    }
    Settle();
    EXPECT_THAT(*heard, testing::UnorderedElementsAre("first OK", "second OK"));
}

// Discord holds a login's answer while the player takes their time, also past the quit of the process that asked:
// that answer reaches neither the ended run's account engine and game, nor the next run's session.
TEST_F(VendorLogin, ADiscordLoginAnsweredAfterAQuitReachesNoRun) {
    ASSERT_THAT(HearAuth([](AuthCallBack done) { SDKAuth::InitV3(Param(Platform::Discord, DiscordAppId), done); }),
                SizeIs(1));
    ScriptDiscord({.Held = true});
    auto heard = std::make_shared<int>(0);
    SDKAuth::LoginV3(Platform::Discord, [heard](Code, const std::string&, const Base::Value&) { ++*heard; }, false);
    // Waits until Discord has really been asked. Quitting earlier would leave no held answer to
    // arrive late.
    ASSERT_TRUE(WaitFor([] { return !Simulated::Discord::Instance()->Calls().empty(); }));
    // Counted before the quit, so that an exchange started by the late answer would show as a
    // higher number.
    const size_t exchanges = Server().Requests("/auth2/authorize").size();
    QuitAndEndTheProcess();

    // The second run begins here. Logging is switched on for the line checked at the end, and
    // Discord is set up again because the fixture's constructor did so for the first run only.
    EnableLogs();
    DiscordLogin::BootstrapInit();
    ASSERT_TRUE(StartSdk().Success);
    // The answer to the first run's login arrives while the second run is up.
    Simulated::Discord::Instance()->AnswerHeld();
    Settle();
    Settle();
    EXPECT_EQ(*heard, 0);
    EXPECT_EQ(Server().Requests("/auth2/authorize").size(), exchanges);
    EXPECT_TRUE(Hub().AccountId().empty());
    // This line tells an answer that arrived and was dropped from one that never came; the checks
    // above would pass in both cases.
    EXPECT_TRUE(Logged("the channel's login answered after the run that asked for it ended: dropped"));
}

TEST_F(VendorLogin, AnUnusableDiscordExchangeKeepsTheLastLogin) {
    ASSERT_EQ(LogIn(Param(Platform::Discord, DiscordAppId)).at(0).Code, Code::AUTH_SUCCESS);
    const auto proxy = Login::Proxy::P(Platform::Discord);
    const std::string userId = proxy->UserId();
    // The three replies have an account id but no usable login: an empty ext_info, an empty
    // token_info beside user 7, and user 77 with no token_info. ext_info is JSON text inside JSON,
    // hence the escaped quotes.
    for (const char* ext : {R"("ext_info":"{}")", R"("ext_info":"{\"token_info\":{},\"user\":{\"id\":\"7\"}}")",
                            R"("ext_info":"{\"user\":{\"id\":\"77\"}}")"}) {
        Server().Serve("/auth2/authorize", DevServer::Response::Json(std::string(R"({"account_id":"9",)") + ext + "}"));
        const auto heard = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::Discord, cb); });
        ASSERT_THAT(heard, SizeIs(1)) << ext;
        EXPECT_EQ(heard[0].Code, ResultCode::Error) << ext;
        // Still the user of the first login and neither 7 nor 77, so the reply has to be checked
        // in full before any of it is stored.
        EXPECT_EQ(proxy->UserId(), userId);
    }
}

TEST_F(VendorLogin, TwitterSendsItsAccessTokenForTheServiceToResolve) {
    auto param = Param(Platform::Twitter, "tw-client", "tw-secret");
    param->RedirectURL = "kvn://twitter";
    Simulated::ScriptWrapper(Simulated::Wrapper::Twitter, {.Token = "tw-access-1"});
    const auto heard = LogIn(param);
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    const auto authorize = Server().Requests("/auth2/authorize").back();
    // The client sends a fixed name instead of a user id and puts the access token in the
    // password; the service works out the user from it.
    EXPECT_EQ(authorize.Field("user"), "twitter:AUTH_BY_ACCESS_TOKEN");
    EXPECT_EQ(authorize.Field("password"), "tw-access-1");
    EXPECT_FALSE(Hub().AccountId().empty());
    ExpectNoSecretsLeaked();

    // The wrapper is told to answer twice, and the joined text below shows that the game hears a
    // single cancel.
    Simulated::ScriptWrapper(Simulated::Wrapper::Twitter, {.Code = 2, .Message = "user canceled", .Answers = 2});
    EXPECT_EQ(Codes(HearAuth([](AuthCallBack done) { SDKAuth::LoginV3(Platform::Twitter, done, Base::Value()); })),
              "AUTH_USER_CANCEL user canceled;");
}

TEST_F(VendorLogin, TwitterNamesTheFirstMissingSettingAndNeedsItsInit) {
    // Each row fills in one setting more than the row above, so the message moves on to the next
    // gap: app id, then app key, then redirect address.
    const std::pair<std::shared_ptr<SDKAuthInitparameter>, const char*> cases[] = {
        {Param(Platform::Twitter), "Twitter Init error:AppId (Client Id) is Null"},
        {Param(Platform::Twitter, "id"), "Twitter Init error:AppKey(Client Secret) is Null"},
        {Param(Platform::Twitter, "id", "secret"), "Twitter Init error:RedirectURL is Null"},
    };
    for (const auto& [param, message] : cases) {
        SDKAuthImplement::Instance().mInitializeed = SDKAuthImplement::InitParameters{{Platform::Twitter, param}};
        const auto heard = Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Twitter, cb); });
        ASSERT_THAT(heard, SizeIs(1));
        EXPECT_EQ(heard[0].Message, message);
    }
    // With no parameters at all the answer is the same as for a missing app id.
    SDKAuthImplement::Instance().mInitializeed.reset();
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Twitter, cb); }).at(0).Message,
              "Twitter Init error:AppId (Client Id) is Null");
    // No init has succeeded in this test, so a login must answer one error instead of staying
    // silent. Its message is not fixed here.
    EXPECT_THAT(Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::Twitter, cb); }),
                ElementsAre(testing::Field(&Testing::Heard::Code, ResultCode::Error)));
}

TEST_F(VendorLogin, VkKeepsItsLoginForTheNextStartUntilLogout) {
    Simulated::ScriptWrapper(Simulated::Wrapper::VK, {.UserId = "vk-42", .Token = "vk-token-42"});
    ASSERT_EQ(LogIn(Param(Platform::VK)).at(0).Code, Code::AUTH_SUCCESS);
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("user"), "vk:vk-42");
    // The token can be read back through ProtectedStorage, while the next check finds it in no
    // file as plain text.
    EXPECT_EQ(Engine::ProtectedStorage::GetString(VKLogin::PREFS_LAST_AccessToken), "vk-token-42");
    EXPECT_THAT(FilesContaining("vk-token-42"), IsEmpty());

    // Answered from the login that was kept, as the message says.
    const auto hit = Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::VK, cb); });
    ASSERT_THAT(hit, SizeIs(1));
    EXPECT_EQ(hit[0].Message, "vk refresh token success, hit cache.");

    const auto out = Hear([](Login::LoginCallBack cb) { SDKLogin::Logout(Platform::VK, cb); });
    ASSERT_THAT(out, SizeIs(1));
    EXPECT_EQ(out[0].Code, ResultCode::OK);
    // After the logout nothing is left to refresh from, so the same call that hit the cache above
    // now fails.
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::VK, cb); }).at(0).Message,
              "vk refresh token failed.");
}

TEST_F(VendorLogin, VkAndThePartnerMapTheirCodesAndAnswerOnce) {
    struct Case {
        Platform Channel;
        Simulated::Wrapper Wrapper;
    };
    for (const auto& [channel, wrapper] :
         {Case{Platform::VK, Simulated::Wrapper::VK}, Case{Platform::Quolba, Simulated::Wrapper::Quolba}}) {
        SDKAuthImplement::Instance().mInitializeed =
            SDKAuthImplement::InitParameters{{channel, Param(channel, "app", "partner-key")}};
        ASSERT_EQ(Hear([&](Login::LoginCallBack cb) { SDKLogin::Init(channel, cb); }).at(0).Code, ResultCode::OK);
        // Both wrappers share these codes: 0 is success, 1 a cancel and 2 an error. Success comes
        // first so that the other two have an earlier login to leave alone.
        const std::pair<int, ResultCode> codes[] = {
            {0, ResultCode::OK}, {1, ResultCode::Cancel}, {2, ResultCode::Error}};
        for (const auto& [code, expected] : codes) {
            // The user id follows the code, so a cancel that overwrote the last login would leave
            // "u1" where "u0" is expected. Answering twice also checks that each login is answered
            // once.
            Simulated::ScriptWrapper(wrapper, {.Code = code, .UserId = "u" + std::to_string(code), .Answers = 2});
            const auto heard = Hear([&](Login::LoginCallBack cb) { SDKLogin::Login(channel, cb); });
            ASSERT_THAT(heard, SizeIs(1)) << code;
            EXPECT_EQ(heard[0].Code, expected) << code;
            EXPECT_EQ(Login::Proxy::P(channel)->UserId(), "u0") << "a failed login leaves the last one";
        }
    }
    // Without an app key the partner's init is refused before a login can start.
    SDKAuthImplement::Instance().mInitializeed =
        SDKAuthImplement::InitParameters{{Platform::Quolba, Param(Platform::Quolba)}};
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Quolba, cb); }).at(0).Message,
              "Quolba Init error:AppKey is Null");
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::Quolba, cb); }).at(0).Message,
              "Not support refresh token.");
}

TEST_F(VendorLogin, ThePartnerLogsInWithItsAppKey) {
    // Recording has to start before the login, as the initSDK call checked below is made during
    // it.
    Simulated::RecordCalls();
    Simulated::ScriptWrapper(Simulated::Wrapper::Quolba, {.UserId = "qb-5", .Token = "qb-token-5"});
    // The app id is left empty: this channel needs only the key in the third place.
    const auto heard = LogIn(Param(Platform::Quolba, "", "partner-key"));
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    // Arguments count from 0, so this is the second one passed to initSDK.
    EXPECT_EQ(Simulated::Calls(Simulated::QuolbaClass, "initSDK").at(0).Argument<std::string>(1), "partner-key");
    const auto authorize = Server().Requests("/auth2/authorize").back();
    EXPECT_EQ(authorize.Field("user"), "quolba:qb-5");
    EXPECT_EQ(authorize.Field("password"), "qb-token-5");
    ExpectNoSecretsLeaked();

    // A wrapper that throws is answered with its own message.
    for (const char* method : {"login", "logout"}) {
        // Makes the named wrapper method throw a Java exception with this message.
        Simulated::ScriptFailure(Simulated::QuolbaClass, method, "the partner SDK is gone");
    }
    for (const auto& call : std::vector<std::function<void(Login::LoginCallBack)>>{
             [](Login::LoginCallBack cb) { SDKLogin::Login(Platform::Quolba, cb); },
             [](Login::LoginCallBack cb) { SDKLogin::Logout(Platform::Quolba, cb); }}) {
        // The exception's class and message become the text of the one answer, for login and
        // logout alike.
        EXPECT_THAT(Hear(call), ElementsAre(testing::Field(&Testing::Heard::Message,
                                                           "java.lang.RuntimeException: the partner SDK is gone")));
    }
}

TEST_F(VendorLogin, ThePartnerLoginBeforeItsWrapperStartsAnswersAnError) {
    // Takes the wrapper's class away, so init can only fail.
    Java::Registry::Remove(Simulated::QuolbaClass);
    SDKAuthImplement::Instance().mInitializeed =
        SDKAuthImplement::InitParameters{{Platform::Quolba, Param(Platform::Quolba, "", "partner-key")}};
    const auto init = Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Quolba, cb); });
    ASSERT_THAT(init, SizeIs(1));
    EXPECT_EQ(init[0].Code, ResultCode::Error);
    // After the failed init, login and logout must still answer once each. What they answer is
    // left open.
    EXPECT_THAT(Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::Quolba, cb); }), SizeIs(1));
    EXPECT_THAT(Hear([](Login::LoginCallBack cb) { SDKLogin::Logout(Platform::Quolba, cb); }), SizeIs(1));
}

TEST_F(VendorLogin, LineSendsTheRawIdTokenAndKeepsTheProfile) {
    auto script = Simulated::Line::Instance()->Next.Read();
    // Line's id token arrives as a JSON object. Only the text under rawString goes to the account
    // service, as the password check below shows.
    script.Answer.Token->IdToken = R"({"rawString":"eyJ.raw.sig","payload":{}})";
    // Line answers twice, and the caller must still hear one answer.
    script.Times = {2};
    Simulated::Line::Instance()->Next.Set(script);
    auto param = Param(Platform::Line, "1656789");
    param->UniversalLink = "https://kvn.example/line";
    const auto heard = LogIn(param);
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    EXPECT_THAT(Simulated::Line::Instance()->Calls(),
                ElementsAre("SetupSDK 1656789 https://kvn.example/line", "Login profile,openid"));
    const auto authorize = Server().Requests("/auth2/authorize").back();
    EXPECT_EQ(authorize.Field("user"), "line:U4af4980629");
    EXPECT_EQ(authorize.Field("password"), "eyJ.raw.sig");
    EXPECT_EQ(SDKLogin::UserName(), "Brown");
    EXPECT_EQ(SDKLogin::ExpiresTime(), "2592000");

    const auto profile =
        Hear([](Login::LoginCallBack cb) { SDKLogin::GetUserInfoWithThirdChannel(Platform::Line, cb); });
    ASSERT_THAT(profile, SizeIs(1));
    // The profile travels as an object inside the answer's data. The null check has to stop the
    // test before the pointer is used.
    const auto* user = profile[0].Data.ObjectAs<SDKAuthChannelUserInfo>();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->AvatarURL, "https://p/b.png");
    EXPECT_EQ(user->RefreshToken, "line-refresh");
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::Line, cb); }).at(0).Message,
              "NyxLog...Line...RefreshAccessToken not support");
}

TEST_F(VendorLogin, LineNeedsAChannelIdAndLogsOutOnlyOnceStarted) {
    EXPECT_THAT(Hear([](Login::LoginCallBack cb) { SDKLogin::Logout(Platform::Line, cb); }),
                ElementsAre(testing::Field(&Testing::Heard::Message, "None initialed.")));
    // The logout was answered without calling Line, which has not been set up yet.
    EXPECT_THAT(Simulated::Line::Instance()->Calls(), IsEmpty());
    const auto refused = LogIn(Param(Platform::Line));
    ASSERT_THAT(refused, SizeIs(1));
    EXPECT_THAT(refused[0].Message, HasSubstr("Line SDK channelID is empty."));

    // The engine's extra login argument stands in for a missing channel id.
    SDKAuthImplement::Instance().Extension = "1650001";
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Line, cb); }).at(0).Code, ResultCode::OK);
    // The trailing space is the separator before the universal link, which is empty here.
    EXPECT_THAT(Simulated::Line::Instance()->Calls(), ElementsAre("SetupSDK 1650001 "));

    auto script = Simulated::Line::Instance()->Next.Read();
    script.Answer.Token.reset();
    script.Answer.Failure = {.Code = 403, .Message = "user canceled"};
    Simulated::Line::Instance()->Next.Set(script);
    EXPECT_EQ(Codes(LogIn(Param(Platform::Line, "1656789"))), "AUTH_USER_CANCEL user canceled;");
}

} // namespace
} // namespace NYX
