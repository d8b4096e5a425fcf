#include "sdk/login/OtherChannelLogin.h"
#include "ChannelLoginTest.h"
#include "base/io/File.h"
#include "devserver/services/oauth/OAuthServer.h"
#include "host/simulated/SystemBrowser.h"
#include "host/simulated/vendors/FacebookLogin.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/storage/ProtectedStorage.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Text.h"
#include "platform/vendors/FacebookLogin.h"
#include "platform/vendors/Vendor.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/FBLoginProxy.h"
#include "support/main/Folders.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Engine::Preferences;
using Login::Platform;
using Login::ResultCode;
using testing::ElementsAre;

constexpr const char* Config = R"(<?xml version="1.0" encoding="utf-8"?>
<resources>
  <string name="support_platform">google,facebook,anonymous</string>
  <string name="google_client_id">web-client-7</string>
  <string name="other">ignored</string>
</resources>)";

/// The built-in login view, from the sample's own layout.
class BuiltInView : public Testing::ChannelLoginTest {
protected:
    BuiltInView() {
        for (const char* name : {"NYXLoginView.prefab", "LoginPlatformItem.prefab"}) {
            const std::string target = Engine::BuiltinResources::Folder() + "/Prefabs/" + name;
            Base::Directory::CreateParent(target);
            Base::File::Copy((::Testing::SourceDir() / "sample/data/Resources/Prefabs" / name).string(), target);
        }
        WriteConfig(Config);
        AMLoginProxy::BootstrapInit();
        FBLoginProxy::BootstrapInit();
        OtherChannelLogin::BootstrapInit();
        Simulated::FacebookLogin::Instance()->Reset();
    }

    static void WriteConfig(const std::string& text) {
        Base::File::WriteAtomic(Engine::Application::PackagePath() + "/" + OtherChannelLogin::_configFileName, text);
    }
    static std::shared_ptr<OtherChannelLogin> Channel() {
        return std::static_pointer_cast<OtherChannelLogin>(Login::Proxy::P(Platform::OtherChannel));
    }
    static std::shared_ptr<SDKAuthInitparameter> Param() {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = Platform::OtherChannel, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "u1"});
    }
    /// The view's platform buttons, by their texts.
    static std::map<std::string, Engine::Ref<Engine::Button>> Buttons() {
        std::map<std::string, Engine::Ref<Engine::Button>> buttons;
        const auto view = Channel()->View();
        if (!view) {
            return buttons;
        }
        const auto content = view->GetTransform()->Find("loginContentView/content/loginContentView/Viewport/Content");
        for (const auto& button : content->GetComponentsInChildren<Engine::Button>()) {
            buttons[button->GetTransform()->Find("Name")->GetSceneObject()->GetComponent<Engine::Text>()->GetText()] =
                button;
        }
        return buttons;
    }
};

TEST_F(BuiltInView, AChoiceOnTheViewLogsInAndTheNextStartRestoresIt) {
    ASSERT_TRUE(StartSdk().Success);
    int answers = 0;
    Code answer = Code::AUTH_UNKNOWN_ERROR;
    SDKAuth::InitAndLoginV3(
        Param(),
        [&](Code code, const std::string&, const Base::Value&) {
            ++answers;
            answer = code;
        },
        false);
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 3; }));
    EXPECT_EQ(OtherChannelLogin::GetCustomParams("google_client_id"), "web-client-7");
    EXPECT_EQ(OtherChannelLogin::GetCustomParams("prefer_platform"), "");

    Buttons().at("facebook")->Clicked.Raise();
    ASSERT_TRUE(WaitFor([&] { return answers > 0; }));
    EXPECT_EQ(answer, Code::AUTH_SUCCESS);
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("user"), "facebook:10001");
    EXPECT_FALSE(Channel()->View());
    EXPECT_EQ(Preferences::GetString(OtherChannelLogin::PREFS_LAST_KEY_PLATFORM), "facebook");
    EXPECT_EQ(Engine::ProtectedStorage::GetString(OtherChannelLogin::PREFS_LAST_KEY_TOKEN), "EAAB-simulated-token");

    const auto facebook = Login::Proxy::P(Platform::Facebook);
    facebook->mToken.clear();
    std::vector<std::string> heard;
    const auto listen = [&](ResultCode code, const std::string& message, const Base::Value&) {
        heard.push_back(Base::ToText(code) + " " + message);
    };
    SDKLogin::RefreshAccessToken(Platform::OtherChannel, listen);
    EXPECT_EQ(facebook->Token(), "EAAB-simulated-token");
    SDKLogin::Logout(Platform::OtherChannel, listen);
    SDKLogin::RefreshAccessToken(Platform::OtherChannel, listen);
    EXPECT_THAT(heard, ElementsAre("OK Other Channel RefreshAccessToken success,platform is exist=True facebook "
                                   "platform=Facebook",
                                   "OK Other Channel Logout success",
                                   "Error Other Channel RefreshAccessToken failed,last login platform is empty"));
    EXPECT_EQ(Preferences::GetString(OtherChannelLogin::PREFS_LAST_KEY_FIRST), "true");
    ExpectNoSecretsLeaked();
}

TEST_F(BuiltInView, ClosingABindViewAnswersOnceAndALateLookupFindsNoView) {
    ASSERT_TRUE(StartSdk().Success);
    const auto device = std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
        .Platform = Platform::Anonymous, .Account = "device-1@q9", .Password = "pw-device-1", .Udid = "u1"});
    std::optional<Code> loggedIn;
    SDKAuth::InitAndLoginV3(device, [&](Code code, const std::string&, const Base::Value&) { loggedIn = code; }, false);
    ASSERT_TRUE(WaitFor([&] { return loggedIn.has_value(); }));
    std::optional<Code> ready;
    SDKAuth::InitV3(Param(), [&](Code code, const std::string&, const Base::Value&) { ready = code; });
    ASSERT_TRUE(WaitFor([&] { return ready.has_value(); }));

    std::vector<std::string> heard;
    const auto listen = [&](ResultCode code, const std::string& message, const Base::Value&) {
        heard.push_back(Base::ToText(code) + " " + message);
    };
    SDKLogin::Login(Platform::OtherChannel, listen, false, "isBind");
    ASSERT_TRUE(Channel()->View());
    Step();
    Channel()
        ->View()
        ->GetTransform()
        ->Find("loginContentView/top/closeBtn")
        ->GetSceneObject()
        ->GetComponent<Engine::Button>()
        ->Clicked.Raise();
    for (int drain = 0; drain < 20; ++drain) {
        Settle();
    }
    EXPECT_THAT(heard, ElementsAre("Error user canceled"));
    EXPECT_FALSE(Channel()->View());
    EXPECT_THAT(Channel()->BindedAccounts(), ElementsAre("anonymous"));

    // A bind view that stays marks the platforms that the account has.
    SDKLogin::Login(Platform::OtherChannel, listen, false, "isBind");
    ASSERT_TRUE(WaitFor([] {
        const auto buttons = Buttons();
        return buttons.size() == 3 &&
               buttons.at("anonymous")->GetTransform()->Find("Bind")->GetSceneObject()->ActiveSelf();
    }));
    EXPECT_FALSE(Buttons().at("google")->GetTransform()->Find("Bind")->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(BuiltInView, OnADesktopAChoiceSignsInInTheBrowserAndComesBackThroughTheServicesReturnPage) {
    Simulated::InstallSystemBrowser();
    Vendors::Vendor<Vendors::FacebookLogin>::Install(nullptr);
    DevServer::OAuthServer oauth(Server());
    oauth.AddClient("facebook", {"100000000000001", "fb-secret"});
    auto& settings = *SDKSettings::Instance();
    settings.FacebookOAuthAuthorizeUrl = Server().Url("/oauth/facebook/authorize");
    settings.FacebookOAuthTokenUrl = Server().Url("/oauth/facebook/token");
    settings.FacebookOAuthUserInfoUrl = Server().Url("/oauth/facebook/userinfo");
    WriteConfig(R"(<resources>
  <string name="support_platform">facebook</string>
  <string name="facebook_client_secret">fb-secret</string>
  <string name="url_scheme">kvn-sample</string>
</resources>)");
    ASSERT_TRUE(StartSdk().Success);
    std::vector<Code> answers;
    SDKAuth::InitAndLoginV3(
        Param(), [&](Code code, const std::string&, const Base::Value&) { answers.push_back(code); }, false);
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 1; }));

    Buttons().at("facebook")->Clicked.Raise();
    ASSERT_TRUE(StepUntil(
        [&] {
            Settle();
            return !answers.empty();
        },
        30));
    EXPECT_THAT(answers, ElementsAre(Code::AUTH_SUCCESS));
    EXPECT_EQ(Server().Requests("/auth2/authorize").back().Field("user"), "facebook:10777");
    const std::vector<std::string> browsed = Simulated::BrowsedUrls();
    EXPECT_THAT(browsed, testing::Contains(testing::HasSubstr("/auth2/facebook/js/redirect?code=")));
    EXPECT_THAT(browsed, testing::Contains(testing::StartsWith("kvn-sample://oauth/redirect?code=")));
    EXPECT_FALSE(Channel()->View());
}

TEST_F(BuiltInView, APreferredPlatformLogsInWithoutTheViewWhileItMay) {
    const auto configure = [](const std::string& prefer) {
        WriteConfig(R"(<resources><string name="support_platform">google,facebook,anonymous</string>)"
                    R"(<string name="prefer_platform">)" +
                    prefer + "</string></resources>");
    };
    const auto logIn = [] {
        auto answers = std::make_shared<std::vector<Code>>();
        SDKAuth::InitAndLoginV3(
            Param(), [answers](Code code, const std::string&, const Base::Value&) { answers->push_back(code); }, false);
        return answers;
    };
    const auto logOut = [] {
        bool done = false;
        SDKAuth::LogOutV3([&](Code, const std::string&, const Base::Value&) { done = true; });
        ASSERT_TRUE(WaitFor([&] { return done; }));
        // A login soon after the last is refused as too quick.
        StepFor(5);
    };
    configure("anonymous");
    ASSERT_TRUE(StartSdk().Success);

    // Only the first start of the device goes to the device account without the view; logging out keeps that mark.
    const auto first = logIn();
    ASSERT_TRUE(WaitFor([&] { return !first->empty(); }));
    EXPECT_THAT(*first, ElementsAre(Code::AUTH_SUCCESS));
    EXPECT_EQ(Preferences::GetString(OtherChannelLogin::PREFS_LAST_KEY_PLATFORM), "anonymous");
    logOut();
    const auto second = logIn();
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 3; }));
    EXPECT_TRUE(second->empty());
    Buttons().at("anonymous")->Clicked.Raise();
    ASSERT_TRUE(WaitFor([&] { return !second->empty(); }));
    logOut();

    // A preferred Facebook that fails leaves the view for another choice; a platform in other letters is no platform.
    configure("facebook");
    Simulated::FacebookLogin::Instance()->Script(Simulated::FacebookLogin::Outcome::Fail);
    const auto failed = logIn();
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 3; }));
    EXPECT_THAT(Simulated::FacebookLogin::Instance()->Calls(),
                testing::Contains(testing::HasSubstr("LogInWithReadPermissions")));
    EXPECT_TRUE(failed->empty());
    Buttons().at("anonymous")->Clicked.Raise();
    ASSERT_TRUE(WaitFor([&] { return !failed->empty(); }));
    EXPECT_THAT(*failed, ElementsAre(Code::AUTH_SUCCESS));
    logOut();
    Preferences::DeleteKey(OtherChannelLogin::PREFS_LAST_KEY_FIRST);
    configure("Anonymous");
    const auto shown = logIn();
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 3; }));
    EXPECT_TRUE(shown->empty());
}

TEST_F(BuiltInView, APlatformThatTheViewCannotLogInWithClosesItAndAnswersOnce) {
    WriteConfig(R"(<resources><string name="support_platform">facebook,line</string></resources>)");
    ASSERT_TRUE(StartSdk().Success);
    auto answers = std::make_shared<std::vector<std::pair<Code, std::string>>>();
    SDKAuth::InitAndLoginV3(
        Param(),
        [answers](Code code, const std::string& message, const Base::Value&) { answers->emplace_back(code, message); },
        false);
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 2; }));
    Buttons().at("line")->Clicked.Raise();
    ASSERT_TRUE(WaitFor([&] { return !answers->empty(); }));
    for (int drain = 0; drain < 10; ++drain) {
        Settle();
    }
    ASSERT_THAT(*answers, testing::SizeIs(1));
    EXPECT_NE(answers->front().first, Code::AUTH_SUCCESS) << answers->front().second;
    EXPECT_FALSE(Channel()->View());
    EXPECT_TRUE(Server().Requests("/auth2/authorize").empty());
}

TEST_F(BuiltInView, AMissingOrFaultyConfigurationFailsTheInit) {
    ASSERT_TRUE(StartSdk().Success);
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Other Channel Login config file not exits"},
        {"<resources><string name=", "Other Channel Login config xml parse error."},
        {R"(<resources><string name="url_scheme">kvn</string></resources>)",
         "Other Channel Login config supportPlatform is empty,please set value"},
    };
    for (const auto& [text, message] : cases) {
        const std::string path = Engine::Application::PackagePath() + "/" + OtherChannelLogin::_configFileName;
        if (text) {
            WriteConfig(*text);
        } else {
            (void)Base::File::Delete(path);
        }
        std::optional<std::pair<Code, std::string>> heard;
        SDKAuth::InitV3(Param(),
                        [&](Code code, const std::string& msg, const Base::Value&) { heard.emplace(code, msg); });
        ASSERT_TRUE(WaitFor([&] { return heard.has_value(); }));
        EXPECT_EQ(heard->first, Code::AUTH_UNKNOWN_ERROR);
        EXPECT_THAT(heard->second, testing::StartsWith(message));
    }

    // Without the file the init still fails, but the view lists the platforms of the parameter table.
    (void)Base::File::Delete(Engine::Application::PackagePath() + "/" + OtherChannelLogin::_configFileName);
    SDKAuthParameterTool::SetValue("support_platform", "google,anonymous");
    std::optional<std::string> failure;
    SDKAuth::InitV3(Param(), [&](Code, const std::string& msg, const Base::Value&) { failure = msg; });
    ASSERT_TRUE(WaitFor([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "Other Channel Login config file not exits");
    SDKLogin::Login(Platform::OtherChannel, {}, false, "");
    ASSERT_TRUE(WaitFor([] { return Buttons().size() == 2; }));
    EXPECT_TRUE(Buttons().contains("google"));
}

} // namespace
} // namespace NYX
