#pragma once

#include "base/codec/Json.h"
#include "devserver/services/account/AccountService.h"
#include "devserver/services/antiaddiction/AntiAddiction.h"
#include "devserver/services/wechat/WechatOAuth.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/login/SDKLogin.h"
#include "support/sdk/SdkServicesTest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Testing {

/// One answer of a login channel or of the account layer.
template <class C>
struct ChannelAnswer {
    /// No code of the callback's own: an answer that never came matches none.
    C Code = static_cast<C>(-1);
    std::string Message;
    Base::Value Data;
};
using Heard = ChannelAnswer<Login::ResultCode>;
using AuthHeard = ChannelAnswer<AuthV3CallbackCode>;

/// What happens between a login's ask and its answer.
enum class Meanwhile { Logout, AnotherAccount, Nothing };

[[nodiscard]] inline std::string Describe(Meanwhile meanwhile) {
    return meanwhile == Meanwhile::Logout           ? "a logout meanwhile"
           : meanwhile == Meanwhile::AnotherAccount ? "another account's login meanwhile"
                                                    : "nothing meanwhile";
}

/// The started SDK beside the local account service, the SMS and operator checks and WeChat, with the channels'
/// stand-ins answering on their own threads.
class ChannelLoginTest : public ::Testing::SdkServicesTest {
protected:
    ChannelLoginTest() { EnableLogs(); }

    DevServer::AccountService& Accounts() { return m_Accounts; }
    DevServer::AntiAddiction& Sms() { return m_Sms; }
    DevServer::WechatOAuth& Wechat() { return *m_Wechat; }

    static std::shared_ptr<SDKAuthInitparameter> Param(Login::Platform platform, std::string appId = {},
                                                       std::string appKey = {}) {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = platform, .Udid = "udid-1", .AppId = std::move(appId), .AppKey = std::move(appKey)});
    }

    /// Makes the parameters the account engine's entry for their platform, as its initialisation does.
    static std::shared_ptr<SDKAuthInitparameter> Configure(SDKAuthInitparameter param) {
        auto shared = std::make_shared<SDKAuthInitparameter>(std::move(param));
        auto& table = SDKAuthImplement::Instance().mInitializeed;
        if (!table) {
            table.emplace();
        }
        table->Set(shared->Platform, shared);
        return shared;
    }

    /// Settles until `done` holds, a bounded number of times; whether it came to hold.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int drain = 0; drain < 300 && !done(); ++drain) {
            Settle();
        }
        return done();
    }

    /// Every answer of `call`: it steps until the first has come, then long enough for a second to show.
    static std::vector<Heard> Hear(const std::function<void(Login::LoginCallBack)>& call) {
        return HearAll<Login::ResultCode>(call);
    }
    static std::vector<AuthHeard> HearAuth(const std::function<void(AuthCallBack)>& call) {
        return HearAll<AuthV3CallbackCode>(call);
    }

    /// The one answer of `call`, stepping the clock until it has come, then a while longer; none or a second one
    /// fails the test.
    static Heard AskLogin(const std::function<void(Login::LoginCallBack)>& call) {
        return AskOnce<Login::ResultCode>(call);
    }
    static AuthHeard AskAuth(const std::function<void(AuthCallBack)>& call) {
        return AskOnce<AuthV3CallbackCode>(call);
    }

    /// The game's initialisation and full login, without the character query.
    static std::vector<AuthHeard> LogIn(const std::shared_ptr<SDKAuthInitparameter>& param) {
        return HearAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(param, done, false); });
    }

    /// The account that logs in meanwhile, by its user at the account service.
    static constexpr const char* AnotherUser = "anonymous:device-2@q9";
    /// Makes `meanwhile` happen. The clock is stepped, never settled: a settling would wait for a request the test
    /// holds. Another account logs in through a switch, so that no stored session is renewed instead.
    static void Happen(Meanwhile meanwhile) {
        if (meanwhile == Meanwhile::Logout) {
            SDKAuth::LogOutV3(nullptr);
        } else if (meanwhile == Meanwhile::AnotherAccount) {
            std::optional<AuthV3CallbackCode> switched;
            SDKAuth::SwitchAccountV3(
                std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Login::Platform::Anonymous,
                                                                            .Account = "device-2@q9",
                                                                            .Password = "pw-device-2",
                                                                            .Udid = "udid-2"}),
                [&switched](AuthV3CallbackCode code, const std::string&, const Base::Value&) { switched = code; },
                false);
            ASSERT_TRUE(StepUntil([&] { return switched.has_value(); }, 60));
            ASSERT_EQ(*switched, AuthV3CallbackCode::AUTH_SUCCESS);
        }
    }

    /// The first answer of the channel's token refresh, whose request to `path` is held until `meanwhile` has happened.
    Heard RefreshAcross(Login::Platform platform, const char* path, Meanwhile meanwhile) {
        const size_t asked = Server().Requests(path).size();
        Server().Inject(path, {.Stall = true});
        auto heard = std::make_shared<std::vector<Heard>>();
        SDKLogin::RefreshAccessToken(platform, Recorder<Login::ResultCode>(heard));
        EXPECT_TRUE(StepUntil([&] { return Server().Requests(path).size() > asked; }, 60));
        Happen(meanwhile);
        Server().Release();
        EXPECT_TRUE(StepUntil([&] { return !heard->empty(); }, 60));
        Settle();
        EXPECT_LE(heard->size(), 1u) << "Answered again: " << heard->back().Message;
        return heard->empty() ? Heard{} : heard->front();
    }

    /// Every secret that the services handed out or took.
    std::vector<std::string> Secrets() {
        std::vector<std::string> all = Accounts().Secrets();
        for (const auto& more : {Gateway().Secrets(), Sms().Secrets(), Wechat().Secrets()}) {
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

    /// No password, code or token that the services handed out or took is in the log, a collector record or a
    /// plain file.
    void ExpectNoSecretsLeaked() {
        const std::string log = DayLog();
        Settle();
        std::string collected;
        for (const Base::ValueList& records : {Services().Reports(), Services().KeySteps()}) {
            collected += Base::Json::Write(Base::Value(records));
        }
        for (const std::string& secret : Secrets()) {
            EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
            EXPECT_EQ(collected.find(secret), std::string::npos) << "collected: " << secret;
            EXPECT_THAT(FilesContaining(secret), testing::IsEmpty()) << secret;
        }
    }

private:
    template <class C>
    static std::function<void(C, const std::string&, const Base::Value&)>
    Recorder(const std::shared_ptr<std::vector<ChannelAnswer<C>>>& heard) {
        return [heard](C code, const std::string& message, const Base::Value& data) {
            heard->push_back({code, message, data});
        };
    }

    template <class C, class Callback>
    static std::vector<ChannelAnswer<C>> HearAll(const std::function<void(Callback)>& call) {
        auto heard = std::make_shared<std::vector<ChannelAnswer<C>>>();
        call(Recorder<C>(heard));
        for (int drain = 0; drain < 300 && heard->empty(); ++drain) {
            Settle();
        }
        for (int drain = 0; drain < 3; ++drain) {
            Settle();
        }
        return *heard;
    }

    template <class C, class Callback>
    static ChannelAnswer<C> AskOnce(const std::function<void(Callback)>& call) {
        auto heard = std::make_shared<std::vector<ChannelAnswer<C>>>();
        call(Recorder<C>(heard));
        StepUntil([&] { return !heard->empty(); }, 30);
        StepFor(0.3);
        Settle();
        EXPECT_EQ(heard->size(), 1u) << (heard->empty() ? "No answer." : "Answered again: " + heard->back().Message);
        return heard->empty() ? ChannelAnswer<C>{} : heard->front();
    }

    std::shared_ptr<DevServer::WechatOAuth> m_Wechat = std::make_shared<DevServer::WechatOAuth>(Server());
    DevServer::AccountService m_Accounts{
        Server(), Gateway(), {.ClientKey = "test-client-key", .Wechat = m_Wechat, .UrlScheme = "kvn-sample"}};
    DevServer::AntiAddiction m_Sms{Server()};
};

} // namespace NYX::Testing
