/*
 * Brings the SDK to the point where a character is logged in against local services, so that
 * payment tests can start from there.
 */
#include "PayServices.h"

#include "sdk/core/GlobalUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkServicesTest.h"

namespace Testing {

bool ConnectToPayServices(NYX::SDKAppInfo app, const std::string& url, const std::string& token) {
    SdkTest::StartPump();
    app.NameAddress = url;
    NYX::V3SDKManager::Instance().appInfo = std::make_shared<NYX::SDKAppInfo>(app);
    NYX::V3SDKManager::Instance().ClientID = app.ClientId();
    NYX::Names& names = NYX::Names::SharedInstance();
    names.CurrentNameAddress = url;
    names.Init(app.GameId, app.GameVersion, app.Env, nullptr, url);
    // The pump started above works through what Init set going, before the servers are asked for
    // at the end.
    SdkTest::Settle();
    NYX::GlobalUtil::SetCharacterJwtToken(token);
    NYX::V3SDKManager::Instance().CharacterInfo() = {.CharacterId = "1001", .ServerId = "1"};
    return names.GetUsingServers().has_value();
}

} // namespace Testing
