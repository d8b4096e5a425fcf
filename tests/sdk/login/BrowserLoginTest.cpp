/*
 * Runs Facebook and Google sign-ins from SDKAuth::InitAndLoginV3 through a simulated system
 * browser and a local OAuth server to the account service's authorisation. The fixture first
 * removes both native login wrappers and points the OAuth settings at the devserver, then
 * initialises the two login proxies. LogIn steps the SDK until its callback answers, and the tests
 * compare that answer with the requests the server recorded, the addresses the browser opened and
 * the day's log. The last test needs no fixture: it checks how a token reply becomes an expiry
 * time.
 */
#include "devserver/services/account/AccountService.h"
#include "devserver/services/oauth/OAuthServer.h"
#include "host/simulated/SystemBrowser.h"
#include "host/simulated/studio/GoogleSignIn.h"
#include "platform/engine/Application.h"
#include "platform/java/Peer.h"
#include "platform/vendors/FacebookLogin.h"
#include "platform/vendors/Vendor.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/login/FBLoginProxy.h"
#include "sdk/login/OAuthCodeFlow.h"
#include "sdk/login/SDKAuthGoogle.h"
#include "support/sdk/SdkServicesTest.h"

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Login::Platform;
using testing::Contains;
using testing::HasSubstr;

// Both addresses use the scheme that the parameters below pass as UrlScheme; only the last part
// tells the providers apart.
constexpr const char* FacebookReturn = "kvn-sample://oauth/facebook";
constexpr const char* GoogleReturn = "kvn-sample://oauth/google";

/// Desktop builds: no Facebook SDK and no Google wrapper, so both log in through the system browser against a local
/// authorisation server.
class BrowserLogin : public Testing::SdkServicesTest {
protected:
    BrowserLogin() {
        Simulated::InstallSystemBrowser();
        Vendors::Vendor<Vendors::FacebookLogin>::Install(nullptr);
        Java::Registry::Remove(Simulated::GoogleSignInClass);
        // The secrets must match what Facebook() passes as AppKey and Google() as the ClientSecret
        // argument. With any other secret the token exchange fails, as the wrong-secret login
        // further down shows.
        m_OAuth.AddClient("facebook", {"100000000000001", "fb-secret"});
        m_OAuth.AddClient("google", {"web-7", "g-secret"});
        auto& settings = *SDKSettings::Instance();
        // The element type is std::string so that the paths can be joined with +; for facebook the
        // first one becomes /oauth/facebook/authorize.
        for (const std::string provider : {"facebook", "google"}) {
            // The conditional expressions below yield the settings fields themselves, so each
            // assignment writes to the field of the chosen provider.
            const bool facebook = provider == "facebook";
            (facebook ? settings.FacebookOAuthAuthorizeUrl : settings.GoogleOAuthAuthorizeUrl) =
                Server().Url("/oauth/" + provider + "/authorize");
            (facebook ? settings.FacebookOAuthTokenUrl : settings.GoogleOAuthTokenUrl) =
                Server().Url("/oauth/" + provider + "/token");
            (facebook ? settings.FacebookOAuthUserInfoUrl : settings.GoogleOAuthUserInfoUrl) =
                Server().Url("/oauth/" + provider + "/userinfo");
        }
        FBLoginProxy::BootstrapInit();
        SDKAuthGoogle::BootstrapInit();
    }

    // The client secret travels in AppKey. Each call makes a new object, so a test may change its
    // own copy, as the time-out test does with RedirectURL.
    static std::shared_ptr<SDKAuthInitparameter> Facebook(std::string secret = "fb-secret") {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Platform::Facebook,
                                                                           .Udid = "u1",
                                                                           .AppKey = std::move(secret),
                                                                           .RedirectURL = FacebookReturn,
                                                                           .Args = {{"UrlScheme", "kvn-sample"}}});
    }
    // Unlike Facebook, AppKey is the client id here and the secret goes into Args. The id comes
    // back in the account's user name, googleplusv3:10777@web-7.
    static std::shared_ptr<SDKAuthInitparameter> Google() {
        return std::make_shared<SDKAuthInitparameter>(
            SDKAuthInitparameter{.Platform = Platform::GooglePlusV3,
                                 .Udid = "u1",
                                 .AppKey = "web-7",
                                 .RedirectURL = GoogleReturn,
                                 .Args = {{"ClientSecret", "g-secret"}, {"UrlScheme", "kvn-sample"}}});
    }

    /// Steps until the login has answered; a second answer fails the test.
    static std::pair<Code, std::string> LogIn(const std::shared_ptr<SDKAuthInitparameter>& param) {
        // The callback shares ownership of the list, so an answer that arrives after this method
        // has returned still finds it alive.
        auto heard = std::make_shared<std::vector<std::pair<Code, std::string>>>();
        SDKAuth::InitAndLoginV3(
            param,
            [heard](Code code, const std::string& message, const Base::Value&) { heard->emplace_back(code, message); },
            false);
        // The result is not looked at: if the limit of 30 passes without an answer, the count
        // below is 0 and reports it.
        StepUntil(
            [&] {
                Settle();
                return !heard->empty();
            },
            30);
        // Keeps the SDK running after the first answer, so that a second one has time to arrive
        // before the count is checked.
        for (int drain = 0; drain < 10; ++drain) {
            Settle();
        }
        // ASSERT cannot be used in a method that returns a value, so the empty list is handled
        // once more in the return.
        EXPECT_EQ(heard->size(), 1u) << testing::PrintToString(Simulated::BrowsedUrls());
        return heard->empty() ? std::pair(Code::AUTH_UNKNOWN_ERROR, std::string("no answer")) : heard->front();
    }

    // At least one matching request must have been made, because back() on an empty list is
    // undefined. The request is returned as a copy.
    DevServer::Request Last(const std::string& pattern) { return Server().Requests(pattern).back(); }

    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key"}};
    DevServer::OAuthServer m_OAuth{Server()};
};

TEST_F(BrowserLogin, FacebookAndGoogleSignInThroughTheBrowserAndAuthoriseTheirTokens) {
    EnableLogs();
    ASSERT_TRUE(StartSdk().Success);
    const auto [fbCode, fbMessage] = LogIn(Facebook());
    ASSERT_EQ(fbCode, Code::AUTH_SUCCESS) << fbMessage;
    // Read before the Google login, whose authorisation then becomes the last one; the log check
    // at the end still needs this token.
    const std::string access = Last("/auth2/authorize").Field("password");
    EXPECT_EQ(Last("/auth2/authorize").Field("user"), "facebook:10777");
    EXPECT_TRUE(access.starts_with("access-"));
    EXPECT_THAT(Last("/oauth/facebook/authorize").Target, HasSubstr("scope=public_profile%20email"));
    EXPECT_THAT(Simulated::BrowsedUrls(), Contains(HasSubstr(std::string(FacebookReturn) + "?code=")));
    const auto& user = std::static_pointer_cast<FBLoginProxy>(Login::Proxy::P(Platform::Facebook))->UserInfo();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->FirstName, "Ann");
    EXPECT_EQ(SDKLogin::AvatarURL(), "https://graph.facebook.com/10777/picture?access_token=" + access);

    const auto [gCode, gMessage] = LogIn(Google());
    ASSERT_EQ(gCode, Code::AUTH_SUCCESS) << gMessage;
    EXPECT_EQ(Last("/auth2/authorize").Field("user"), "googleplusv3:10777@web-7");
    // Google authorises with its ID token, where Facebook sent its access token.
    const std::string idToken = Last("/auth2/authorize").Field("password");
    EXPECT_TRUE(idToken.starts_with("id-"));
    EXPECT_EQ(SDKLogin::Email(), "ann@example.com");

    // With no wrapper there is nothing to sign out of but the pair itself.
    auto out = std::make_shared<std::vector<std::pair<Login::ResultCode, std::string>>>();
    SDKLogin::Logout(Platform::GooglePlusV3, [out](Login::ResultCode code, const std::string& message,
                                                   const Base::Value&) { out->emplace_back(code, message); });
    Settle();
    ASSERT_EQ(out->size(), 1u);
    EXPECT_EQ(out->front().first, Login::ResultCode::OK) << out->front().second;
    EXPECT_TRUE(Login::Proxy::P(Platform::GooglePlusV3)->Token().empty());

    const std::string logs = DayLog();
    // Shows that the log was being written. An empty log would pass the searches for secrets below
    // without proving anything.
    EXPECT_THAT(logs, HasSubstr("OAuth sign-in opens the system browser."));
    for (const std::string& secret : {access, idToken, std::string("fb-secret"), std::string("g-secret")}) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    }
    // The pattern covers both providers' exchanges. An empty code would be found at position 0 and
    // fail the test as well.
    for (const auto& request : Server().Requests("/oauth/*/token")) {
        EXPECT_EQ(logs.find(request.Field("code")), std::string::npos) << "the code";
    }
}

TEST_F(BrowserLogin, AForgedOrRepeatedRedirectIsIgnoredAndARefusalReachesTheGameOnce) {
    ASSERT_TRUE(StartSdk().Success);
    // A redirect whose state no sign-in issued, before the browser brings the real one.
    Engine::Application::OpenUrlRequested.Add([](const std::string&) {
        // Had this redirect been accepted, the exchange would carry the code "stolen", which the
        // checks after the login rule out. The handler is not removed, so it is also there for the
        // later logins of this test.
        Engine::Application::NotifyDeepLink(std::string(FacebookReturn) + "?code=stolen&state=forged");
    });
    const auto [code, message] = LogIn(Facebook());
    EXPECT_EQ(code, Code::AUTH_SUCCESS) << message;
    EXPECT_EQ(Server().Requests("/oauth/facebook/token").size(), 1u);
    EXPECT_NE(Last("/oauth/facebook/token").Field("code"), "stolen");

    // Replays the genuine redirect after its sign-in has been answered. The number of exchanges
    // must stay at 1.
    const std::string redirect = Simulated::BrowsedUrls().back();
    Engine::Application::NotifyDeepLink(redirect);
    Settle();
    EXPECT_EQ(Server().Requests("/oauth/facebook/token").size(), 1u);

    // Ends the session between logins, so that each one starts without the session of the one
    // before.
    const auto logOut = [] {
        bool done = false;
        SDKAuth::LogOutV3([&](Code, const std::string&, const Base::Value&) { done = true; });
        StepUntil(
            [&] {
                Settle();
                return done;
            },
            10);
    };
    logOut();
    // The browser part goes as before; only the exchange is refused, so the message names that
    // step.
    const auto [badSecret, badMessage] = LogIn(Facebook("wrong-secret"));
    EXPECT_EQ(badSecret, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR);
    EXPECT_THAT(badMessage, HasSubstr("FB OAuth login failed,error is The token exchange failed"));
    logOut();
    // This time the provider itself refuses, and its own error name has to reach the game in the
    // message.
    m_OAuth.Deny("access_denied");
    const auto [denied, deniedMessage] = LogIn(Facebook());
    EXPECT_EQ(denied, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR);
    EXPECT_THAT(deniedMessage, HasSubstr("access_denied"));
}

TEST_F(BrowserLogin, ASignInWhoseBrowserNeverComesBackFailsOnceAfterItsTimeOut) {
    // Must stay below the limit of 30 in LogIn, or that wait would end before the sign-in has
    // timed out.
    SDKSettings::Instance()->OAuthSignInTimeoutSeconds = 20;
    ASSERT_TRUE(StartSdk().Success);
    // The provider sends the player to a page that never hands the answer back, as a closed browser would.
    auto lost = Facebook();
    lost->RedirectURL = Server().Url("/nowhere");
    const auto [code, message] = LogIn(lost);
    EXPECT_EQ(code, Code::AUTH_THIRD_CHANNEL_LOGIN_ERROR);
    EXPECT_THAT(message, HasSubstr("The sign-in timed out"));
    // No code ever came back, so there was nothing to exchange.
    EXPECT_TRUE(Server().Requests("/oauth/facebook/token").empty());
}

} // namespace
} // namespace NYX

// A reply gives a lifetime in seconds, which is added to Now: 3600 yields 1,700,003,600. A number
// too large for the clock or a lifetime sent as text only loses the expiry; the access token is
// still read.
TEST(OAuthTokens, ALifetimeBeyondAnyClockIsReadAsNone) {
    constexpr int64_t Now = 1'700'000'000;
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {R"({"access_token":"a","expires_in":3600})", Now + 3600},
        {R"({"access_token":"a","expires_in":1e300})", std::nullopt},
        {R"({"access_token":"a","expires_in":-1e300})", std::nullopt},
        {R"({"access_token":"a","expires_in":"3600"})", std::nullopt},
    };
    for (const auto& [reply, expiresAt] : cases) {
        SCOPED_TRACE(reply);
        const auto result = NYX::Login::OAuthCodeFlow::ReadTokens(std::string(reply), Now);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->AccessToken, "a");
        EXPECT_EQ(result->ExpiresAt, expiresAt);
    }
    // A missing access token, unlike a missing expiry, makes the whole reply useless.
    EXPECT_FALSE(NYX::Login::OAuthCodeFlow::ReadTokens(std::string(R"({"expires_in":5})"), Now));
}
