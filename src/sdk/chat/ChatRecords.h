#pragma once

#include "sdk/chat/ChatJson.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace NYX::Chat {

/// The operation a frame carries. The wire names it by its type string; the number is only ours.
enum class WsChatMessageType : int32_t {
    UnKnown = -1,
    Presence,
    UnPresence,
    GetHistory,
    Chat,
    ChatAck,
    GetReply,
    Ping,
    Notify,
    PrivateSession,
    GetBlackList,
    AddBlackList,
    DeleteBlackList,
    StickyAnnouncement,
    StickyAnnouncementChanged,
    GetStrangerSwitch,
    SetStrangerSwitch,
    SyncPrivateSession,
    DeletePrivateSession,
    SyncPrivateHistory,
    NotifyDeleteLocalPrivateChat,
    NotifyDeleteLocalPrivateChatAck,
    Login,
};

/// "unknown" for a number outside the table.
[[nodiscard]] std::string GetMessageNameWithType(WsChatMessageType type);
/// Matches after lower-casing; UnKnown when nothing matches.
[[nodiscard]] WsChatMessageType GetMessageTypeWithName(std::string_view name);
/// The type and "msg_id" of a frame, read without its records; (UnKnown, "") with a log line for a frame that is not
/// a JSON object within ChatLimits.
[[nodiscard]] std::pair<WsChatMessageType, std::string> GetMessageTypeWithJson(std::string_view json);
/// The same, keeping the parsed frame for its handler; none when the frame did not parse.
[[nodiscard]] std::pair<WsChatMessageType, std::string> GetMessageTypeWithJson(std::string_view json,
                                                                               std::optional<Base::Value>& parsed);
/// The same, from the members of a frame that the quick reader took.
[[nodiscard]] std::pair<WsChatMessageType, std::string> GetMessageTypeWithMembers(const QuickObject& frame);

enum class MsgType : int32_t { Invalid, PeerToPeer, PeerToGroup, Error };
/// The member's own name, as logs and texts show it.
[[nodiscard]] const char* MsgTypeName(MsgType type) noexcept;
enum class AffiliationType : int32_t { Owner, Member };
enum class PayloadType : int32_t { TextType, ImageType, AudioType, VideoType, UserdefinedType, MailType, ChatType };

/// "chat" and "groupchat", case-sensitive; anything else is Invalid and is written as the empty text.
struct MsgTypeConverter {
    static Base::Value Write(MsgType type);
    static MsgType Read(const Base::Value& in);
};
/// "owner" and "member"; anything else reads as Member.
struct AffiliationConverter {
    static Base::Value Write(AffiliationType type);
    static AffiliationType Read(const Base::Value& in);
};

namespace MailAnnounceMessageType {
inline constexpr const char* MESSAGE_TYPE_MAIL_GROUP_MEMBER_ADD = "MailGroupMemberAdd";
inline constexpr const char* MESSAGE_TYPE_MAIL_GROUP_MEMBER_LEAVE = "MailGroupMemberLeave";
inline constexpr const char* MESSAGE_TYPE_MAIL_NEW_MAIL_TO_USER = "NewMailToUser";
inline constexpr const char* MESSAGE_TYPE_MAIL_NEW_MAIL_TO_GROUP = "NewMailToGroup";
inline constexpr const char* MESSAGE_TYPE_MAIL_STATUS_CHANGE = "MailStatusChange";
} // namespace MailAnnounceMessageType

namespace ChatNotifyType {
inline constexpr const char* NOTIFY_TYPE_CHAT_ATTEND_MUC = "attend_muc";
inline constexpr const char* NOTIFY_TYPE_CHAT_LEAVE_MUC = "leave_muc";
} // namespace ChatNotifyType

// Request records.

struct WsPresenceMessage {
    std::optional<std::string> muc_jid;
    template <class IO>
    void Fields(IO& io) {
        io("muc_jid", muc_jid);
    }
};

struct WsGetHistoryMessage {
    std::optional<std::string> jid;
    int64_t timestamp = 0;
    std::optional<std::string> direction;
    int32_t count = 0;
    template <class IO>
    void Fields(IO& io) {
        io("jid", jid);
        io("timestamp", timestamp);
        io("direction", direction);
        io("count", count);
    }
};

struct WsGetReplyHistoryMessage {
    std::optional<std::string> jid;
    std::optional<std::string> tid;
    int32_t page = 0;
    int32_t count = 0;
    template <class IO>
    void Fields(IO& io) {
        io("jid", jid);
        io("tid", tid);
        io("page", page);
        io("count", count);
    }
};

struct WsGetPrivateSessionMessage {
    std::optional<std::string> session_type = "private_chat";
    template <class IO>
    void Fields(IO& io) {
        io("session_type", session_type);
    }
};

struct WsSyncPrivateHistoryMessage {
    /// The newest dbid known here; dbids are 64-bit.
    int64_t start = 0;
    int32_t count = 0;
    template <class IO>
    void Fields(IO& io) {
        io("start", start);
        io("count", count);
    }
};

struct WsAddBlackListMessage {
    std::optional<std::vector<std::string>> black_list;
    template <class IO>
    void Fields(IO& io) {
        io("black_list", black_list);
    }
};

struct WsDeleteBlackListMessage {
    std::optional<std::vector<std::string>> remove_black_list;
    template <class IO>
    void Fields(IO& io) {
        io("remove_black_list", remove_black_list);
    }
};

struct WsStickyAnnouncementMessage {
    std::optional<std::string> muc_jid;
    template <class IO>
    void Fields(IO& io) {
        io("muc_jid", muc_jid);
    }
};

struct WsStrangerSwitchMessage {
    std::optional<std::string> switch_name = "receive_stranger_chat_message";
    bool switch_value = false;
    template <class IO>
    void Fields(IO& io) {
        io("switch_name", switch_name);
        io("switch_value", switch_value);
    }
};

struct WsSyncPrivateSessionMessage {
    std::optional<std::vector<std::string>> sync_private_session;
    template <class IO>
    void Fields(IO& io) {
        io("sync_private_session", sync_private_session);
    }
};

struct WsDeletePrivateSessionMessage {
    std::optional<std::vector<std::string>> delete_private_session;
    template <class IO>
    void Fields(IO& io) {
        io("delete_private_session", delete_private_session);
    }
};

/// A chat message as the wire carries it: sent, pushed, and in history pages.
struct WsChatMessageContent {
    MsgType ChatType = MsgType::Invalid;
    std::optional<std::string> BundleId;
    int64_t Dbid = 0;
    /// Unix milliseconds.
    int64_t MessagePublishTime = 0;
    /// 0 for a message that replies to nothing.
    int64_t Tid = 0;
    std::optional<std::string> SenderJid;
    std::optional<std::string> ReceiveJid;
    std::optional<std::string> MessageSubType;
    /// The JSON text of the message's Payload.
    std::optional<std::string> Body;
    std::optional<std::string> ReferMessage;
    std::optional<std::string> ReferCharacterId;
    std::optional<std::string> Userdata;
    std::optional<std::string> Subject;
    template <class IO>
    void Fields(IO& io) {
        io("chat_type", ChatType, MsgTypeConverter{});
        io("bundle_id", BundleId);
        io("dbid", Dbid);
        io("message_publish_time", MessagePublishTime);
        io("tid", Tid);
        io("sender_jid", SenderJid);
        io("receiver_jid", ReceiveJid);
        io("message_sub_type", MessageSubType);
        io("body", Body);
        io("refer_message", ReferMessage);
        io("refer_character_id", ReferCharacterId);
        io("userdata", Userdata);
        io("subject", Subject);
    }
};

// Result records.

struct WsPresenceMessageResult {
    std::optional<std::string> muc_jid;
    AffiliationType affiliation = AffiliationType::Member;
    template <class IO>
    void Fields(IO& io) {
        io("muc_jid", muc_jid);
        io("affiliation", affiliation, AffiliationConverter{});
    }
};

struct WsGetHistoryMessageResult {
    std::optional<std::string> jid;
    std::optional<std::vector<WsChatMessageContent>> chat_record;
    template <class IO>
    void Fields(IO& io) {
        io("jid", jid);
        io("chat_record", chat_record);
    }
};

struct WsGetPrivateSessionResult {
    std::optional<std::vector<std::string>> private_session_list;
    template <class IO>
    void Fields(IO& io) {
        io("private_session_list", private_session_list);
    }
};

struct WsSyncPrivateHistoryResult {
    std::optional<std::vector<WsChatMessageContent>> chat_record;
    bool finished = false;
    template <class IO>
    void Fields(IO& io) {
        io("chat_record", chat_record);
        io("finished", finished);
    }
};

struct WsStickyAnnouncementResultContent {
    std::optional<std::string> dbid;
    std::optional<std::string> message_speaker;
    int64_t timestamp = 0;
    /// The JSON text of the announcement's Payload.
    std::optional<std::string> body;
    template <class IO>
    void Fields(IO& io) {
        io("dbid", dbid);
        io("message_speaker", message_speaker);
        io("timestamp", timestamp);
        io("body", body);
    }
};

struct WsStickyAnnouncementResult {
    std::optional<std::string> muc_jid;
    bool exist = false;
    std::optional<WsStickyAnnouncementResultContent> Content;
    std::optional<std::string> bodytype;
    template <class IO>
    void Fields(IO& io) {
        io("muc_jid", muc_jid);
        io("exist", exist);
        io("body_content", Content, JsonStringConverter<WsStickyAnnouncementResultContent>{});
        io("bodytype", bodytype);
    }
};

struct WsStrangerSwitchResult {
    bool receive_stranger_chat_message = false;
    template <class IO>
    void Fields(IO& io) {
        io("receive_stranger_chat_message", receive_stranger_chat_message);
    }
};

struct WsChatLoginResult {
    /// The full login jid.
    std::optional<std::string> jid;
    template <class IO>
    void Fields(IO& io) {
        io("jid", jid);
    }
};

} // namespace NYX::Chat
