#pragma once

#include "base/codec/Json.h"
#include "devserver/services/account/AccountService.h"
#include "devserver/services/wechat/WechatOAuth.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/login/Proxy.h"
#include "support/sdk/SdkServicesTest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NYX::Testing {

/// One answer of a login channel.
struct Heard {
    Login::ResultCode Code = Login::ResultCode::Error;
    std::string Message;
    Base::Value Data;
};

/// One answer of the account layer.
struct AuthHeard {
    AuthV3CallbackCode Code = AuthV3CallbackCode::AUTH_UNKNOWN_ERROR;
    std::string Message;
};

/// The started SDK beside the local account service, with the channels' stand-ins answering on their own threads.
class ChannelLoginTest : public ::Testing::SdkServicesTest {
protected:
    ChannelLoginTest() {
        EnableLogs();
        UploadLogUtil::Instance().IsEnableLog = true;
    }

    DevServer::AccountService& Accounts() { return m_Accounts; }
    DevServer::WechatOAuth& Wechat() { return *m_Wechat; }

    static std::shared_ptr<SDKAuthInitparameter> Param(Login::Platform platform, std::string appId = {},
                                                       std::string appKey = {}) {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
            .Platform = platform, .Udid = "udid-1", .AppId = std::move(appId), .AppKey = std::move(appKey)});
    }

    /// Every answer of `call`: it steps until the first has come, then long enough for a second to show.
    static std::vector<Heard> Hear(const std::function<void(Login::LoginCallBack)>& call) {
        auto heard = std::make_shared<std::vector<Heard>>();
        call([heard](Login::ResultCode code, const std::string& message, const Base::Value& data) {
            heard->push_back({code, message, data});
        });
        Drain(*heard);
        return *heard;
    }

    static std::vector<AuthHeard> HearAuth(const std::function<void(AuthCallBack)>& call) {
        auto heard = std::make_shared<std::vector<AuthHeard>>();
        call([heard](AuthV3CallbackCode code, const std::string& message, const Base::Value&) {
            heard->push_back({code, message});
        });
        Drain(*heard);
        return *heard;
    }

    /// The game's initialisation and full login, without the character query.
    static std::vector<AuthHeard> LogIn(const std::shared_ptr<SDKAuthInitparameter>& param) {
        return HearAuth([&](AuthCallBack done) { SDKAuth::InitAndLoginV3(param, done, false); });
    }

    /// No password, code or token that the account service handed out or took is in the log, a collector record
    /// or a plain file.
    void ExpectNoSecretsLeaked() {
        const std::string log = DayLog();
        Settle();
        std::string collected;
        for (const Base::ValueList& records : {Services().Reports(), Services().KeySteps()}) {
            collected += Base::Json::Write(Base::Value(records));
        }
        std::vector<std::string> secrets = Accounts().Secrets();
        for (const std::string& more : Wechat().Secrets()) {
            secrets.push_back(more);
        }
        for (const std::string& secret : secrets) {
            EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
            EXPECT_EQ(collected.find(secret), std::string::npos) << "collected: " << secret;
            EXPECT_THAT(FilesContaining(secret), testing::IsEmpty()) << secret;
        }
    }

private:
    template <class T>
    static void Drain(const std::vector<T>& heard) {
        for (int drain = 0; drain < 300 && heard.empty(); ++drain) {
            Settle();
        }
        for (int drain = 0; drain < 3; ++drain) {
            Settle();
        }
    }

    std::shared_ptr<DevServer::WechatOAuth> m_Wechat = std::make_shared<DevServer::WechatOAuth>(Server());
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.Wechat = m_Wechat}};
};

} // namespace NYX::Testing
