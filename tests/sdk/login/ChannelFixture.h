#pragma once

#include "devserver/services/account/AccountService.h"
#include "devserver/services/antiaddiction/AntiAddiction.h"
#include "devserver/services/wechat/WechatOAuth.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "support/sdk/SdkServicesTest.h"

#include <memory>
#include <optional>

namespace NYX::Testing {

/// What a callback heard.
struct CodeHeard {
    int Code = 0;
    std::string Message;
    std::string Data;
    bool DataIsNull = false;
};

/// The account service, the SMS and operator checks and WeChat, on one devserver, for the logins of the SDK's own
/// account system and of WeChat.
class ChannelTest : public ::Testing::SdkServicesTest {
protected:
    ChannelTest() { EnableLogs(); }

    DevServer::AccountService& Accounts() { return m_Accounts; }
    DevServer::AntiAddiction& Sms() { return m_Sms; }
    DevServer::WechatOAuth& Wechat() { return *m_Wechat; }

    /// Starts `call` and steps until its callback has answered, then a while longer; a second answer fails the test.
    template <class Callback, class Code>
    static CodeHeard Ask(const std::function<void(Callback)>& call) {
        const auto heard = std::make_shared<std::optional<CodeHeard>>();
        call([heard](Code code, const std::string& message, const Base::Value& data) {
            EXPECT_FALSE(*heard) << "Answered again: " << message;
            *heard = CodeHeard{static_cast<int>(code), message, DataText(data), data.IsNull()};
        });
        StepUntil([&] { return heard->has_value(); }, 30);
        StepFor(0.3);
        Settle();
        EXPECT_TRUE(*heard) << "No answer.";
        return heard->value_or(CodeHeard{});
    }

    static CodeHeard AskAuth(const std::function<void(AuthCallBack)>& call) {
        return Ask<AuthCallBack, AuthV3CallbackCode>(call);
    }
    static CodeHeard AskLogin(const std::function<void(Login::LoginCallBack)>& call) {
        return Ask<Login::LoginCallBack, Login::ResultCode>(call);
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

    /// The last code that the account service mailed to the address.
    std::string MailedCode(const std::string& mail) {
        std::string code;
        for (const std::string& line : Accounts().Log()) {
            const std::string head = "Mail code ";
            if (line.starts_with(head) && line.find(" to " + mail + " ") != std::string::npos) {
                code = line.substr(head.size(), line.find(' ', head.size()) - head.size());
            }
        }
        return code;
    }

    /// Every secret that the services handed out or took.
    std::vector<std::string> Secrets() {
        std::vector<std::string> all = Accounts().Secrets();
        for (const auto& more : {Gateway().Secrets(), Sms().Secrets(), Wechat().Secrets()}) {
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

private:
    std::shared_ptr<DevServer::WechatOAuth> m_Wechat = std::make_shared<DevServer::WechatOAuth>(Server());
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key", .Wechat = m_Wechat}};
    DevServer::AntiAddiction m_Sms{Server()};
};

} // namespace NYX::Testing
