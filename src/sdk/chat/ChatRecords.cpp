/*
 * Turns chat frames and stored rows into the records that the rest of the chat code works with,
 * and prints those records as text. A frame's operation is found through a table of wire names
 * whose order matches the enum. Chat messages are built from a wire record or a device row, with
 * their payload texts parsed on the way. Nothing here keeps state between calls. An exception
 * while reading a frame's text or building a message ends in a log line and an UnKnown type or an
 * empty message.
 */
#include "sdk/chat/ChatRecords.h"

#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "sdk/chat/ChatMessage.h"
#include "sdk/chat/WsChatMessage.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"

#include <array>

namespace NYX::Chat {
namespace {

// The position is the enum's number, from Presence at 0 to Login at 21, so a new operation goes
// into both at the same place. The names are in lower case because the lookup by name lowers only
// its input. The size is fixed: with fewer than 22 names the rest would be null pointers, which
// both lookups would read as text.
constexpr std::array<const char*, 22> TypeNames = {
    "presence",
    "unpresence",
    "muc_history",
    "chat",
    "chat_ack",
    "chat_reply",
    "ping",
    "notify",
    "private_session",
    "get_black_list",
    "add_black_list",
    "remove_black_list",
    "get_topping_notice",
    "topping_notice_changed",
    "get_receive_stranger_chat_message_switch",
    "set_receive_stranger_chat_message_switch",
    "sync_private_session",
    "delete_private_session",
    "sync_private_chat",
    "clear_private_chat_notify",
    "clear_private_chat_notify_ack",
    "login",
};

std::string PayloadText(const std::optional<Payload>& payload) {
    return payload ? payload->ToJson() : std::string();
}

} // namespace

std::string CurrentGameId() {
    const auto& app = SDKContext::Instance().appInfo;
    return app ? app->GameId : std::string();
}

// UnKnown is -1, so the lower bound is needed as well as the upper one.
std::string GetMessageNameWithType(WsChatMessageType type) {
    const auto index = static_cast<int32_t>(type);
    return index >= 0 && index < static_cast<int32_t>(TypeNames.size()) ? TypeNames[static_cast<size_t>(index)]
                                                                        : "unknown";
}

WsChatMessageType GetMessageTypeWithName(std::string_view name) {
    const std::string lower = Base::ToLower(name);
    for (size_t index = 0; index < TypeNames.size(); ++index) {
        if (lower == TypeNames[index]) {
            return static_cast<WsChatMessageType>(index);
        }
    }
    return WsChatMessageType::UnKnown;
}

// The parsed frame is dropped on return; a caller that goes on to read the content saves a second
// parse with the other overload.
std::pair<WsChatMessageType, std::string> GetMessageTypeWithJson(std::string_view json) {
    std::optional<Base::Value> parsed;
    return GetMessageTypeWithJson(json, parsed);
}

std::pair<WsChatMessageType, std::string> GetMessageTypeWithJson(std::string_view json,
                                                                 std::optional<Base::Value>& parsed) {
    parsed.reset();
    try {
        // `frame` refers into `parsed`, and the members found below point into it too; the
        // returned texts are copies.
        const Base::Value& frame = parsed.emplace(ParseBounded(json));
        const Base::Value* type = frame.Find("type");
        const Base::Value* id = frame.Find("msg_id");
        const auto text = [](const Base::Value* value) {
            return value && value->IsText() ? value->AsText() : std::string();
        };
        // A member that is missing or not a text gives the empty text, so a numeric msg_id of 5
        // comes back as "". An object with an unlisted type is also UnKnown, but `parsed` still
        // holds it.
        return {GetMessageTypeWithName(text(type)), text(id)};
    } catch (const std::exception& error) {
        parsed.reset();
        NYX_LOG(std::string("WsChatMessage GetMessageTypeWithJson error ") + error.what());
        return {WsChatMessageType::UnKnown, {}};
    }
}

std::pair<WsChatMessageType, std::string> GetMessageTypeWithMembers(const QuickObject& frame) {
    const auto text = [](const QuickToken& value) {
        return value.Type == QuickToken::Kind::Text ? value.Text() : std::string();
    };
    return {GetMessageTypeWithName(text(frame.Find("type"))), text(frame.Find("msg_id"))};
}

const char* MsgTypeName(MsgType type) noexcept {
    switch (type) {
    case MsgType::PeerToPeer:
        return "PeerToPeer";
    case MsgType::PeerToGroup:
        return "PeerToGroup";
    case MsgType::Error:
        return "Error";
    default:
        return "Invalid";
    }
}

Base::Value MsgTypeConverter::Write(MsgType type) {
    switch (type) {
    case MsgType::PeerToPeer:
        return "chat";
    case MsgType::PeerToGroup:
        return "groupchat";
    // Error has no wire name: it is written like Invalid and so reads back as Invalid.
    default:
        return "";
    }
}

MsgType MsgTypeConverter::Read(const Base::Value& in) {
    if (!in.IsText()) {
        return MsgType::Invalid;
    }
    return in.AsText() == "chat"        ? MsgType::PeerToPeer
           : in.AsText() == "groupchat" ? MsgType::PeerToGroup
                                        : MsgType::Invalid;
}

Base::Value AffiliationConverter::Write(AffiliationType type) {
    return type == AffiliationType::Owner ? "owner" : "member";
}

AffiliationType AffiliationConverter::Read(const Base::Value& in) {
    return in.IsText() && in.AsText() == "owner" ? AffiliationType::Owner : AffiliationType::Member;
}

// Null and empty both mean that there is no payload. An exception from parsing any other text is
// left to the caller; both CreateChatMessage overloads catch it.
std::optional<Payload> Payload::Parse(const std::optional<std::string>& json) {
    if (!json || json->empty()) {
        return std::nullopt;
    }
    return FromJsonText<Payload>(*json);
}

ChatMessage ChatMessage::CreateChatMessage(const WsChatMessageContent& content,
                                           const std::optional<std::string>& userId) {
    try {
        ChatMessage message;
        // In a room the receiver is the room itself. When alice writes to a room and bob reads it,
        // `from` is the room and `to` is bob; SenderJid is not copied.
        if (content.ChatType == MsgType::PeerToGroup) {
            message.from = content.ReceiveJid;
            message.to = userId;
        } else {
            message.from = content.SenderJid;
            message.to = content.ReceiveJid;
        }
        // Zero is written as well: a tid of 0 becomes "0", not null.
        message.dbid = std::to_string(content.Dbid);
        message.tid = std::to_string(content.Tid);
        // An exception from either parse discards the whole message, not just that payload.
        message.payload = Payload::Parse(content.Body);
        message.referPayload = Payload::Parse(content.ReferMessage);
        message.messageType = content.ChatType;
        // The wire's milliseconds become ticks, the unit in which sessions compare messages: 1000
        // gives 621355968010000000.
        message.timeStamp = Base::DateTime::FromUnixMilliseconds(content.MessagePublishTime).Ticks();
        message.id = "";
        message.historyId = "";
        return message;
    } catch (const std::exception& error) {
        NYX_LOG(std::string("ChatMessage CreateChatMessage failed: ") + error.what());
        return {};
    }
}

ChatMessage ChatMessage::CreateChatMessage(const ChatMessageDataBaseModel& row) {
    try {
        ChatMessage message;
        message.from = row.From;
        message.to = row.To;
        message.dbid = row.Dbid;
        message.tid = row.Tid;
        message.payload = Payload::Parse(row.Body);
        message.referPayload = Payload::Parse(row.ReferMessage);
        // Already in ticks, so it needs no conversion, unlike the time of a wire message.
        message.timeStamp = row.TimeStamp;
        // Fixed here; the row's own MessageType is not consulted.
        message.messageType = MsgType::PeerToPeer;
        message.id = "";
        message.historyId = "";
        return message;
    } catch (const std::exception& error) {
        NYX_LOG(std::string("ChatMessage CreateChatMessage from a stored row failed: ") + error.what());
        return {};
    }
}

std::string ChatMessage::ToString() const {
    // A null field and an empty one print alike.
    return Base::Format(
        "ChatMessage: from = {0}; to = {1}; tid = {2}; dbid = {3}; messageType = {4}; payload = {5}; referPayload = "
        "{6}; timeStamp = {7}; historyId = {8}",
        from.value_or(""), to.value_or(""), tid.value_or(""), dbid.value_or(""), std::string(MsgTypeName(messageType)),
        PayloadText(payload), PayloadText(referPayload), TimeStampWrapper(timeStamp).ToString(),
        historyId.value_or(""));
}

std::string StickyAnnounceMsg::ToString() const {
    return Base::Format("StickyAnnounceMsg: from = {0}; to = {1}; payload = {2}", From.value_or(""), To.value_or(""),
                        PayloadText(AnnounceInfo));
}

std::string TimeStampWrapper::ToString() const {
    // Ticks that make no valid date print as the bare number, so that logging a message with a bad
    // time does not throw.
    try {
        return Base::DateTime(m_Ticks, Base::DateTimeKind::Utc).ToString();
    } catch (const std::exception&) {
        return std::to_string(m_Ticks);
    }
}

} // namespace NYX::Chat
