/*
 * Drives the SDKLogin facade through a fake channel that stores the callback it is handed, so a
 * test chooses when and how often the channel answers. An answer leaves the facade by two paths:
 * to the caller's own callback, gathered in m_Heard, and to the collector, read back through
 * Reported. The fixture registers the channel in its constructor, before a test body calls the
 * facade, and a test answers through Pending only after the call that filled it.
 */
#include "sdk/core/login/SDKLogin.h"
#include "base/text/Format.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "support/sdk/SdkServicesTest.h"

namespace NYX {
namespace {

using Login::LoginCallBack;
using Login::Platform;
using Login::ResultCode;
using testing::ElementsAre;

/// Keeps the callback for the test to answer, as a channel does while its dialog is open.
struct Channel : Login::Proxy {
    using Proxy::Proxy;
    void InitSDK(Login::ExitCallBack cb) override { cb(ResultCode::Error, "no sdk"); }
    void Login(LoginCallBack cb, bool, const std::string&) override { Pending = std::move(cb); }
    void RefreshAccessToken(LoginCallBack cb, bool) override { Pending = std::move(cb); }
    void GetUserInfoWithThirdChannel(LoginCallBack cb, const Base::Value&) override { Pending = std::move(cb); }

    // Holds the latest callback only. Answering does not clear it, so a test can answer one call
    // several times.
    LoginCallBack Pending;
};

class LoginFacade : public Testing::SdkServicesTest {
protected:
    LoginFacade() {
        Discover();
        UploadLogUtil::Instance().IsEnableLog = true;
        Login::Proxy::Register(m_Channel);
    }

    LoginCallBack Listen() {
        return [this](ResultCode code, const std::string& message, const Base::Value&) {
            m_Heard.push_back(Base::ToText(code) + " " + message);
        };
    }

    // Flattens each collector record to "action code platform", so a failed Apple login reads
    // "channel_login Error Apple".
    std::vector<std::string> Reported() {
        Settle();
        Settle();
        std::vector<std::string> reports;
        for (const Base::Value& r : Services().Reports()) {
            reports.push_back(r["action"].AsText() + " " + r["code"].AsText() + " " + r["platform"].AsText());
        }
        return reports;
    }

    const std::shared_ptr<Channel> m_Channel = std::make_shared<Channel>(Platform::Anonymous);
    std::vector<std::string> m_Heard;
};

TEST_F(LoginFacade, APlatformHasOneProxyOrAnswersAnError) {
    EXPECT_THROW(Login::Proxy::Register(std::make_shared<Channel>(Platform::Anonymous)), Base::ArgumentException);
    EXPECT_EQ(Login::Proxy::P(Platform::Anonymous), m_Channel);

    SDKLogin::Login(Platform::Apple, Listen());
    SDKLogin::InitSDK(Platform::Unknown, [&](ResultCode, const std::string& message) { m_Heard.push_back(message); });
    // The channel does not override Logout, and the expected list below has no entry for this
    // call.
    SDKLogin::Logout(Platform::Anonymous, Listen());
    EXPECT_THAT(m_Heard, ElementsAre("Error SDKLogin third sdk platform:Apple Login error:method does not exist",
                                     "third sdk platform:Unknown InitSDK error:method does not exist"));
    EXPECT_THAT(Reported(), ElementsAre("channel_login Error Apple"));
}

TEST_F(LoginFacade, ReportsOnlyUnexpectedErrors) {
    SDKLogin::RefreshAccessToken(Platform::Anonymous, Listen());
    m_Channel->Pending(ResultCode::OK, "fine", {});
    m_Channel->Pending(ResultCode::Error, "Not matched", {});
    // Of the three answers to this one call only "expired" is reported: the OK and "Not matched"
    // reach the caller alone. The same "expired" on GooglePlusV3 further down is not reported
    // either.
    m_Channel->Pending(ResultCode::Error, "expired", {});
    const auto google = std::make_shared<Channel>(Platform::GooglePlusV3);
    Login::Proxy::Register(google);
    SDKLogin::RefreshAccessToken(Platform::GooglePlusV3, Listen());
    google->Pending(ResultCode::Error, "expired", {});
    SDKLogin::InitSDK(Platform::Anonymous, [&](ResultCode, const std::string& message) { m_Heard.push_back(message); });
    EXPECT_THAT(m_Heard, ElementsAre("OK fine", "Error Not matched", "Error expired", "Error expired", "no sdk"));
    EXPECT_THAT(Reported(), ElementsAre("channel_refresh_token Error Anonymous"));
}

TEST_F(LoginFacade, ACallerMayTryAgainFromItsCallback) {
    // The inner call moves a new callback into Pending while the old one is still running. The
    // report must still name the outer action, channel_login.
    SDKLogin::Login(Platform::Anonymous, [](auto&&...) { SDKLogin::RefreshAccessToken(Platform::Anonymous, nullptr); });
    m_Channel->Pending(ResultCode::Error, "user canceled", {});
    EXPECT_THAT(Reported(), ElementsAre("channel_login Error Anonymous"));
}

TEST_F(LoginFacade, AnAccountReplyStampsTheChannelsUser) {
    // No SDKLogin call is made in this test, so it is taking this reply that makes the channel
    // receive the callback in Pending.
    Hub().AuthResultInfo().SetAuth2Info(Platform::Anonymous, Gateway().AccountReply("42"));
    const auto user = std::make_shared<SDKAuthChannelUserInfo>();
    // Text in place of a user record must be tolerated, even in an OK answer.
    m_Channel->Pending(ResultCode::OK, "", "no record");
    m_Channel->Pending(ResultCode::OK, "", user);
    EXPECT_EQ(user->LoginType, static_cast<int>(Platform::Anonymous));
    EXPECT_GT(user->LoginTimeStamp, 0);
    EXPECT_FALSE(SdkUserTable::Ins().GetLastInfo()) << "Without a token the table refuses it, and the login goes on.";

    user->Token = "token";
    user->UserId = "someone";
    m_Channel->Pending(ResultCode::OK, "", user);
    EXPECT_EQ(SdkUserTable::Ins().GetLastInfo().value().UserId, "someone");
}

} // namespace
} // namespace NYX
