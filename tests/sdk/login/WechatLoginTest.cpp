#include "ChannelLoginTest.h"

#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Wechat.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/WechatLoginProxy.h"

namespace NYX {
namespace {

using Testing::Meanwhile;

using Code = AuthV3CallbackCode;
using DevServer::Response;
using Login::Platform;
using Login::ResultCode;
using Simulated::StudioAnswer;
using testing::SizeIs;

constexpr auto Success = Code::AUTH_SUCCESS;
constexpr auto Ok = ResultCode::OK;
constexpr auto Error = ResultCode::Error;
constexpr const char* RefreshPath = "/wechat/sns/oauth2/refresh_token";

std::string Stored(const char* key) {
    return Engine::ProtectedStorage::GetString(key).value_or("");
}

class WechatLogin : public Testing::ChannelLoginTest {
protected:
    WechatLogin() {
        WechatLoginProxy::BootstrapInit();
        SDKSettings::Instance()->WechatOAuthUrl = Server().Url(DevServer::WechatOAuth::Root);
    }

    static WechatLoginProxy& Channel() {
        return static_cast<WechatLoginProxy&>(*Login::Proxy::P(Platform::OpenWeixin));
    }

    static auto LogIn() {
        return AskAuth([](AuthCallBack done) {
            SDKAuth::InitAndLoginV3(std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
                                        .Platform = Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"}),
                                    done, false);
        });
    }
    static auto Init() {
        return AskLogin([](Login::LoginCallBack done) { SDKLogin::Init(Platform::OpenWeixin, done); });
    }
    static auto ChannelLogin() {
        return AskLogin([](Login::LoginCallBack done) { SDKLogin::Login(Platform::OpenWeixin, done); });
    }
    static auto Refresh() {
        return AskLogin([](Login::LoginCallBack done) { SDKLogin::RefreshAccessToken(Platform::OpenWeixin, done); });
    }

    /// The channel set up and initialised, without a login.
    void Ready() {
        ASSERT_TRUE(StartSdk().Success);
        Configure({.Platform = Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"});
        ASSERT_EQ(Init().Code, Ok);
    }

    static bool NothingKept() {
        return Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN).empty() &&
               Stored(WechatLoginProxy::NYX_WX_REFRESHTOKEN).empty() &&
               Engine::Preferences::GetString(WechatLoginProxy::NYX_WX_OPENID).empty();
    }
};

TEST_F(WechatLogin, TradesTheCodeAtTheAccountServiceAndRenewsTheTokenAtWechat) {
    ASSERT_TRUE(StartSdk().Success);
    const auto login = LogIn();
    EXPECT_EQ(login.Code, Success) << login.Message;
    EXPECT_EQ(Simulated::WechatAppId(), "wx-app-1");
    const auto asked = Server().Requests("/auth2/authorize");
    ASSERT_THAT(asked, SizeIs(2));
    EXPECT_EQ(asked[0].Field("user"), "openweixin:AUTH_BY_CODE");
    EXPECT_EQ(asked[0].Field("password"), "wxcode.player-1.1");
    EXPECT_EQ(asked[1].Field("user"), "openweixin:o_player-1");
    const std::string access = Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN);
    const std::string refresh = Stored(WechatLoginProxy::NYX_WX_REFRESHTOKEN);
    EXPECT_EQ(asked[1].Field("password"), access);
    EXPECT_EQ(Wechat().OpenIdOf(access), "o_player-1");
    EXPECT_EQ(Engine::Preferences::GetString(WechatLoginProxy::NYX_WX_OPENID), "o_player-1");
    EXPECT_EQ(Channel().UserId(), "o_player-1");
    EXPECT_EQ(Accounts().AccountOf("openweixin:o_player-1"), Hub().AccountId());

    const auto renewed = Refresh();
    EXPECT_EQ(renewed.Code, Ok);
    EXPECT_EQ(renewed.Message, "success");
    ASSERT_THAT(Server().Requests(RefreshPath), SizeIs(1));
    const DevServer::Request sent = Server().Requests(RefreshPath)[0];
    EXPECT_EQ(sent.Field("appid"), "wx-app-1");
    EXPECT_EQ(sent.Field("grant_type"), "refresh_token");
    EXPECT_EQ(sent.Field("refresh_token"), refresh);
    const std::string fresh = Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN);
    EXPECT_NE(fresh, access);
    EXPECT_EQ(Channel().Token(), fresh);
    EXPECT_EQ(Wechat().OpenIdOf(access), "") << "A renewal ends the older token.";
    EXPECT_FALSE(Logged(refresh));

    // The account service takes the renewed token when the session is renewed through the channel.
    Hub().SetLastLoginPalform("Anonymous");
    EXPECT_EQ(LogIn().Code, Success);
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("password"),
              Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN));

    const auto out = AskLogin([](Login::LoginCallBack done) { SDKLogin::Logout(Platform::OpenWeixin, done); });
    EXPECT_EQ(out.Message, "success");
    EXPECT_TRUE(NothingKept());
    EXPECT_EQ(Refresh().Message, "refreshToken is empty");
    EXPECT_THAT(Server().Requests(RefreshPath), SizeIs(2)) << "Nothing kept, nothing sent.";
}

TEST_F(WechatLogin, ACodeThatTheAppGivesAfterItsSessionWentIsNotTraded) {
    AMLoginProxy::BootstrapInit();
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    int round = 0;
    for (const Meanwhile meanwhile : {Meanwhile::Logout, Meanwhile::AnotherAccount, Meanwhile::Nothing}) {
        SCOPED_TRACE(Describe(meanwhile));
        ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).Code, Success);
        // The app shows its own sheet and answers when the player is done with it.
        Simulated::ScriptWechatLogin(StudioAnswer{0, "", "", 0});
        Simulated::RecordCalls();
        std::optional<Testing::AuthHeard> answer;
        SDKAuth::InitAndLoginV3(
            std::make_shared<SDKAuthInitparameter>(
                SDKAuthInitparameter{.Platform = Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"}),
            [&answer](Code code, const std::string& message, const Base::Value&) {
                EXPECT_FALSE(answer) << "Answered again: " << message;
                answer = Testing::AuthHeard{code, message, {}};
            },
            false);
        ASSERT_TRUE(WaitFor([] { return !Simulated::Calls(Simulated::WechatSdkClass, "login").empty(); }));
        Happen(meanwhile);
        const size_t trades = Server().Requests("/auth2/authorize").size();
        Channel().GetWechatAccessToken("wxcode.player-1." + std::to_string(++round));
        ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }));
        const bool kept = meanwhile == Meanwhile::Nothing;
        EXPECT_EQ(answer->Code == Success, kept) << answer->Message;
        EXPECT_EQ(answer->Message == SessionTicket::GoneMessage, !kept) << answer->Message;
        EXPECT_EQ(Server().Requests("/auth2/authorize").size() > trades, kept);
        EXPECT_EQ(NothingKept(), !kept);
        EXPECT_EQ(Hub().AccountId(), kept                             ? Accounts().AccountOf("openweixin:o_player-1")
                                     : meanwhile == Meanwhile::Logout ? ""
                                                                      : Accounts().AccountOf(AnotherUser));
        Simulated::ScriptWechatLogin(std::nullopt);
        StepFor(1);
    }
}

TEST_F(WechatLogin, ATokenRenewalAnsweredAfterItsSessionWentKeepsNothing) {
    AMLoginProxy::BootstrapInit();
    // Another device's guest logs in over the first one without asking the player which save to keep.
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    for (const Meanwhile meanwhile : {Meanwhile::Logout, Meanwhile::AnotherAccount, Meanwhile::Nothing}) {
        SCOPED_TRACE(Describe(meanwhile));
        ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).Code, Success);
        StepFor(1);
        ASSERT_EQ(LogIn().Code, Success);
        const std::string access = Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN);
        ASSERT_FALSE(access.empty());
        const Testing::Heard answer = RefreshAcross(Platform::OpenWeixin, RefreshPath, meanwhile);
        const bool kept = meanwhile == Meanwhile::Nothing;
        EXPECT_EQ(answer.Code == Ok, kept) << answer.Message;
        EXPECT_EQ(answer.Message == SessionTicket::GoneMessage, !kept) << answer.Message;
        // Only a renewal for the session in force keeps Wechat's new token.
        const std::string now = Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN);
        EXPECT_EQ(!now.empty() && now != access, kept);
    }
}

TEST_F(WechatLogin, EveryFailureOfTheAppReachesTheGameOnce) {
    Ready();
    Simulated::ScriptWechatInit(StudioAnswer{0, "init twice", "", 2});
    EXPECT_EQ(Init().Message, "init twice");
    Simulated::ScriptWechatInit(StudioAnswer{-3, "init refused"});
    EXPECT_EQ(Init().Code, Error);
    EXPECT_EQ(Refresh().Message, "refreshToken is empty");
    EXPECT_THAT(Server().Requests(RefreshPath), SizeIs(0));
    const std::pair<StudioAnswer, const char*> cases[] = {
        {{-2, "user denied"}, "user denied"},
        {{-2, "denied twice", "", 2}, "denied twice"},
        {{0, "traded before", "wxcode.player-1.7"}, "auth error"},
        {{0, "not a code", "bogus"}, "auth error"},
    };
    Simulated::ScriptWechatLogin(StudioAnswer{0, "", "wxcode.player-1.7"});
    ASSERT_EQ(ChannelLogin().Code, Ok);
    ASSERT_EQ(AskLogin([](Login::LoginCallBack done) { SDKLogin::Logout(Platform::OpenWeixin, done); }).Code, Ok);
    for (const auto& [answer, message] : cases) {
        Simulated::ScriptWechatLogin(answer);
        const auto heard = ChannelLogin();
        EXPECT_EQ(heard.Code, Error);
        EXPECT_EQ(heard.Message, message);
        EXPECT_TRUE(NothingKept());
    }

    // An app that never answers leaves the login open until the next one takes over its answer.
    Simulated::ScriptWechatLogin(StudioAnswer{0, "", "", 0});
    int first = 0;
    SDKLogin::Login(Platform::OpenWeixin, [&](ResultCode, const std::string&, const Base::Value&) { ++first; });
    StepFor(1);
    Simulated::ScriptWechatLogin(std::nullopt);
    EXPECT_EQ(ChannelLogin().Code, Ok);
    EXPECT_EQ(first, 0);
}

TEST_F(WechatLogin, OnlyAUsableReplyReplacesWhatIsKept) {
    Ready();
    ASSERT_EQ(ChannelLogin().Code, Ok);
    const std::string refresh = Stored(WechatLoginProxy::NYX_WX_REFRESHTOKEN);
    const std::string access = Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN);
    Server().Inject("/auth2/authorize", {.DropAfter = 0});
    EXPECT_EQ(ChannelLogin().Code, Error) << "A dropped connection";
    Server().Inject(RefreshPath, {.DropAfter = 0});
    EXPECT_EQ(Refresh().Code, Error) << "A dropped connection";
    EXPECT_EQ(Stored(WechatLoginProxy::NYX_WX_REFRESHTOKEN), refresh);
    const auto session = [](const std::string& ext) {
        return Response::Json(R"({"account_id":7,"account_id_str":"7","jwt":"j",)" + ext + "}");
    };
    const Response replies[] = {
        session(R"("other":1)"),
        session(R"("ext_info":"[]")"),
        session(R"("ext_info":"{\"access_token\":\"at-9\",\"refresh_token\":\"rt-9\",\"openid\":\"o\"}")"),
        session(R"("ext_info":"{\"access_token\":\"a\",\"refresh_token\":\"rt-9\",\"openid\":\"o_9\"}")"),
    };
    for (const Response& reply : replies) {
        SCOPED_TRACE(reply.Body);
        Server().Serve("/auth2/authorize", reply);
        EXPECT_EQ(ChannelLogin().Code, Error);
        EXPECT_EQ(Stored(WechatLoginProxy::NYX_WX_REFRESHTOKEN), refresh);
        EXPECT_EQ(Channel().UserId(), "o_player-1");
    }

    for (const Response& reply : {Response::Json(R"({"access_token":"a","refresh_token":"rt-9","openid":"o_9"})"),
                                  Response::Json(R"({"errcode":40030,"errmsg":"invalid refresh_token"})"),
                                  Response::Json("[1]"), Response::Text("busy", 503)}) {
        SCOPED_TRACE(reply.Body);
        Server().Serve(RefreshPath, reply);
        EXPECT_EQ(Refresh().Code, Error);
        EXPECT_EQ(Stored(WechatLoginProxy::NYX_WX_ACCESSOTKEN), access);
        EXPECT_EQ(Stored(WechatLoginProxy::NYX_WX_REFRESHTOKEN), refresh);
    }
}

TEST_F(WechatLogin, WithoutTheWrapperOrItsSettingsTheCallsFail) {
    Discover();
    EXPECT_EQ(Init().Message, "Wechat login init, config is empty.");
    Configure({.Platform = Platform::OpenWeixin, .Udid = "udid-1"});
    EXPECT_EQ(Init().Message, "app id is empty");
    Configure({.Platform = Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"});
    Java::Registry::Remove(Simulated::WechatSdkClass);
    // The class is looked up afresh only by a proxy that has never reached it.
    const auto fresh = std::make_shared<WechatLoginProxy>();
    const auto init = AskLogin([&](Login::LoginCallBack done) { fresh->Init(done, "", "", false); });
    EXPECT_EQ(init.Code, Error);
    EXPECT_THAT(init.Message, testing::StartsWith("Exception call android native.e="));
    EXPECT_EQ(AskLogin([&](Login::LoginCallBack done) { fresh->Login(done, false, ""); }).Code, Error);
    EXPECT_THROW((void)fresh->IsWechatAppInstalled(), std::exception);
}

} // namespace
} // namespace NYX
