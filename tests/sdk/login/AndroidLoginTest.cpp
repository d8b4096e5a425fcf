#include "ChannelLoginTest.h"

#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "devserver/services/antiaddiction/AntiAddiction.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/InternalChannel.h"
#include "host/simulated/studio/LoginWrappers.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/AndroidLoginProxy.h"
#include "sdk/login/WechatLoginProxy.h"

namespace NYX {
namespace {

using Testing::Meanwhile;

using Code = AuthV3CallbackCode;
using Engine::ProtectedStorage;
using Login::Platform;
using Login::ResultCode;
using Simulated::Wrapper;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

constexpr const char* RefreshPath = "/wechat/sns/oauth2/refresh_token";

/// Where the operator's one-click login leaves its login.
struct OneClickChannel final : Login::Proxy {
    OneClickChannel() : Proxy(Platform::OneClickLogin) {}
};

/// A channel that starts, and then ends each login as it is told; it answers a code mismatch unless told otherwise.
struct ScriptedChannel final : Login::Proxy {
    explicit ScriptedChannel(Platform platform) : Proxy(platform) {}
    void Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) override {
        cb(ResultCode::OK, "", {});
    }
    void Login(Login::LoginCallBack cb, bool, const std::string&) override { cb(Code, "refused", Data); }

    ResultCode Code = ResultCode::Error;
    std::string Data = R"({"error_code":5006})";
};

class AndroidLogin : public Testing::ChannelLoginTest {
protected:
    AndroidLogin() {
        UploadLogUtil::Instance().IsEnableLog = true;
        AndroidLoginProxy::BootstrapInit();
        WechatLoginProxy::BootstrapInit();
        SDKSettings::Instance()->WechatOAuthUrl = Server().Url(DevServer::WechatOAuth::Root);
        EXPECT_TRUE(StartSdk().Success);
        Simulated::RecordCalls();
    }

    static std::shared_ptr<AndroidLoginProxy> Proxy() {
        return std::dynamic_pointer_cast<AndroidLoginProxy>(Login::Proxy::P(Platform::Android));
    }
    /// Where the WeChat exchange and refresh leave the WeChat login.
    static Login::Proxy& WechatChannel() { return *Login::Proxy::P(Platform::OpenWeixin); }

    /// The entry that the account engine keeps for Android after its initialisation.
    static std::shared_ptr<SDKAuthInitparameter> Initialise() {
        auto param = Param(Platform::Android);
        SDKAuthImplement::Instance().mInitializeed = SDKAuthImplement::InitParameters{{Platform::Android, param}};
        return param;
    }

    static std::vector<Testing::Heard> ChannelLogin(Simulated::WrapperScript script) {
        Simulated::ScriptWrapper(Wrapper::Channel, std::move(script));
        return Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::Android, cb); });
    }

    /// The mainland channel, with `cached` as its last login.
    static std::vector<Testing::Heard> Restore(const std::string& cached) {
        Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "internal");
        Simulated::ScriptResult(Simulated::InternalPreferencesClass, "getLastAccountInfo", cached);
        return Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::Android, cb); });
    }
};

TEST_F(AndroidLogin, TheChannelsTokenReachesTheAccountService) {
    Simulated::ScriptWrapper(Wrapper::Channel, {.UserId = "ch-7", .Token = "ch-token-7", .LoginType = "Facebook"});
    const auto heard = LogIn(Param(Platform::Android));
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    EXPECT_EQ(Proxy()->UserId(), "ch-7");
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("password"), "ch-token-7");
    EXPECT_TRUE(Logged("Proxies has no Facebook"));
    ExpectNoSecretsLeaked();
}

TEST_F(AndroidLogin, ChannelOutcomesReachTheCallerOnce) {
    Initialise();
    const std::tuple<Simulated::WrapperScript, ResultCode, const char*> cases[] = {
        {{.Code = 2, .Message = "busy", .Answers = 2}, ResultCode::Error, "login fail message: busy"},
        {{.Code = 1}, ResultCode::Cancel, "login cancel"},
        {{.Token = "phone-token", .LoginType = "Phone", .Answers = 2}, ResultCode::OK, "login success"},
    };
    for (const auto& [script, code, message] : cases) {
        const auto heard = ChannelLogin(script);
        ASSERT_THAT(heard, SizeIs(1)) << message;
        EXPECT_EQ(heard[0].Code, code);
        EXPECT_EQ(heard[0].Message, message);
    }
    EXPECT_EQ(Proxy()->UserId(), "") << "a phone login writes no proxy";

    Java::Registry::Remove(Simulated::ChannelSdkClass);
    for (const auto& call : std::vector<std::function<void(Login::LoginCallBack)>>{
             [](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Android, cb); },
             [](Login::LoginCallBack cb) { SDKLogin::Login(Platform::Android, cb); },
             [](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::Android, cb); }}) {
        const auto heard = Hear(call);
        ASSERT_THAT(heard, SizeIs(1));
        EXPECT_THAT(heard[0].Message, HasSubstr("the channel framework is missing"));
    }
}

TEST_F(AndroidLogin, AChannelThatFailsHalfwayThroughACallIsHeardOnce) {
    Initialise();
    // A user record that can no longer be read refuses the login instead of leaving it waiting.
    Simulated::ScriptFailure(Simulated::ChannelUserClass, "getUid", "the record was recycled");
    const auto unread = ChannelLogin({.UserId = "ch-1", .Token = "ch-token-1", .LoginType = "Android"});
    ASSERT_THAT(unread, SizeIs(1));
    EXPECT_EQ(unread[0].Code, ResultCode::Error);
    EXPECT_THAT(unread[0].Message, HasSubstr("the record was recycled"));
    EXPECT_EQ(Proxy()->UserId(), "");
    // A success that names no user is no login.
    const auto nobody = ChannelLogin({.NoAccount = true});
    ASSERT_THAT(nobody, SizeIs(1));
    EXPECT_EQ(nobody[0].Code, ResultCode::Error);
    EXPECT_EQ(nobody[0].Message, "login fail message: the channel named no user");
    EXPECT_EQ(Proxy()->UserId() + Proxy()->Token(), "");

    // A channel that answers its listener and then throws reaches the caller once, with the failure.
    for (const char* method : {"LoginInit", "Logout"}) {
        Simulated::Script(Simulated::ChannelSdkClass, method, [](const Java::Object&, const Java::Object& listener) {
            listener.Call("onSuccess");
            throw Java::JavaException("java.lang.IllegalStateException", "torn down");
        });
    }
    for (const auto& call : std::vector<std::function<void(Login::LoginCallBack)>>{
             [](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Android, cb); },
             [](Login::LoginCallBack cb) { SDKLogin::Logout(Platform::Android, cb); }}) {
        const auto heard = Hear(call);
        ASSERT_THAT(heard, SizeIs(1));
        EXPECT_EQ(heard[0].Code, ResultCode::Error);
        EXPECT_THAT(heard[0].Message, HasSubstr("torn down"));
    }
}

TEST_F(AndroidLogin, BeforeTheChannelsLoginNoAuthorisationIsSentForNobody) {
    Initialise();
    // A first launch: the channel has named no user and no token yet.
    std::vector<std::string> heard;
    SDKAuthImplement::Instance().PrivateAuthorize(Platform::Android,
                                                  [&](bool success, const std::string& message, const Base::Value&) {
                                                      heard.push_back((success ? "true " : "false ") + message);
                                                  });
    ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }, 30));
    StepFor(1);
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_THAT(heard[0], testing::StartsWith("false Private authorize refused"));
    EXPECT_TRUE(Server().Requests("/auth2/authorize").empty());
}

TEST_F(AndroidLogin, ASuccessWhoseRecordNamesAnEmptyUserIdAndTokenIsRefused) {
    Initialise();
    // It would authorise "android:" with an empty password, whichever account system the record names; spaces name
    // nobody either.
    for (const std::optional<std::string>& type : {std::optional<std::string>(), std::optional<std::string>("Android"),
                                                   std::optional<std::string>("Facebook")}) {
        for (const char* blank : {"", "  \t"}) {
            SCOPED_TRACE(type.value_or("null") + "/" + blank);
            const auto empty = ChannelLogin({.UserId = blank, .Token = blank, .LoginType = type});
            ASSERT_THAT(empty, SizeIs(1));
            EXPECT_EQ(empty[0].Code, ResultCode::Error);
            EXPECT_EQ(empty[0].Message, "login fail message: the channel named no user id and no token");
        }
    }
    EXPECT_EQ(Proxy()->UserId() + Proxy()->Token(), "");

    // A record that names either is a login, and a phone login carries no user id of its own.
    const std::tuple<Simulated::WrapperScript, std::string, std::string> accepted[] = {
        {{.UserId = "ch-3", .Token = "", .LoginType = "Android"}, "ch-3", ""},
        {{.UserId = "", .Token = "ch-token-4", .LoginType = "Android"}, "", "ch-token-4"},
        {{.UserId = "", .Token = "", .LoginType = "Phone"}, "", "ch-token-4"},
    };
    for (const auto& [script, uid, token] : accepted) {
        const auto heard = ChannelLogin(script);
        ASSERT_THAT(heard, SizeIs(1)) << *script.LoginType << uid << token;
        EXPECT_EQ(heard[0].Code, ResultCode::OK);
        EXPECT_EQ(heard[0].Message, "login success");
        EXPECT_EQ(Proxy()->UserId(), uid);
        EXPECT_EQ(Proxy()->Token(), token);
    }
    // A refused record leaves the last login's user as it was.
    ASSERT_EQ(ChannelLogin({.UserId = "", .Token = "", .LoginType = "Android"}).at(0).Code, ResultCode::Error);
    EXPECT_EQ(Proxy()->Token(), "ch-token-4");
}

TEST_F(AndroidLogin, TheChannelConfigurationSetsItsFlags) {
    EXPECT_FALSE(AndroidLoginProxy::IsNeedCertification());
    const auto byName = [](const char* operation) {
        return ReflectionUtils::Instance().ExecuteReflection(Login::Proxy::Proxies(), Platform::Android,
                                                             "NYX.AndroidLoginProxy", operation);
    };
    const std::tuple<const char*, const char*, bool, bool> cases[] = {
        {"google,anonymous", "TRUE", true, true},
        {"Anonymous", "yes", false, false},
        {"", "", false, false},
        {"", "1", false, false},
    };
    for (const auto& [platforms, realName, guest, certify] : cases) {
        SDKAuthParameterTool::SetValue(AuthParameterKey::SupportPlatform, platforms);
        SDKAuthParameterTool::SetValue(AuthParameterKey::CheckRealName, realName);
        SDKAuthParameterTool::SetValue(AuthParameterKey::CheckPhoneBind, realName);
        Proxy()->ConfigAuthParameterFormCode();
        EXPECT_EQ(Proxy()->IsShowAnonymous(), guest) << platforms;
        EXPECT_EQ(AndroidLoginProxy::IsNeedCertification(), certify) << realName;
        EXPECT_EQ(AndroidLoginProxy::IsNeedCheckPhone(), certify) << realName;
        EXPECT_EQ(byName("IsNeedCheckPhone"), Base::Value(certify));
    }

    // The account engine tells the channel who logged in, through the name that it calls.
    for (const auto& [account, uid] : {std::pair{"ninegame:u-9", "u-9"}, {"android:u-9", ""}}) {
        SDKAuth::AuthResultInfo = std::make_shared<AuthAccountInfo>(AuthAccountInfo{.account_name = account});
        (void)byName("NotifyNineGameAuthorizeSucceed");
        EXPECT_EQ(Simulated::Calls({}, "setUid").back().Argument<std::string>(0), uid) << account;
    }
}

TEST_F(AndroidLogin, AWechatCodeIsTradedAndOnlyAUsableReplyIsKept) {
    Initialise();
    const auto heard = ChannelLogin({.UserId = "wx-app-1", .Token = "wxcode.player-1.1", .LoginType = "OpenWeixin"});
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, ResultCode::OK) << heard[0].Message;
    const auto exchange = Server().Requests("/auth2/authorize").back();
    EXPECT_EQ(exchange.Field("user"), "openweixin:AUTH_BY_CODE");
    EXPECT_EQ(exchange.Field("password"), "wxcode.player-1.1");
    EXPECT_EQ(Engine::Preferences::GetString(AndroidLoginProxy::PREFS_WECHAT_APP_ID), "wx-app-1");
    const auto refreshToken = ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN);
    ASSERT_TRUE(refreshToken && refreshToken->size() > 2);
    EXPECT_EQ(WechatChannel().UserId(), "o_player-1");
    EXPECT_EQ(Wechat().OpenIdOf(WechatChannel().Token()), "o_player-1") << "WeChat issued the access token";
    ExpectNoSecretsLeaked();

    // A code that WeChat refuses, as one traded before, leaves the login as it was.
    const auto again = ChannelLogin({.UserId = "wx-app-1", .Token = "wxcode.player-1.1", .LoginType = "OpenWeixin"});
    ASSERT_THAT(again, SizeIs(1));
    EXPECT_EQ(again[0].Code, ResultCode::Error);
    EXPECT_EQ(ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN), refreshToken);

    for (const char* ext : {R"("ext_info":"{\"openid\":\"o\",\"access_token\":\"at\",\"refresh_token\":\"new\"}")",
                            R"("ext_info":"x")", R"("ext_info":7)", R"("nothing":1)"}) {
        Server().Serve("/auth2/authorize", DevServer::Response::Json(std::string(R"({"account_id":"9",)") + ext + "}"));
        const auto refused =
            ChannelLogin({.UserId = "wx-app-1", .Token = "wxcode.player-1.2", .LoginType = "OpenWeixin"});
        ASSERT_THAT(refused, SizeIs(1)) << ext;
        EXPECT_EQ(refused[0].Code, ResultCode::Error) << ext;
        EXPECT_EQ(ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN), refreshToken);
        EXPECT_EQ(WechatChannel().UserId(), "o_player-1");
    }
}

TEST_F(AndroidLogin, AGuestLoginOfTheChannelGoesOnThroughTheGuestChannel) {
    Login::Proxy::Register(std::make_shared<ScriptedChannel>(Platform::Anonymous));
    const auto entry = Initialise();
    const auto heard = ChannelLogin({.LoginType = "Anonymous"});
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, ResultCode::Error);
    EXPECT_EQ(heard[0].Message, "refused");
    EXPECT_EQ(heard[0].Data, Base::Value(R"({"error_code":5006})"));
    EXPECT_EQ(entry->Platform, Platform::Anonymous) << "the Android entry itself becomes the guest's";
    // Only a phone or mail login hears that its code was wrong.
    const auto toasts = Simulated::Calls({}, "showToast");
    ASSERT_THAT(toasts, SizeIs(1));
    EXPECT_EQ(toasts[0].Argument<std::string>(1), "登录失败，请稍后重试");
}

TEST_F(AndroidLogin, AVerifiedOneClickTokenBecomesTheLogin) {
    const auto oneClick = std::make_shared<OneClickChannel>();
    Login::Proxy::Register(oneClick);
    Initialise();
    Sms().AddOneClickToken("op-token-1", "13900139000");
    const std::string hash = DevServer::AntiAddiction::PhoneHash("13900139000");
    // The channel reports the login twice; the token is verified once.
    const auto heard = ChannelLogin({.Token = "op-token-1", .LoginType = "OneClickLogin", .Answers = 2});
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, ResultCode::OK) << heard[0].Message;
    ASSERT_THAT(Server().Requests("*/verify/oneclicklogin/token"), SizeIs(1));
    EXPECT_EQ(Server().Requests("*/verify/oneclicklogin/token").back().Field("token"), "op-token-1");
    EXPECT_EQ(oneClick->UserId(), hash);
    ASSERT_THAT(Sms().Secrets(), SizeIs(1));
    const std::string verified = Base::Json::Write(Base::ValueMap{{"verification_token", Sms().Secrets()[0]}});
    EXPECT_EQ(oneClick->Token(), verified);
    EXPECT_EQ(heard[0].Data, Base::Value(verified));
    EXPECT_EQ(Engine::Preferences::GetString(AndroidLoginProxy::PREFS_LAST_ONE_CLICK_ADDRESS), hash);
    EXPECT_FALSE(Logged("op-token-1"));
    ExpectNoSecretsLeaked();

    // A token that the operator never issued is refused; so is a reply that lacks the hash or the token.
    const auto unknown = ChannelLogin({.Token = "op-token-2", .LoginType = "OneClickLogin"});
    ASSERT_THAT(unknown, SizeIs(1));
    EXPECT_EQ(unknown[0].Code, ResultCode::Error);
    for (const char* reply : {R"({"phone_number_hash":"hash-2"})", "[1]", ""}) {
        Server().Serve("*/verify/oneclicklogin/token", DevServer::Response::Json(reply));
        const auto refused = ChannelLogin({.Token = "op-token-1", .LoginType = "OneClickLogin"});
        ASSERT_THAT(refused, SizeIs(1)) << reply;
        EXPECT_EQ(refused[0].Code, ResultCode::Error) << reply;
        EXPECT_EQ(oneClick->UserId(), hash) << reply;
        EXPECT_EQ(oneClick->Token(), verified) << reply;
    }
}

TEST_F(AndroidLogin, ALoginTheChannelReportsAfterItsSessionWentIsNeitherTradedNorKept) {
    AMLoginProxy::BootstrapInit();
    Login::Proxy::Register(std::make_shared<OneClickChannel>());
    Sms().AddOneClickToken("op-token-1", "13900139000");
    struct Case {
        const char* Name;
        Simulated::WrapperScript Report;
        /// The request that the report makes, and what it leaves for the next start.
        const char* Request;
        std::function<bool()> Kept;
    };
    const Case cases[] = {
        {"a WeChat code",
         {.UserId = "wx-app-1", .Token = "wxcode.player-1.1", .LoginType = "OpenWeixin"},
         "/auth2/authorize",
         [] { return ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN).has_value(); }},
        {"a one click token",
         {.Token = "op-token-1", .LoginType = "OneClickLogin"},
         "*/verify/oneclicklogin/token",
         [] { return !Engine::Preferences::GetString(AndroidLoginProxy::PREFS_LAST_ONE_CLICK_ADDRESS).empty(); }},
    };
    for (const Case& test : cases) {
        for (const Meanwhile meanwhile : {Meanwhile::Logout, Meanwhile::AnotherAccount, Meanwhile::Nothing}) {
            SCOPED_TRACE(std::string(test.Name) + ", " + Describe(meanwhile));
            ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).Code, Code::AUTH_SUCCESS);
            Initialise();
            // The channel's screen reports the login when the player is done with it.
            Simulated::ScriptWrapper(Wrapper::Channel, {.Answers = 0});
            std::vector<Testing::Heard> heard;
            SDKLogin::Login(Platform::Android,
                            [&heard](ResultCode code, const std::string& message, const Base::Value& data) {
                                heard.push_back({code, message, data});
                            });
            Settle();
            Happen(meanwhile);
            const size_t asked = Server().Requests(test.Request).size();
            ASSERT_TRUE(Simulated::SignInOnChannelScreen(test.Report));
            ASSERT_TRUE(WaitFor([&] { return !heard.empty(); }));
            Settle();
            const bool kept = meanwhile == Meanwhile::Nothing;
            ASSERT_THAT(heard, SizeIs(1));
            EXPECT_EQ(heard[0].Code == ResultCode::OK, kept) << heard[0].Message;
            EXPECT_EQ(heard[0].Message == SessionTicket::GoneMessage, !kept) << heard[0].Message;
            EXPECT_EQ(Server().Requests(test.Request).size() > asked, kept);
            EXPECT_EQ(test.Kept(), kept);
            Engine::Preferences::DeleteKey(AndroidLoginProxy::PREFS_LAST_ONE_CLICK_ADDRESS);
            ProtectedStorage::DeleteKey(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN);
        }
    }
}

TEST_F(AndroidLogin, AnEmptyOneClickTokenIsRefusedWithoutARequest) {
    Initialise();
    const auto heard = ChannelLogin({.Token = "", .LoginType = "OneClickLogin"});
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Message, "login fail message:oneclick token is empty");
    EXPECT_THAT(Server().Requests("*/oneclicklogin/*"), testing::IsEmpty());
}

TEST_F(AndroidLogin, TheMainlandRefreshRestoresTheCachedLogin) {
    const auto entry = Initialise();
    const std::pair<const char*, const char*> cases[] = {
        {"", "internal has no login cache"},
        {"Facebook", "RefreshAccessToken don't support Facebook"},
        {"Nonsense", "has no getLastAccountInfo"},
        {"12", "SDKLogin third sdk platform:OneClickLogin RefreshAccessToken error:method does not exist"},
        {"Phone", "SDKLogin third sdk platform:Phone RefreshAccessToken error:method does not exist"},
    };
    for (const auto& [cached, message] : cases) {
        const auto heard = Restore(cached);
        ASSERT_THAT(heard, SizeIs(1)) << cached;
        EXPECT_EQ(heard[0].Code, ResultCode::Error);
        EXPECT_EQ(heard[0].Message, message);
    }
    EXPECT_EQ(Java::Class(Simulated::ChannelSdkClass)
                  .CallStatic<Java::Object>("getInstance")
                  .Call<std::string>("getLoginExtraInfo"),
              R"({"login_type":"Phone"})");
    EXPECT_EQ(SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Phone), entry);

    // A login on the channel's own screen reaches the restore's callback.
    auto later = std::make_shared<std::vector<std::string>>();
    Simulated::ScriptResult(Simulated::InternalPreferencesClass, "getLastAccountInfo", "Facebook");
    SDKLogin::RefreshAccessToken(Platform::Android,
                                 [later](ResultCode code, const std::string& message, const Base::Value&) {
                                     later->push_back(Base::ToText(code) + " " + message);
                                 });
    ASSERT_TRUE(Simulated::SignInOnChannelScreen({.UserId = "screen-1", .LoginType = "Android"}));
    for (int drain = 0; drain < 300 && later->size() < 2; ++drain) {
        Settle();
    }
    EXPECT_THAT(*later, ElementsAre("Error RefreshAccessToken don't support Facebook", "OK login success"));
    EXPECT_EQ(Proxy()->UserId(), "screen-1");
}

TEST_F(AndroidLogin, TheMainlandScreensAccountSwitchLogsInThroughTheChannel) {
    const auto entry = Initialise();
    auto heard = std::make_shared<std::vector<std::string>>();
    Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "internal");
    Simulated::ScriptResult(Simulated::InternalPreferencesClass, "getLastAccountInfo", "Facebook");
    SDKLogin::RefreshAccessToken(Platform::Android,
                                 [heard](ResultCode code, const std::string& message, const Base::Value&) {
                                     heard->push_back(Base::ToText(code) + " " + message);
                                 });
    Settle();
    entry->Platform = Platform::Phone;
    Simulated::ScriptWrapper(Wrapper::Channel, {.UserId = "switched-1", .LoginType = "Android"});
    ASSERT_TRUE(Simulated::SwitchAccountOnChannelScreen());
    for (int drain = 0; drain < 300 && Hub().AccountId().empty(); ++drain) {
        Settle();
    }
    Settle();
    EXPECT_EQ(entry->Platform, Platform::Android);
    // The channel reported no login type, so the account knows the user by no platform.
    EXPECT_EQ(Hub().AccountId(), Accounts().AccountOf("unknown:switched-1"));
    // An account without characters is no finished switch: the restore's caller hears nothing more.
    EXPECT_THAT(*heard, ElementsAre("Error RefreshAccessToken don't support Facebook"));
}

TEST_F(AndroidLogin, TheStoredWechatRefreshTokenRenewsTheLogin) {
    Initialise();
    EXPECT_EQ(Restore("OpenWeixin").at(0).Message, "refreshToken is empty");
    EXPECT_THAT(Server().Requests(RefreshPath), testing::IsEmpty());

    // Without the app id that the channel's WeChat login delivers, the request still goes out, and WeChat refuses it.
    ASSERT_EQ(ChannelLogin({.UserId = "", .Token = "wxcode.player-2.1", .LoginType = "OpenWeixin"}).at(0).Code,
              ResultCode::OK);
    const std::string old = ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN).value();
    const std::string oldAccess = WechatChannel().Token();
    EXPECT_EQ(Restore("OpenWeixin").at(0).Code, ResultCode::Error);
    ASSERT_THAT(Server().Requests(RefreshPath), SizeIs(1));
    EXPECT_THAT(
        Server().Requests(RefreshPath)[0].Target,
        testing::StartsWith(std::string(RefreshPath) + "?appid=&grant_type=refresh_token&refresh_token=" + old));
    EXPECT_EQ(ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN), old);

    Engine::Preferences::SetString(AndroidLoginProxy::PREFS_WECHAT_APP_ID, "wx-app-1");
    const auto heard = Restore("OpenWeixin");
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Message, "success");
    const auto request = Server().Requests(RefreshPath).back();
    EXPECT_EQ(request.Field("appid"), "wx-app-1");
    EXPECT_EQ(request.Field("refresh_token"), old);
    EXPECT_EQ(WechatChannel().UserId(), "o_player-2");
    const std::string renewed = WechatChannel().Token();
    EXPECT_EQ(Wechat().OpenIdOf(renewed), "o_player-2") << "WeChat renewed the access token";
    EXPECT_EQ(Wechat().OpenIdOf(oldAccess), "");

    // A reply without a usable access token keeps what the last renewal left.
    Server().Serve(RefreshPath,
                   DevServer::Response::Json(R"({"access_token":"a","refresh_token":"wx-refresh-new","openid":"o1"})"));
    EXPECT_EQ(Restore("OpenWeixin").at(0).Code, ResultCode::Error);
    EXPECT_EQ(ProtectedStorage::GetString(AndroidLoginProxy::PREFS_LAST_WECHAT_REFRESH_TOKEN), old);
    EXPECT_EQ(WechatChannel().Token(), renewed);

    // The app id is a setting of the game's: its characters stay in its own value of the query.
    Engine::Preferences::SetString(AndroidLoginProxy::PREFS_WECHAT_APP_ID, "wx app&grant_type=password");
    (void)Restore("OpenWeixin");
    const auto encoded = Server().Requests(RefreshPath).back();
    EXPECT_EQ(encoded.Field("appid"), "wx app&grant_type=password");
    EXPECT_EQ(encoded.Field("grant_type"), "refresh_token");
    ExpectNoSecretsLeaked();
}

TEST_F(AndroidLogin, AWechatRenewalAnsweredAfterItsSessionWentKeepsNothing) {
    AMLoginProxy::BootstrapInit();
    Engine::Preferences::SetString(AndroidLoginProxy::PREFS_WECHAT_APP_ID, "wx-app-1");
    int round = 0;
    for (const Meanwhile meanwhile : {Meanwhile::Logout, Meanwhile::AnotherAccount, Meanwhile::Nothing}) {
        SCOPED_TRACE(Describe(meanwhile));
        ASSERT_EQ(AskAuth([](AuthCallBack done) { SDKAuth::LogOutV3(done); }).Code, Code::AUTH_SUCCESS);
        Initialise();
        const std::string code = "wxcode.player-2." + std::to_string(++round);
        ASSERT_EQ(ChannelLogin({.UserId = "wx-app-1", .Token = code, .LoginType = "OpenWeixin"}).at(0).Code,
                  ResultCode::OK);
        const std::string access = WechatChannel().Token();
        ASSERT_FALSE(access.empty());
        Simulated::ScriptResult(Simulated::ChannelSdkClass, "getCcn", "internal");
        Simulated::ScriptResult(Simulated::InternalPreferencesClass, "getLastAccountInfo", "OpenWeixin");
        const Testing::Heard answer = RefreshAcross(Platform::Android, RefreshPath, meanwhile);
        const bool kept = meanwhile == Meanwhile::Nothing;
        EXPECT_EQ(answer.Code == ResultCode::OK, kept) << answer.Message;
        EXPECT_EQ(answer.Message == SessionTicket::GoneMessage, !kept) << answer.Message;
        // Only a renewal for the session in force hands WeChat's new token to its login.
        const std::string now = WechatChannel().Token();
        EXPECT_EQ(!now.empty() && now != access, kept);
    }
}

TEST_F(AndroidLogin, TheMainlandScreenHearsTheBoundIdentities) {
    Initialise();
    SDKAuthParameterTool::SetValue(AuthParameterKey::SupportPlatform, "phone,anonymous");
    ASSERT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::Android, cb); }).at(0).Code, ResultCode::OK);
    Restore("");
    EXPECT_TRUE(Simulated::ChannelScreenShowsGuestLogin());

    ASSERT_TRUE(Simulated::ShowBindingsOnChannelScreen());
    for (int drain = 0; drain < 300 && Simulated::Calls({}, "notifyAccountBindRelation").empty(); ++drain) {
        Settle();
    }
    const auto told = Simulated::Calls({}, "notifyAccountBindRelation");
    ASSERT_THAT(told, SizeIs(1));
    EXPECT_THAT(told[0].Argument<std::vector<std::string>>(0), testing::IsEmpty());
}

TEST_F(AndroidLogin, TheMainlandScreenAsksForCodesAndLogsInWithThem) {
    Initialise();
    Restore("");
    const auto notices = [](const char* method, size_t count) {
        for (int drain = 0; drain < 300 && Simulated::Calls({}, method).size() < count; ++drain) {
            Settle();
        }
        return Simulated::Calls({}, method);
    };
    for (int ask = 0; ask <= DevServer::AntiAddiction::CodesPerPhone; ++ask) {
        ASSERT_TRUE(Simulated::AskPhoneCodeOnChannelScreen("13800000001"));
        ASSERT_THAT(notices("notifyGetPhoneCodeResult", ask + 1), SizeIs(ask + 1));
    }
    const auto told = notices("notifyGetPhoneCodeResult", 0);
    EXPECT_EQ(told.front().Argument<std::string>(1), "获取验证码成功");
    EXPECT_FALSE(told.back().Argument<bool>(0));
    EXPECT_EQ(told.back().Argument<std::string>(1), "获取验证码已达上限，请稍后重试");

    // Without a phone channel in this build the login cannot start; the screen hears so, and the code is not logged.
    ASSERT_TRUE(Simulated::EnterPhoneCodeOnChannelScreen("13800000001", "918273"));
    ASSERT_THAT(notices("notifyPhoneCodeLoginFailed", 1), SizeIs(1));
    const auto toasts = notices("showToast", 1);
    ASSERT_THAT(toasts, SizeIs(1));
    EXPECT_EQ(toasts[0].Argument<std::string>(1), "登录失败，请稍后重试~");
    EXPECT_EQ(SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Android)->Code, "918273");
    EXPECT_THAT(DayLog(), testing::Not(HasSubstr("918273")));

    // The phone channel ends the login: a wrong code, another refusal, then success.
    auto phone = std::make_shared<ScriptedChannel>(Platform::Phone);
    Login::Proxy::Register(phone);
    const std::tuple<ResultCode, const char*, const char*> endings[] = {
        {ResultCode::Error, R"({"error_code":5006})", "登录失败，请输入正确的验证码"},
        {ResultCode::Error, R"({"error_code":5020})", "登录失败，请稍后重试"},
        {ResultCode::OK, "phone-login-1", nullptr},
    };
    size_t failed = 1;
    for (const auto& [code, data, toast] : endings) {
        phone->Code = code;
        phone->Data = data;
        ASSERT_TRUE(Simulated::EnterPhoneCodeOnChannelScreen("13800000001", "918273"));
        if (toast) {
            ++failed;
            ASSERT_THAT(notices("notifyPhoneCodeLoginFailed", failed), SizeIs(failed));
            EXPECT_EQ(notices("showToast", failed).back().Argument<std::string>(1), toast);
        } else {
            ASSERT_THAT(notices("notifyPhoneCodeLoginSuccess", 1), SizeIs(1));
            EXPECT_EQ(notices("notifyPhoneCodeLoginSuccess", 1)[0].Argument<std::string>(0), data);
        }
    }
    EXPECT_EQ(SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::Android)->Platform, Platform::Phone);
}

} // namespace
} // namespace NYX
