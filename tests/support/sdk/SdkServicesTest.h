#pragma once

#include "devserver/services/Gateway.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/OnlineSdkTest.h"

namespace Testing {

/// Every service of the SDK on one devserver, which is not asked anything until the SDK starts.
class SdkServicesTest : public OnlineSdkTest {
public:
    /// One call of a callback of (success, message, data).
    struct Answer {
        bool Success = false;
        std::string Message;
        std::optional<std::string> Data;
    };
    using Callback = NYX::V3SDKManager::ManagerCallback;

    explicit SdkServicesTest(DevServer::Options server = {}) : OnlineSdkTest(std::move(server)) {}

    [[nodiscard]] static NYX::V3SDKManager& Hub() { return NYX::V3SDKManager::Instance(); }
    [[nodiscard]] DevServer::Gateway& Gateway() { return m_Gateway; }

    /// Runs `call` with a callback and steps until that has answered. A second answer, however late, fails the test.
    static Answer Ask(const std::function<void(Callback)>& call);

    /// The hub's whole start.
    Answer StartSdk() { return StartSdk(AppInfo()); }
    static Answer StartSdk(NYX::SDKAppInfo app);
    /// After a start: logs the account in, and then its first character.
    void LogIn(const std::string& accountId = "42");

private:
    DevServer::Gateway m_Gateway{Server()};
};

} // namespace Testing
