#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>

namespace KVN {

/// The log service, which answers at "http://<projectName>.<serviceAddr>".
class SLSConfig final : public Settings::KVNProjectSetting<SLSConfig> {
public:
    /// What to pass to SLSAnalytics::TraceEvent for a kind of record.
    struct EventInfo {
        std::string logstore;
        std::string body = "body";
    };

    bool enabled = false;
    std::string projectName;
    std::string serviceAddr;
    /// Tracking requests carry neither of these.
    std::string accessKeyID;
    std::string accessKey;

    EventInfo eventUserFte{"user_fte"};
    EventInfo eventUserClick{"user_click"};
    EventInfo eventUserEvent{"user_event"};
    EventInfo eventUserSetting{"user_client_setting"};
    EventInfo eventApplicationLog{"client_application_log"};
    EventInfo eventInGameMail{"in_game_mail"};
    EventInfo eventClientNetworkInfo{"client_network_info"};
    EventInfo eventClientHttpRequest{"client_http_request"};
    EventInfo eventClientTcpConnect{"client_tcp_connect"};
    EventInfo eventClientTcpDisconnect{"client_tcp_disconnect"};
    EventInfo eventClientHeartbeatLatency{"client_heartbeat_latency"};
    EventInfo eventClientFps{"client_fps"};

    [[nodiscard]] static std::string CachedDataDir();

    static void RegisterType();
};

} // namespace KVN
