#include "ChannelLoginTest.h"

#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/studio/LoginWrappers.h"
#include "host/simulated/studio/PlayGames.h"
#include "host/simulated/studio/Wechat.h"
#include "platform/engine/Preferences.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/GooglePlayGamesLogin.h"
#include "sdk/login/HmsLoginProxy.h"
#include "sdk/login/WechatLoginProxy.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Login::Platform;
using Login::ResultCode;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

class StoreLogin : public Testing::ChannelLoginTest {
protected:
    StoreLogin() {
        UploadLogUtil::Instance().IsEnableLog = true;
        GooglePlayGamesLogin::BootstrapInit();
        HmsLoginProxy::BootstrapInit();
        EXPECT_TRUE(StartSdk().Success);
        Simulated::RecordCalls();
    }

    static void Use(const std::shared_ptr<SDKAuthInitparameter>& param) {
        SDKAuthImplement::Instance().mInitializeed = SDKAuthImplement::InitParameters{{param->Platform, param}};
    }
};

TEST_F(StoreLogin, PlayGamesSendsThePlayerAndTheServerAuthCode) {
    auto param = Param(Platform::GooglePlayGames);
    param->Args = GooglePlayGamesLoginArgs().SetClientId("pgs-client.apps").Entries();
    const auto heard = LogIn(param);
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;

    const auto init = Simulated::Calls(Simulated::PlayGamesSignInClass, "init");
    ASSERT_THAT(init, SizeIs(1));
    EXPECT_EQ(init[0].Argument<std::string>(1), R"({"id":"pgs-client.apps"})");
    const auto authorize = Server().Requests("/auth2/authorize").back();
    EXPECT_EQ(authorize.Field("user"), std::string("googleplaygames:") + Simulated::PlayGamesPlayerId);
    EXPECT_EQ(Base::Json::Parse(authorize.Field("password")),
              Base::Value(Base::ValueMap{{"server_auth_code", Simulated::PlayGamesAuthCode}}));
    ExpectNoSecretsLeaked();

    const auto out = Hear([](Login::LoginCallBack cb) { SDKLogin::Logout(Platform::GooglePlayGames, cb); });
    ASSERT_THAT(out, SizeIs(1));
    EXPECT_EQ(out[0].Code, ResultCode::OK);
    EXPECT_EQ(Login::Proxy::P(Platform::GooglePlayGames)->UserId(), Simulated::PlayGamesPlayerId);
    EXPECT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::GooglePlayGames, cb); })
                  .at(0)
                  .Message,
              "Not support refresh token.GooglePlayGamesLogin");
}

TEST_F(StoreLogin, PlayGamesFailuresNameTheirStep) {
    Use(Param(Platform::GooglePlayGames));
    ASSERT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::GooglePlayGames, cb); }).at(0).Code,
              ResultCode::OK);
    EXPECT_EQ(Simulated::Calls(Simulated::PlayGamesSignInClass, "init").at(0).Argument<std::string>(1), "{}");

    Simulated::Script(Simulated::PlayGamesSignInClass, "requestServerSideAccess",
                      [](const Java::Object&, bool, const Java::Object& callback) {
                          callback.Call("OnAndroidNativeCallback", 2000, std::string("OK"), std::string());
                          return true;
                      });
    auto heard = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::GooglePlayGames, cb); });
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Message, "server auth code invalid.errMsg=OK");
    Simulated::Unscript(Simulated::PlayGamesSignInClass, "requestServerSideAccess");

    Simulated::SetPlayGamesSignedIn(false);
    heard = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::GooglePlayGames, cb); });
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Message, "success=True errorCode=2001 errMsg=Not signed in to Play Games. ");
    EXPECT_TRUE(Login::Proxy::P(Platform::GooglePlayGames)->Token().empty());
}

TEST_F(StoreLogin, PlayGamesAnswersOnceWhenItsWrapperAnswersTwiceOrFailsBetweenItsSteps) {
    Use(Param(Platform::GooglePlayGames));
    const auto twice = [](const std::string& data) {
        return [data](const Java::Object&, const Java::Object& callback) {
            for (int answer = 0; answer < 2; ++answer) {
                callback.Call("OnAndroidNativeCallback", 2000, std::string("OK"), data);
            }
            return true;
        };
    };
    Simulated::Script(Simulated::PlayGamesSignInClass, "init",
                      [](const Java::Object&, const std::optional<std::string>&, const Java::Object& callback) {
                          callback.Call("OnAndroidNativeCallback", 2000, std::string("first"), std::string());
                          callback.Call("OnAndroidNativeCallback", 2001, std::string("second"), std::string());
                      });
    const auto init = Hear([](Login::LoginCallBack cb) { SDKLogin::Init(Platform::GooglePlayGames, cb); });
    ASSERT_THAT(init, SizeIs(1));
    EXPECT_EQ(init[0].Message, "first");

    Simulated::Script(Simulated::PlayGamesSignInClass, "requestServerSideAccess",
                      [](const Java::Object&, bool, const Java::Object& callback) {
                          for (int answer = 0; answer < 2; ++answer) {
                              callback.Call("OnAndroidNativeCallback", 2000, std::string("OK"),
                                            std::string(Simulated::PlayGamesAuthCode));
                          }
                          return true;
                      });
    Simulated::Script(Simulated::PlayGamesSignInClass, "loadCurrentPlayer", twice(R"({"id":"g-twice"})"));
    auto heard = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::GooglePlayGames, cb); });
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, ResultCode::OK);
    EXPECT_THAT(Simulated::Calls(Simulated::PlayGamesSignInClass, "loadCurrentPlayer"), SizeIs(1));
    EXPECT_EQ(Login::Proxy::P(Platform::GooglePlayGames)->UserId(), "g-twice");

    // The player cannot be loaded after the auth code came: the login ends with the failure, once.
    Simulated::ScriptFailure(Simulated::PlayGamesSignInClass, "loadCurrentPlayer", "no activity");
    heard = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::GooglePlayGames, cb); });
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, ResultCode::Error);
    EXPECT_THAT(heard[0].Message, testing::StartsWith("success=False errorCode=2009 errMsg="));
    EXPECT_THAT(heard[0].Message, testing::HasSubstr("no activity"));
    for (const char* method : {"init", "requestServerSideAccess", "loadCurrentPlayer"}) {
        Simulated::Unscript(Simulated::PlayGamesSignInClass, method);
    }
}

TEST_F(StoreLogin, PlayGamesHearsItsClientIdFromTheGlobalChannelAndTheAutomaticBind) {
    AndroidGlobalLogin::BootstrapInit();
    AMLoginProxy::BootstrapInit();
    Simulated::SetGlobalCustomParam(AndroidGlobalLogin::GOOGLE_PLAY_GAMES_CLIENT_ID, "pgs-7");
    const auto initialised = [] { return Simulated::Calls(Simulated::PlayGamesSignInClass, "init"); };

    // The global channel logs in again with the platform it remembers.
    Engine::Preferences::SetString(AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM, "GooglePlayGames");
    const auto heard = LogIn(std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::AndroidGlobal, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "udid-1"}));
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    ASSERT_THAT(initialised(), SizeIs(1));
    EXPECT_EQ(initialised()[0].Argument<std::string>(1), R"({"id":"pgs-7"})");

    // A first anonymous login of the installation binds Play Games by itself.
    Engine::Preferences::SetString("isNyxFirstInstall", "");
    SDKAuthParameterTool::SetValue(std::string("AutoBindingWithGooglePlayGames"), "true");
    SDKAuthParameterTool::SetValue(std::string(AndroidGlobalLogin::GOOGLE_PLAY_GAMES_CLIENT_ID), "pgs-7");
    EXPECT_EQ(LogIn(std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                                                                .Account = "device-1@q9",
                                                                                .Password = "pw-device-1",
                                                                                .Udid = "udid-1"}))
                  .at(0)
                  .Code,
              Code::AUTH_SUCCESS);
    StepUntil(
        [&] {
            Settle();
            return initialised().size() == 2;
        },
        10);
    ASSERT_THAT(initialised(), SizeIs(2));
    EXPECT_EQ(Base::Json::Parse(initialised()[1].Argument<std::string>(1))["id"], Base::Value("pgs-7"));
    // The bind asked through Play Games; the channel's own record still starts its next login.
    const auto channel = SDKAuthImplement::Instance().GetChannelPlatformInitParameter();
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->Platform, Platform::AndroidGlobal);
}

TEST_F(StoreLogin, HuaweiIsKnownByItsMailAndAppId) {
    Simulated::ScriptWrapper(Simulated::Wrapper::Huawei, {.Answers = 2});
    const auto heard = LogIn(Param(Platform::HuaweiHms, "10086"));
    ASSERT_THAT(heard, SizeIs(1));
    EXPECT_EQ(heard[0].Code, Code::AUTH_SUCCESS) << heard[0].Message;
    const auto authorize = Server().Requests("/auth2/authorize").back();
    EXPECT_EQ(authorize.Field("user"), "huaweihms:ann@example.com_10086");
    EXPECT_EQ(authorize.Field("password"), R"({"id_token":"hms-id-token","authorization_code":"hms-auth-code"})");
    ExpectNoSecretsLeaked();
    const std::string log = DayLog();
    const std::string collected =
        Base::Json::Write(Base::Value(Services().Reports())) + Base::Json::Write(Base::Value(Services().KeySteps()));
    for (const char* secret : {"hms-id-token", "hms-auth-code"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(collected.find(secret), std::string::npos) << secret;
    }

    Simulated::ScriptWrapper(Simulated::Wrapper::Huawei, {.Email = ""});
    ASSERT_EQ(Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::HuaweiHms, cb); }).at(0).Code,
              ResultCode::OK);
    EXPECT_EQ(Login::Proxy::P(Platform::HuaweiHms)->UserId(), "_10086");

    const std::pair<Simulated::WrapperScript, const char*> failures[] = {
        {{.NoAccount = true}, "HMS login error:no account. ok"},
        {{.Code = 2012, .Message = "user canceled"}, "user canceled"},
    };
    for (const auto& [script, message] : failures) {
        Simulated::ScriptWrapper(Simulated::Wrapper::Huawei, script);
        const auto failed = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::HuaweiHms, cb); });
        ASSERT_THAT(failed, SizeIs(1));
        EXPECT_EQ(failed[0].Code, ResultCode::Error);
        EXPECT_EQ(failed[0].Message, message);
        EXPECT_EQ(Login::Proxy::P(Platform::HuaweiHms)->UserId(), "_10086");
    }
    // An account that cannot be read on Java's thread still ends the login, once.
    for (const char* method : {"getEmail", "getIdToken", "getAuthorizationCode"}) {
        Simulated::ScriptWrapper(Simulated::Wrapper::Huawei, {.Email = "bob@example.com", .AccountFails = method});
        const auto failed = Hear([](Login::LoginCallBack cb) { SDKLogin::Login(Platform::HuaweiHms, cb); });
        ASSERT_THAT(failed, SizeIs(1)) << method;
        EXPECT_EQ(failed[0].Code, ResultCode::Error);
        EXPECT_THAT(failed[0].Message, HasSubstr(std::string(method) + " failed"));
        EXPECT_EQ(Login::Proxy::P(Platform::HuaweiHms)->UserId(), "_10086");
    }
    EXPECT_EQ(
        Hear([](Login::LoginCallBack cb) { SDKLogin::RefreshAccessToken(Platform::HuaweiHms, cb); }).at(0).Message,
        "Not support refresh token.");
}

TEST_F(StoreLogin, HuaweiAndWechatNameAMissingActivityAndStillAskTheirWrapper) {
    WechatLoginProxy::BootstrapInit();
    Configure({.Platform = Platform::HuaweiHms, .AppId = "10086"});
    Configure({.Platform = Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"});
    const auto activity = Java::Registry::Activity();
    Java::Registry::SetActivity(nullptr);
    for (const Platform platform : {Platform::HuaweiHms, Platform::OpenWeixin}) {
        EXPECT_THAT(Hear([platform](Login::LoginCallBack cb) { SDKLogin::Init(platform, cb); }), SizeIs(1));
    }
    EXPECT_THAT(Simulated::Calls(Simulated::HmsClass, "initialize"), SizeIs(1));
    const std::string log = DayLog();
    size_t named = 0;
    for (size_t at = log.find("mEngineActivity error!"); at != std::string::npos;
         at = log.find("mEngineActivity error!", at + 1)) {
        ++named;
    }
    EXPECT_EQ(named, 2u);

    // The missing activity is not kept: once there is one, the next start hands it to each wrapper.
    Java::Registry::SetActivity(activity);
    for (const Platform platform : {Platform::HuaweiHms, Platform::OpenWeixin}) {
        EXPECT_THAT(Hear([platform](Login::LoginCallBack cb) { SDKLogin::Init(platform, cb); }), SizeIs(1));
    }
    for (const char* wrapper : {Simulated::HmsClass, Simulated::WechatSdkClass}) {
        const auto starts = Simulated::Calls(wrapper, "initialize");
        ASSERT_THAT(starts, SizeIs(2)) << wrapper;
        EXPECT_FALSE(starts[0].Argument<Java::Object>(0)) << wrapper;
        EXPECT_TRUE(starts[1].Argument<Java::Object>(0)) << wrapper;
    }
}

TEST_F(StoreLogin, HuaweisExitEventsReachTheExitCallback) {
    auto heard = std::make_shared<std::vector<std::string>>();
    SDKLogin::InitSDK(Platform::HuaweiHms, [heard](ResultCode code, const std::string& message) {
        heard->push_back(Base::ToText(code) + " " + message);
    });
    for (const char* event : {"onAntiAddiction", "onRejectPrivacyAgreement", "onMustUpdateExit"}) {
        ASSERT_TRUE(Simulated::RaiseHuaweiEvent(event));
    }
    for (int drain = 0; drain < 300 && heard->size() < 3; ++drain) {
        Settle();
    }
    EXPECT_THAT(*heard, testing::UnorderedElementsAre("AntiAddiction onAntiAddiction",
                                                      "RejectPrivacyProtocol onRejectPrivacyAgreement",
                                                      "MustUpdate onMustUpdateExit"));

    Java::Registry::Remove(Simulated::HmsClass);
    heard->clear();
    SDKLogin::InitSDK(Platform::HuaweiHms,
                      [heard](ResultCode code, const std::string&) { heard->push_back(Base::ToText(code)); });
    EXPECT_THAT(*heard, ElementsAre("Error"));
}

} // namespace
} // namespace NYX
