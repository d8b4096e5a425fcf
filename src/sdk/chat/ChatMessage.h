#pragma once

#include "sdk/chat/Payload.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Chat {

/// One private message kept on the device.
struct ChatMessageDataBaseModel {
    /// The server's message id in decimal; the key.
    std::string Dbid;
    std::string Tid;
    /// Ticks, UTC.
    int64_t TimeStamp = 0;
    std::string From;
    std::string To;
    std::string MessageSubType;
    /// The JSON text of the message's Payload.
    std::string Body;
    /// The JSON text of the referred message's Payload, or the empty text.
    std::string ReferMessage;
    std::string MessageType = "PeerToPeer";
};

/// A message as the game sees it, and as sessions keep it. An empty message has every field null or zero.
struct ChatMessage {
    /// The sender of the server's own notices.
    static constexpr const char* SystemSenderId = "gateway2|system|0@system";

    /// Client-side id of a message made for sending; empty for received ones.
    std::optional<std::string> id;
    /// The sender, or for a room message the room.
    std::optional<std::string> from;
    /// The receiver, or for a room message the current login jid.
    std::optional<std::string> to;
    /// The server's id in decimal; empty until the server has given one.
    std::optional<std::string> dbid;
    std::optional<std::string> tid;
    std::optional<Payload> payload;
    std::optional<Payload> referPayload;
    MsgType messageType = MsgType::Invalid;
    /// 100-nanosecond units since 0001-01-01, UTC for received messages.
    int64_t timeStamp = 0;
    std::optional<std::string> historyId;
    /// Set only on messages made for sending.
    std::optional<std::string> messageSubType;

    [[nodiscard]] bool isSystem() const { return from == SystemSenderId; }
    /// From a wire message; `userId` is the current login jid. Any failure gives the empty message.
    [[nodiscard]] static ChatMessage CreateChatMessage(const WsChatMessageContent& content,
                                                       const std::optional<std::string>& userId);
    /// From a message stored on the device. Any failure gives the empty message.
    [[nodiscard]] static ChatMessage CreateChatMessage(const ChatMessageDataBaseModel& row);
    [[nodiscard]] std::string ToString() const;
    /// Whether the body was readable: a failed build leaves even the message type Invalid.
    [[nodiscard]] bool IsEmpty() const { return !from && !to && !payload && messageType == MsgType::Invalid; }
};

/// A room's pinned announcement.
struct StickyAnnounceMsg {
    std::optional<std::string> From;
    std::optional<std::string> To;
    std::optional<Payload> AnnounceInfo;
    [[nodiscard]] std::string ToString() const;
};

/// One conversation in the session list.
struct SessionInfo {
    ChatMessage latestMessage;
    bool hasLatestMessage = false;
    std::optional<std::string> meta;
    [[nodiscard]] static SessionInfo CreateSessionInfo(ChatMessage latestMessage, std::optional<std::string> meta) {
        return {std::move(latestMessage), true, std::move(meta)};
    }
    [[nodiscard]] static SessionInfo CreateSessionInfo(std::optional<std::string> meta) {
        return {{}, false, std::move(meta)};
    }
};

struct MucRoomMemberInfo {
    std::string jid;
    std::string nickname;
    std::string affiliation;
    std::string role;
};

/// One instant; prints as its date and time.
class TimeStampWrapper {
public:
    explicit TimeStampWrapper(int64_t ticks) : m_Ticks(ticks) {}
    [[nodiscard]] int64_t TimeStamp() const noexcept { return m_Ticks; }
    [[nodiscard]] std::string ToString() const;

private:
    int64_t m_Ticks;
};

} // namespace NYX::Chat
