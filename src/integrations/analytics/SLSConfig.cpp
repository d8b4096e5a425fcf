/*
 * Ties the log service's settings to their names for the settings system and names the folder
 * where unsent records are cached.
 */
#include "integrations/analytics/SLSConfig.h"

#include "core/settings/RegisterSetting.h"
#include "platform/engine/Application.h"

namespace KVN {

// SLSAnalytics::Init hands this folder to the uploader. Renaming it would leave behind the records
// cached under the old name.
std::string SLSConfig::CachedDataDir() {
    return Engine::Application::PersistentDataPath() + "/SLSCachedData";
}

// The strings are the names under which the values are stored, so renaming one loses the link to
// existing settings. A new member needs a line here as well.
void SLSConfig::RegisterType() {
    Reflect::Class<EventInfo>().Field("logstore", &EventInfo::logstore).Field("body", &EventInfo::body);
    Settings::RegisterSetting<SLSConfig>()
        .Field("enabled", &SLSConfig::enabled)
        .Field("projectName", &SLSConfig::projectName)
        .Field("serviceAddr", &SLSConfig::serviceAddr)
        .Field("accessKeyID", &SLSConfig::accessKeyID)
        .Field("accessKey", &SLSConfig::accessKey)
        .Field("eventUserFte", &SLSConfig::eventUserFte)
        .Field("eventUserClick", &SLSConfig::eventUserClick)
        .Field("eventUserEvent", &SLSConfig::eventUserEvent)
        .Field("eventUserSetting", &SLSConfig::eventUserSetting)
        .Field("eventApplicationLog", &SLSConfig::eventApplicationLog)
        .Field("eventInGameMail", &SLSConfig::eventInGameMail)
        .Field("eventClientNetworkInfo", &SLSConfig::eventClientNetworkInfo)
        .Field("eventClientHttpRequest", &SLSConfig::eventClientHttpRequest)
        .Field("eventClientTcpConnect", &SLSConfig::eventClientTcpConnect)
        .Field("eventClientTcpDisconnect", &SLSConfig::eventClientTcpDisconnect)
        .Field("eventClientHeartbeatLatency", &SLSConfig::eventClientHeartbeatLatency)
        .Field("eventClientFps", &SLSConfig::eventClientFps);
}

} // namespace KVN
