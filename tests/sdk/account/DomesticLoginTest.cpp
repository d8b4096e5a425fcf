/*
 * Checks what a game hears from the mainland logins when its channel fails, cancels or is asked
 * too early. A scripted channel stands in for the phone proxy, and the fixture registers it before
 * each test. A test sets the channel's answers, makes its call through Heard and compares the code
 * and message pairs; the channel's counters show how often the refresh and the login were asked.
 * SDKAuth::AuthResultInfo outlives a test, so the one that fills it also clears it.
 */
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"

#include "sdk/core/login/Proxy.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

namespace {

using namespace NYX;
using Code = AuthV3CallbackCode;
using Login::Platform;
using Login::ResultCode;
using testing::ElementsAre;

/// A mainland channel whose refresh and login answer as told, at once.
class ScriptedChannel final : public Login::Proxy {
public:
    using Proxy::Proxy;

    void RefreshAccessToken(Login::LoginCallBack cb, bool /*force*/) override {
        ++Refreshes;
        cb(RefreshAnswer.first, RefreshAnswer.second, {});
    }
    void Login(Login::LoginCallBack cb, bool /*force*/, const std::string& /*pers*/) override {
        ++Logins;
        cb(LoginAnswer.first, LoginAnswer.second, {});
    }

    // Read at each call, so a test may change an answer between two logins.
    std::pair<ResultCode, std::string> RefreshAnswer{ResultCode::Error, "no session"};
    std::pair<ResultCode, std::string> LoginAnswer{ResultCode::Error, "user canceled"};
    int Refreshes = 0;
    int Logins = 0;
};

class MainlandLogin : public Testing::SdkTest {
protected:
    MainlandLogin() {
        StartPump();
        Login::Proxy::Register(m_Channel);
    }

    /// Every answer, in order.
    std::vector<std::string> Heard(const std::function<void(AuthCallBack)>& call) {
        // The callback holds a reference to this local, so an answer has to come before Settle
        // returns. An entry is the code, a space and the message, such as "5 closed".
        std::vector<std::string> heard;
        call([&](Code code, const std::string& message, const Base::Value&) {
            heard.push_back(std::to_string(static_cast<int>(code)) + " " + message);
        });
        Settle();
        return heard;
    }

    const std::shared_ptr<ScriptedChannel> m_Channel = std::make_shared<ScriptedChannel>(Platform::Phone);
};

TEST_F(MainlandLogin, RefusesBeforeTheSdkHasStarted) {
    auto param = std::make_shared<SDKAuthInitparameter>();
    param->Platform = Platform::Phone;
    EXPECT_THAT(Heard([&](AuthCallBack cb) { SDKAuth::LoginDomestic(param, cb); }),
                ElementsAre("1 Fail LoginDomestic,None init?"));
    // Neither counter moved, so the refusal came before the channel was asked.
    EXPECT_EQ(m_Channel->Refreshes + m_Channel->Logins, 0);
}

TEST_F(MainlandLogin, FallsBackFromTheChannelsRefreshToItsLoginOnce) {
    EXPECT_THAT(Heard([](AuthCallBack cb) { SDKAuth::LoginV3Domestic(Platform::Phone, cb); }),
                ElementsAre("5 user canceled"));
    EXPECT_EQ(m_Channel->Refreshes, 1);
    EXPECT_EQ(m_Channel->Logins, 1);

    // A refresh that the player cancelled is a cancel of its own, and the login still follows.
    m_Channel->RefreshAnswer = {ResultCode::Cancel, "closed"};
    EXPECT_THAT(
        Heard([](AuthCallBack cb) { SDKAuthImplement::Instance().RefreshTokenV3Domestic(Platform::Phone, cb, {}); }),
        ElementsAre("5 closed"));
    // The same ResultCode::Error as "user canceled", which came out as 5; this text comes out as
    // 8, so the message decides the code.
    m_Channel->LoginAnswer = {ResultCode::Error, "network down"};
    EXPECT_THAT(Heard([](AuthCallBack cb) { SDKAuth::LoginV3Domestic(Platform::Phone, cb); }),
                ElementsAre("8 network down"));
    // One login from each LoginV3Domestic call; the refresh called by itself between them added
    // none.
    EXPECT_EQ(m_Channel->Logins, 2);
}

TEST_F(MainlandLogin, AGuestLoginThatItsChannelDroppedLeavesTheRecordOfTheSessionInForce) {
    const auto guest = std::make_shared<ScriptedChannel>(Platform::Anonymous);
    Login::Proxy::Register(guest);
    guest->LoginAnswer = {ResultCode::Error, SessionTicket::GoneMessage};
    SDKAuth::SetAuthAccountInfo(R"({"jwt":"token-42","account_id_str":"42","account_name":"anonymous:device-1"})");
    EXPECT_THAT(
        Heard([](AuthCallBack cb) { SDKAuthImplement::Instance().LoginV3Domestic(Platform::Anonymous, cb, {}); }),
        ElementsAre(std::string("1 ") + SessionTicket::GoneMessage));
    EXPECT_EQ(guest->Logins, 1);
    // Copied, and the record cleared, before the check, so that account 42 is not left to the
    // tests that follow. A record already gone reads as an empty id and fails.
    const std::string kept = SDKAuth::AuthResultInfo ? SDKAuth::AuthResultInfo->account_id_str : "";
    SDKAuth::AuthResultInfo = nullptr;
    EXPECT_EQ(kept, "42");
}

} // namespace
