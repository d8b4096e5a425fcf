#pragma once

#include "core/settings/ProjectSettings.h"

#include <cstdint>
#include <string>

namespace KVNConfig {

/// Where analytics records go. Without a stored record the defaults hold.
class KinesisConfig final : public KVN::Settings::KVNProjectSetting<KinesisConfig> {
public:
    /// A kind of record. All share one stream, and are told apart by the event name in their partition keys.
    struct EventInfo {
        explicit EventInfo(const std::string& tableName) : TableName(tableName), EventName("pb_" + tableName) {}

        const std::string TableName;
        /// The stream.
        const std::string ParameterName = "bi_client_pb";
        const std::string EventName;
    };

    /// The game's code, which every record carries.
    static constexpr int32_t GameCD = 1041;
    static constexpr const char* DefaultPoolId = "us-west-2:3b9e71ac-5d20-4f8e-9a17-c64e0b82f5d3";
    static constexpr const char* DefaultRegion = "us-west-2";

    static inline const EventInfo Event_UserFte{"user_fte"};
    static inline const EventInfo Event_UserClick{"user_click"};
    static inline const EventInfo Event_UserEvent{"user_event"};
    static inline const EventInfo Event_UserSetting{"user_client_setting"};
    static inline const EventInfo Event_Application_Log{"client_application_log"};
    static inline const EventInfo Event_InGameMail{"in_game_mail"};
    static inline const EventInfo Event_ClientNetworkInfo{"client_network_info"};
    static inline const EventInfo Event_ClientHttpRequest{"client_http_request"};
    static inline const EventInfo Event_ClientTCPConnect{"client_tcp_connect"};
    static inline const EventInfo Event_ClientTCPDisconnect{"client_tcp_disconnect"};
    static inline const EventInfo Event_ClientHeartbeatLatency{"client_heartbeat_latency"};
    static inline const EventInfo Event_ClientFps{"client_fps"};

    /// The identity pool that grants the stream's credentials.
    std::string PoolId = DefaultPoolId;
    /// One region for both, or the pool's and the stream's joined by ';'.
    std::string Region = DefaultRegion;
    /// When set, it replaces the region's endpoint.
    std::string ServiceUrl;

    [[nodiscard]] static std::string KinesisCachedDataDir();

    static void RegisterType();
};

} // namespace KVNConfig
