// The twelve kinds of analytics record. Each table gives the order of both the encoding and the text form.
#pragma once

#include "integrations/analytics/Record.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#define KVN_FIELD(number, name) Proto::Field(number, #name, &Kind::name)
#define KVN_HEADER_FIELDS                                                                                              \
    KVN_FIELD(1, TestFlag), KVN_FIELD(2, Sid), KVN_FIELD(3, GameCd), KVN_FIELD(4, UserId), KVN_FIELD(5, CreatedAt),    \
        KVN_FIELD(6, SessionId)

namespace KVN {

/// One press of a control.
struct UserClick final : UserRecord<UserClick> {
    std::string EventId;
    std::string ControlId;
    std::string FromPageId;
    std::string ToPageId;
    std::string BusinessName;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, EventId), KVN_FIELD(8, ControlId), KVN_FIELD(9, FromPageId),
                          KVN_FIELD(10, ToPageId), KVN_FIELD(100, JsonAttrs), KVN_FIELD(11, BusinessName));
    }
};

/// A named event of the game.
struct UserEvent final : UserRecord<UserEvent> {
    std::string EventId;
    std::string EventName;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, EventId), KVN_FIELD(8, EventName), KVN_FIELD(100, JsonAttrs));
    }
};

/// A change of a setting.
struct UserClientSetting final : UserRecord<UserClientSetting> {
    std::string EventId;
    std::string Item;
    std::string BeforeValue;
    std::string AfterValue;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, EventId), KVN_FIELD(8, Item), KVN_FIELD(9, BeforeValue),
                          KVN_FIELD(10, AfterValue), KVN_FIELD(100, JsonAttrs));
    }
};

/// A line of the application's log, such as a step of the boot or its failure.
struct ClientApplicationLog final : UserRecord<ClientApplicationLog> {
    std::string EventId;
    std::string AppVersion;
    std::string EventName;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, EventId), KVN_FIELD(8, AppVersion), KVN_FIELD(9, EventName),
                          KVN_FIELD(100, JsonAttrs));
    }
};

/// The device's network and platform, at the start of a log session.
struct ClientNetworkInfo final : UserRecord<ClientNetworkInfo> {
    std::string Platform;
    std::string OSVersion;
    std::string BundleId;
    std::string BundleVersion;
    std::string LocaleCountry;
    std::string LocaleLanguage;
    int32_t IsIPV6 = 0;
    std::string PublicAddress;
    std::string LocalAddress;
    std::string NetworkType;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, Platform), KVN_FIELD(8, OSVersion), KVN_FIELD(9, BundleId),
                          KVN_FIELD(10, BundleVersion), KVN_FIELD(11, LocaleCountry), KVN_FIELD(12, LocaleLanguage),
                          KVN_FIELD(13, IsIPV6), KVN_FIELD(14, PublicAddress), KVN_FIELD(15, LocalAddress),
                          KVN_FIELD(16, NetworkType), KVN_FIELD(100, JsonAttrs));
    }
};

/// One HTTP request of the game. The times are in the caller's unit.
struct ClientHttpRequest final : UserRecord<ClientHttpRequest> {
    std::string Version;
    std::string Scheme;
    std::string Host;
    int32_t Port = 0;
    std::string Path;
    std::string Method;
    int32_t Code = 0;
    std::string ErrorMessage;
    std::string RemoteAddress;
    int32_t TimeNameLookup = 0;
    int32_t TimeConnect = 0;
    int32_t TimeAppConnect = 0;
    int32_t TimeStartTransfer = 0;
    int32_t TimeTotal = 0;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, Version), KVN_FIELD(8, Scheme), KVN_FIELD(9, Host),
                          KVN_FIELD(10, Port), KVN_FIELD(11, Path), KVN_FIELD(12, Method), KVN_FIELD(13, Code),
                          KVN_FIELD(14, ErrorMessage), KVN_FIELD(15, RemoteAddress), KVN_FIELD(16, TimeNameLookup),
                          KVN_FIELD(17, TimeConnect), KVN_FIELD(18, TimeAppConnect), KVN_FIELD(19, TimeStartTransfer),
                          KVN_FIELD(20, TimeTotal), KVN_FIELD(100, JsonAttrs));
    }
};

/// An attempt to connect to the game server. A time that was not measured is -1.
struct ClientTCPConnect final : UserRecord<ClientTCPConnect> {
    std::string ConnectionId;
    std::string Reason;
    std::string Scheme;
    std::string Host;
    int32_t Port = 0;
    std::string ErrorMessage;
    std::string RemoteAddress;
    int32_t TimeNameLookup = 0;
    int32_t TimeConnect = 0;
    int32_t TimeAppconnect = 0;
    int32_t TimeStarttransfer = 0;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, ConnectionId), KVN_FIELD(8, Reason), KVN_FIELD(9, Scheme),
                          KVN_FIELD(10, Host), KVN_FIELD(11, Port), KVN_FIELD(12, ErrorMessage),
                          KVN_FIELD(13, RemoteAddress), KVN_FIELD(14, TimeNameLookup), KVN_FIELD(15, TimeConnect),
                          KVN_FIELD(16, TimeAppconnect), KVN_FIELD(17, TimeStarttransfer), KVN_FIELD(100, JsonAttrs));
    }
};

/// The loss of the game server, after `Duration` milliseconds.
struct ClientTCPDisconnect final : UserRecord<ClientTCPDisconnect> {
    std::string ConnectionId;
    std::string Reason;
    std::string ErrorMessage;
    int64_t Duration = 0;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, ConnectionId), KVN_FIELD(8, Reason),
                          KVN_FIELD(9, ErrorMessage), KVN_FIELD(10, Duration), KVN_FIELD(100, JsonAttrs));
    }
};

/// The latencies of the game server's heartbeats over a period.
struct ClientHeartbeatLatency final : UserRecord<ClientHeartbeatLatency> {
    std::string ConnectionId;
    int64_t HeartBeatTimes = 0;
    int64_t TimeSum = 0;
    int64_t TimeMin = 0;
    int64_t TimeP25 = 0;
    int64_t TimeP50 = 0;
    int64_t TimeP75 = 0;
    int64_t TimeP99 = 0;
    int64_t TimeMax = 0;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, ConnectionId), KVN_FIELD(8, HeartBeatTimes),
                          KVN_FIELD(9, TimeSum), KVN_FIELD(10, TimeMin), KVN_FIELD(11, TimeP25), KVN_FIELD(12, TimeP50),
                          KVN_FIELD(13, TimeP75), KVN_FIELD(14, TimeP99), KVN_FIELD(15, TimeMax),
                          KVN_FIELD(100, JsonAttrs));
    }
};

/// An action on a mail. It names no user, so its numbers run one lower from `CreatedAt` on.
struct InGameMail final : Record<InGameMail> {
    std::string EventId;
    std::string MailId;
    std::string MailType;
    std::string MailActionType;
    std::string MailActionOwner;
    std::string MailSubject;
    std::string Sender;
    std::string SenderType;
    std::string Receiver;
    std::string ReceiverType;
    std::string ActivityId;
    std::string ActivityType;
    AttributeMap RewardList;
    std::string Content;
    std::string Attachment;

    static constexpr auto Fields() {
        return std::tuple(KVN_FIELD(1, TestFlag), KVN_FIELD(2, Sid), KVN_FIELD(3, GameCd), KVN_FIELD(4, CreatedAt),
                          KVN_FIELD(5, SessionId), KVN_FIELD(6, EventId), KVN_FIELD(7, MailId), KVN_FIELD(8, MailType),
                          KVN_FIELD(9, MailActionType), KVN_FIELD(10, MailActionOwner), KVN_FIELD(11, MailSubject),
                          KVN_FIELD(12, Sender), KVN_FIELD(13, SenderType), KVN_FIELD(14, Receiver),
                          KVN_FIELD(15, ReceiverType), KVN_FIELD(16, ActivityId), KVN_FIELD(17, ActivityType),
                          KVN_FIELD(18, RewardList), KVN_FIELD(19, Content), KVN_FIELD(20, Attachment),
                          KVN_FIELD(100, JsonAttrs));
    }
};

/// A step of the first-time experience.
struct UserFte final : UserRecord<UserFte> {
    std::string EventId;
    std::string TaskId;
    std::string TaskType;

    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, EventId), KVN_FIELD(8, TaskId), KVN_FIELD(9, TaskType),
                          KVN_FIELD(100, JsonAttrs));
    }
};

/// The frame rates of a period of play.
struct ClientFps final : UserRecord<ClientFps> {
    std::string GameQuality;
    std::string Stage;
    float SinceStartup = 0;
    std::vector<int32_t> FpsArr;
    float FpsArrDuration = 0;

    static constexpr std::string_view ParameterName(std::string_view field) {
        return field == "FpsArr" ? "FPS" : field;
    }
    static constexpr auto Fields() {
        return std::tuple(KVN_HEADER_FIELDS, KVN_FIELD(7, GameQuality), KVN_FIELD(8, Stage), KVN_FIELD(9, SinceStartup),
                          KVN_FIELD(10, FpsArr), KVN_FIELD(11, FpsArrDuration), KVN_FIELD(100, JsonAttrs));
    }
};

/// Gives the twelve kinds their message ids, by which the uploaders read their caches back.
class Msg_Framework_bi_kinesis_pb_client {
public:
    /// For the start-up: RegisterTypes calls it. A second call changes nothing.
    static void HotFix_Initlize() { Initlize(); }
    static void Initlize();
};

} // namespace KVN

#undef KVN_HEADER_FIELDS
#undef KVN_FIELD
