#pragma once

#include "devserver/services/SdkServices.h"
#include "sdk/core/SDKAppInfo.h"
#include "support/sdk/SdkTest.h"

namespace Testing {

/// An SdkTest beside a running devserver. A service is found at "/" and its key: `Server().Serve("/auth2/x", ...)`.
class OnlineSdkTest : public SdkTest {
public:
    explicit OnlineSdkTest(DevServer::Options server = {}) : m_Server(std::move(server)) {}

    [[nodiscard]] DevServer::Server& Server() { return m_Server; }
    [[nodiscard]] DevServer::SdkServices& Services() { return m_Services; }

    /// The game "q9" in version 1.2.3, with the server as its name service and its CDN.
    [[nodiscard]] NYX::SDKAppInfo AppInfo() const;
    /// Starts the pump, gives the hub AppInfo(), fetches the switches and discovers the services: enough to send
    /// requests, without the rest of the hub's start. Another process's services are named by their address.
    void Discover(const std::string& nameAddress = {});
    /// An address on which nothing listens.
    [[nodiscard]] static std::string DeadUrl() { return "http://127.0.0.1:1"; }

private:
    DevServer::Server m_Server;
    DevServer::SdkServices m_Services{m_Server, LogSecretKey};
};

} // namespace Testing
