/*
 * Points the SDK's hub and its name lookup at one address, the devserver's unless another is
 * given, and runs discovery so that requests can follow.
 */
#include "support/sdk/OnlineSdkTest.h"

#include "sdk/core/names/Names.h"
#include "sdk/manager/V3SDKManager.h"

namespace Testing {

NYX::SDKAppInfo OnlineSdkTest::AppInfo() const {
    return {.GameId = "q9",
            .GameVersion = "1.2.3",
            .ClientKey = "test-client-key",
            .NameAddress = m_Server.Url(),
            .CDNUrls = {m_Server.Url()}};
}

void OnlineSdkTest::Discover(const std::string& nameAddress) {
    StartPump();
    NYX::SDKAppInfo app = AppInfo();
    if (!nameAddress.empty()) {
        // The name service and the CDN move together; the game, version and client key stay those
        // of AppInfo().
        app.NameAddress = nameAddress;
        app.CDNUrls = {nameAddress};
    }
    NYX::V3SDKManager::Instance().appInfo = std::make_shared<NYX::SDKAppInfo>(app);
    NYX::V3SDKManager::Instance().ClientID = app.ClientId();
    NYX::Names& names = NYX::Names::SharedInstance();
    names.CurrentNameAddress = app.NameAddress;
    names.GetSDKSwitch(app.GameId, app.GameVersion, app.Env, nullptr, app.NameAddress);
    names.Init(app.GameId, app.GameVersion, app.Env, nullptr, app.NameAddress);
    // The outcome may be read only once the other threads' work and the callbacks queued for the
    // main thread have run.
    Settle();
    EXPECT_TRUE(names.GetUsingServers()) << "Discovery failed.";
}

} // namespace Testing
