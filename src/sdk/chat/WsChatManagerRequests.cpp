/*
 * Builds the chat client's outgoing requests and turns the server's answers into calls on the chat
 * handler. The usual path wraps typed content with Envelope, gives it to Request together with a
 * callback, and has that callback parse the answer frame and report the outcome. Results therefore
 * arrive later through Handler(), not as return values; SendMessage returns just the id of the
 * message. PayloadHelper turns a typed value into the payload that SendMessage puts on the wire.
 * The requests share the login id, the session list, the history store and the lists of room
 * passwords and left rooms; m_Sessions and m_History may be null and are tested before use.
 */
#include "sdk/chat/WsChatManager.h"

#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "sdk/chat/ChatJson.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/Payload.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <charconv>

namespace NYX::Chat {
namespace {

// Looked up at the moment of each report instead of being captured by the callbacks, so an answer
// that arrives late goes to the handler in place at that time.
IChatClientHandler& Handler() {
    return GlobalValues::chatClientHandler();
}

// Gives the content a fresh GUID as its message id. SendMessage replaces that id with its own; the
// other requests keep the one made here.
template <class T>
WsChatMessage<T> Envelope(WsChatMessageType type, T content) {
    WsChatMessage<T> envelope;
    envelope.Type = type;
    envelope.MessageId = Base::Guid::New().ToString("D");
    envelope.Content = std::move(content);
    return envelope;
}

// Missing or empty text counts as thread 0, meaning no thread. Anything else must be a decimal
// integer from its first to its last character: "57" gives 57, while "57a", " 57" and a number too
// large for 64 bits throw ArgumentException.
int64_t ParseThreadId(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return 0;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops without an error at the first character that is no digit, so for "57a" it
    // reports 57 with end on the 'a'. Comparing end with the end of the text is what rejects such
    // input.
    if (error != std::errc() || end != text->data() + text->size()) {
        throw Base::ArgumentException("The thread id \"" + *text + "\" of the referred message is no integer.");
    }
    return value;
}

// True when a thread id names no thread: absent, blank or exactly "0". The comparison is textual,
// so "00" does not count as zero here.
bool BlankOrZero(const std::optional<std::string>& text) {
    return !text || Base::IsBlank(*text) || *text == "0";
}

/// The answer to an entry into a room or a leave, with the room it is for.
struct RoomAnswer {
    bool Success = false;
    std::string Error;
    std::string Room;
};

/// Reads the answer to the entry or leave `request` of the room `asked`; one that cannot be read is a refusal. An
/// answer that names no room is for the one asked for, so that the game hears of it.
RoomAnswer ReadRoomAnswer(const std::string& frame, const std::string& asked, const std::string& request) {
    // Declared outside the try because FromJson builds the whole answer in one step and the fields
    // are read after the catch.
    std::optional<WsChatMessage<WsPresenceMessageResult>> answer;
    try {
        answer = WsChatMessage<WsPresenceMessageResult>::FromJson(frame);
    } catch (const std::exception&) {
        NYX_LOG("WsChatManager " + request + " error,result is null");
        return {false, "The answer could not be read.", asked};
    }
    // The result and the room id inside it may each be absent; both cases give an empty room,
    // which the check below replaces with the room asked for.
    RoomAnswer read{answer->Success, answer->ErrorMsg.value_or(""),
                    answer->Result ? answer->Result->muc_jid.value_or("") : ""};
    if (read.Room.empty()) {
        NYX_LOG("WsChatManager " + request + " error,roomId is null or empty");
        read.Room = asked;
    }
    return read;
}

} // namespace

// Copies the value into the one payload slot that its type code selects, leaving the other slots
// empty. A null value or one without a type string gives no payload at all. Throws
// ArgumentException when the object's class does not match its type code.
std::optional<Payload> PayloadHelper::CreatePayload(const PayloadValueBase* value,
                                                    const std::optional<std::string>& meta) {
    if (!value || !value->payloadTypeInString || value->payloadTypeInString->empty()) {
        return std::nullopt;
    }
    Payload payload;
    payload.meta = meta;
    payload.payloadTypeInString = value->payloadTypeInString;
    payload.payloadTypeInEnum = value->payloadTypeInEnum;
    // T is deduced from the slot passed in, so the chosen slot also fixes the class that the value
    // is checked against. The value is copied, so the payload does not depend on the caller's
    // object afterwards.
    const auto slot = [&]<class T>(std::optional<T>& target) {
        const auto* typed = dynamic_cast<const T*>(value);
        if (!typed) {
            throw Base::ArgumentException("The payload value's kind is not the one its type code names.");
        }
        target = *typed;
    };
    switch (value->payloadTypeInEnum) {
    case PayloadType::TextType:
        slot(payload.textPayloadValue);
        break;
    case PayloadType::ImageType:
        slot(payload.imagePayloadValue);
        break;
    case PayloadType::AudioType:
        slot(payload.audioPayloadValue);
        break;
    case PayloadType::VideoType:
        slot(payload.videoPayloadValue);
        break;
    case PayloadType::UserdefinedType:
        slot(payload.userDefinedPayloadValue);
        break;
    // A type code without a slot still yields a payload, carrying just the meta and the type
    // fields.
    default:
        break;
    }
    return payload;
}

// The type string and the enum have to name the same kind, since CreatePayload copies both but
// picks the slot by the enum alone. A missing content becomes an empty string here, whereas the
// other builders pass missing fields on as missing.
TextPayloadVal PayloadHelper::CreateTextPayloadValue(const std::optional<std::string>& content,
                                                     const std::optional<TextMap>& contentTranslated,
                                                     const std::optional<std::string>& sourceLanguage) {
    TextPayloadVal value;
    value.payloadTypeInString = "text";
    value.payloadTypeInEnum = PayloadType::TextType;
    value.content = content.value_or("");
    value.sourceLanguage = sourceLanguage;
    value.contentTranslated = contentTranslated;
    return value;
}

ImagePayloadVal PayloadHelper::CreateImagePayloadValue(const std::optional<std::string>& mediaUrl,
                                                       const std::optional<std::string>& title,
                                                       const std::optional<TextMap>& titleTranslated) {
    ImagePayloadVal value;
    value.payloadTypeInString = "image";
    value.payloadTypeInEnum = PayloadType::ImageType;
    value.mediaUrl = mediaUrl;
    value.title = title;
    value.titleTranslated = titleTranslated;
    return value;
}

AudioPayloadVal PayloadHelper::CreateAudioPayloadValue(const std::optional<std::string>& mediaUrl,
                                                       const std::optional<TextMap>& mediaUrlTranslated,
                                                       const std::optional<std::string>& content,
                                                       const std::optional<TextMap>& contentTranslated) {
    AudioPayloadVal value;
    value.payloadTypeInString = "audio";
    value.payloadTypeInEnum = PayloadType::AudioType;
    value.mediaUrl = mediaUrl;
    value.mediaUrlTranslated = mediaUrlTranslated;
    value.content = content;
    value.contentTranslated = contentTranslated;
    return value;
}

VideoPayloadVal PayloadHelper::CreateVideoPayloadValue(const std::optional<std::string>& mediaUrl) {
    VideoPayloadVal value;
    value.payloadTypeInString = "video";
    value.payloadTypeInEnum = PayloadType::VideoType;
    value.mediaUrl = mediaUrl;
    return value;
}

// Both arguments are passed through as they come, including when absent; nothing here looks into
// the data.
UserDefinedPayloadVal
PayloadHelper::CreateUserDefinedPayloadValue(const std::optional<std::string>& data,
                                             const std::optional<NeedFilterContent>& needFilterContent) {
    UserDefinedPayloadVal value;
    value.payloadTypeInString = "userdefined";
    value.payloadTypeInEnum = PayloadType::UserdefinedType;
    value.data = data;
    value.needFilterContent = needFilterContent;
    return value;
}

// Returns the id under which the message is sent, before any outcome is known; the outcome comes
// through the handler with a local copy that bears the same id. With no payload value nothing is
// sent and no handler call follows, though an id is still returned.
std::string WsChatManager::SendMessage(const std::string& to, MsgType messageType, const PayloadValueBase* payloadValue,
                                       const std::optional<std::string>& meta, const ChatMessage* referMsg,
                                       const std::optional<std::string>& msgSubType) {
    NYX_LOG("WsChatManager SendMessage=>");
    const std::string messageId = Base::Guid::New().ToString("D");
    if (!payloadValue) {
        return messageId;
    }
    // This line and the next can throw ArgumentException, on a payload of the wrong kind or a
    // thread id that is no integer. Both run before the session list is touched or anything is
    // sent, so a throw leaves no trace of the message.
    const std::optional<Payload> body = PayloadHelper::CreatePayload(payloadValue, meta);
    // A reply joins the thread of the message it refers to, or starts one named by that message's
    // dbid if it has no thread yet. With tid "12" and dbid "57" the result is 12; with tid "0" or
    // blank it is 57. Without a referred message it is 0.
    const int64_t threadId = referMsg ? ParseThreadId(BlankOrZero(referMsg->tid) ? referMsg->dbid : referMsg->tid) : 0;

    WsChatMessageContent content;
    content.ChatType = messageType;
    content.BundleId = CommonUtil::GetBundleId();
    content.Tid = threadId;
    content.SenderJid = m_CurrentLoginJid;
    content.ReceiveJid = to;
    content.MessageSubType = msgSubType;
    content.Body = body ? body->ToJson() : std::string();
    content.ReferMessage = referMsg && referMsg->payload ? referMsg->payload->ToJson() : std::string();
    content.ReferCharacterId = GetCharacterId(referMsg);
    content.Userdata = "";
    content.Subject = "";
    WsChatMessage<WsChatMessageContent> envelope = Envelope(WsChatMessageType::Chat, std::move(content));
    // Replaces the id that Envelope made, so that the sent frame, the local copy and the returned
    // id all agree.
    envelope.MessageId = messageId;

    // The client's own record of the message. It feeds the session list below and is captured by
    // value in the callback, which hands it back to the handler with the outcome.
    ChatMessage local;
    local.id = messageId;
    local.from = m_CurrentLoginJid;
    local.to = to;
    local.dbid = "";
    if (referMsg) {
        local.tid = referMsg->tid && !Base::IsBlank(*referMsg->tid) ? referMsg->tid : referMsg->dbid;
        local.referPayload = referMsg->payload;
    }
    local.payload = body;
    local.messageType = messageType;
    // UTC ticks, the unit GetHistoryMessage also takes, not the milliseconds that its server
    // request carries.
    local.timeStamp = Base::DateTime::UtcNow().Ticks();

    // The server keeps what it is sent and hands it to the peer and to every later sync: a frame that no client may
    // read would stop their syncs, so it is refused here and never sent.
    if (const size_t size = envelope.ToJson().size(); size > ChatLimits::MaxFrameBytes) {
        // The size is that of the whole serialized envelope, not of the text alone, so the room
        // left for the text shrinks with the meta and the referred message. A frame of exactly the
        // limit still passes.
        NYX_LOG("WsChatManager send message refused, its frame of {0} bytes is over the limit", size);
        Handler().OnSendMessageFailed(local, Base::Format("The message is too long: its frame of {0} bytes is over "
                                                          "the chat's limit of {1} bytes.",
                                                          size, ChatLimits::MaxFrameBytes));
        return messageId;
    }
    NYX_LOG("UpdateSessionList...SendMessage invoked");
    // Comes after the size check, so a message refused for its length does not appear in the
    // session list. It does not wait for the server's answer.
    if (m_Sessions) {
        m_Sessions->UpdateSessionList(local);
    }
    // A send has one outcome: its acknowledgement, or the refusal of a muted sender, which a server may send instead
    // of an acknowledgement or before one. The core ends the send with the first of them; the echo of the message
    // under its id does not end it.
    Request(envelope, [local](const std::string& frame) {
        std::optional<WsChatMessage<std::string>> answer;
        try {
            answer = WsChatMessage<std::string>::FromJson(frame);
        } catch (const std::exception&) {
            NYX_LOG("WsChatManager send message callback result is null.");
            // The echo of the message, whose record is no text, is no answer; anything else ends the send unread.
            if (!WsChatManager::IsEcho(frame)) {
                Handler().OnSendMessageFailed(local, "The answer could not be read.");
            }
            return;
        }
        // A mute is recognised by three things together: a frame of type Chat, no success, and the
        // mute error code. It must be worked out before the type filter below, which would
        // otherwise treat it as an ordinary refusal.
        const bool muted =
            answer->Type == WsChatMessageType::Chat && !answer->Success && answer->ErrorCode == MutedErrorCode;
        // Lets through acknowledgements and mutes. Of the rest, a Chat frame without success is
        // reported as a failure, while a successful Chat frame or one of another type is ignored
        // without a report.
        if (answer->Type != WsChatMessageType::ChatAck && !muted) {
            if (!answer->Success && answer->Type == WsChatMessageType::Chat) {
                // A refusal of another kind ends the send as well.
                Handler().OnSendMessageFailed(local, answer->ErrorMsg.value_or(""));
            }
            return;
        }
        if (muted) {
            NYX_LOG("WsChatManager send message refused, the sender is muted. " + answer->ErrorMsg.value_or(""));
            Handler().OnSendMessageFailedWithMute(local, answer->ErrorMsg.value_or(""), nullptr);
            return;
        }
        // Mutes have returned by now, so this is an acknowledgement, and its Success flag alone
        // decides between completion and failure.
        if (answer->Success) {
            NYX_LOG("WsChatManager send message callback success. " + answer->Result.value_or(""));
            Handler().OnSendMessageComplete(local);
        } else {
            NYX_LOG("WsChatManager send message callback failed. " + answer->ErrorMsg.value_or(""));
            Handler().OnSendMessageFailed(local, answer->ErrorMsg.value_or(""));
        }
    });
    return messageId;
}

// Serves both a first entry and an automatic re-entry; autoReEnter decides which handler method
// hears the answer and whether the password is recorded. The password is stored when the entry is
// requested, without waiting for the answer, and one already kept for the room stays. The request
// itself is built from the room id alone.
void WsChatManager::EnterMucRoom(const std::string& roomID, const std::string& password, bool autoReEnter) {
    if (!autoReEnter && !m_RoomPasswords.contains(roomID)) {
        m_RoomPasswords[roomID] = password;
    }
    Request(Envelope(WsChatMessageType::Presence, WsPresenceMessage{roomID}),
            [this, autoReEnter, roomID](const std::string& frame) {
                const RoomAnswer answer = ReadRoomAnswer(frame, roomID, "EnterMucRoom");
                // Erases all copies of the room, which matters because LeaveRoom appends without
                // looking for an earlier entry. This uses the room named by the answer, or the one
                // asked for if it names none.
                std::erase(m_LeaveRoomList, answer.Room);
                // A refused entry opens no conversation.
                if (answer.Success && m_Sessions) {
                    m_Sessions->UpdateSessionList(answer.Room);
                }
                if (autoReEnter) {
                    Handler().OnReEnterMucRoom(answer.Room, answer.Success, answer.Error);
                } else {
                    Handler().OnEnterMucRoom(answer.Room, answer.Success, answer.Error);
                }
            });
}

// Just sends the request and reports the answer. The session list is not touched here; LeaveRoom
// updates it beforehand.
void WsChatManager::LeaveMucRoom(const std::string& roomID) {
    // The server's reason for a refused leave is not passed on.
    Request(Envelope(WsChatMessageType::UnPresence, WsPresenceMessage{roomID}), [roomID](const std::string& frame) {
        const RoomAnswer answer = ReadRoomAnswer(frame, roomID, "LeaveMucRoom");
        Handler().OnLeaveMucRoom(answer.Room, answer.Success, "");
    });
}

// Requires a login: when offline it logs and returns, and the handler is not called. It enters as
// a first entry, so the password is recorded if the room has none.
void WsChatManager::EnterRoom(const std::string& roomId, const std::string& password) {
    NYX_LOG("WsChatManager enter roomId:" + roomId);
    if (!IsOnline()) {
        NYX_LOG("聊天客没有登录");
        return;
    }
    NYX_LOG("WsChatManager...EnterRoom:" + roomId);
    EnterMucRoom(roomId, password, false);
}

// Drops the room's session at once, without waiting for the server to confirm, then sends the
// leave request. When offline it changes nothing and makes no handler call. A room that has no
// session still gets its leave request.
void WsChatManager::LeaveRoom(const std::string& roomId) {
    NYX_LOG("WsChatManager leave roomId:" + roomId);
    if (!IsOnline()) {
        NYX_LOG("聊天客没有登录");
        return;
    }
    if (m_Sessions) {
        if (const auto sessions = m_Sessions->SessionList(); sessions && sessions->contains(roomId)) {
            m_LeaveRoomList.push_back(roomId);
            // The session list update is announced only if a session was really removed.
            if (m_Sessions->RemoveSession(roomId)) {
                Handler().OnSessionListUpdate();
            }
        }
    }
    NYX_LOG("WsChatManager...LeaveRoom:" + roomId);
    // The task may run after this method has returned, so it holds its own copy of the room id. It
    // also captures this, so the manager has to exist until the task has run.
    NyxThreadMgr::RunInMainThread([this, roomId] { LeaveMucRoom(roomId); });
}

// Fetches up to count messages on one side of a point in time, from the local database or from the
// server. Either way the result arrives through OnHistoryMessage, with the flag telling success
// and the text giving the reason for a failure.
void WsChatManager::GetHistoryMessage(const std::string& with, int64_t ticks, bool afterTimeStamp, int32_t count) {
    NYX_LOG("GetHistoryMessage start");
    // The local database answers for peer-to-peer conversations alone, and not until the history
    // sync is over. Other conversations, and any request made before then, go to the server.
    if (ConvertSessionType(with) == MsgType::PeerToPeer && m_History && m_History->IsSyncOver()) {
        NYX_LOG("GetHistoryMessage from local db.");
        m_History->GetPrivateChatHistoryFormDB(
            with, ticks, count,
            [with](std::vector<ChatMessage> messages, std::string failure) {
                // Moves the result to the main thread before the handler is called, so the report
                // does not depend on the thread the database calls back on. An empty failure text
                // is what marks success.
                NyxThreadMgr::RunInMainThread([with, messages = std::move(messages), failure = std::move(failure)] {
                    Handler().OnHistoryMessage(with, messages, failure.empty(), failure);
                });
            },
            !afterTimeStamp);
        return;
    }
    WsGetHistoryMessage content;
    content.jid = with;
    // The server request carries milliseconds, while the database call above takes the ticks
    // unchanged.
    content.timestamp = NyxGameTime::TicksToUtcTimestampMilliseconds(Base::DateTime(ticks));
    content.direction = afterTimeStamp ? "after" : "before";
    content.count = count;
    Request(Envelope(WsChatMessageType::GetHistory, std::move(content)), [this, with](const std::string& frame) {
        // The try covers the processing as well as the parsing, so an exception thrown inside
        // OnGetHistoryMessageOver is also reported as a failed fetch.
        try {
            OnGetHistoryMessageOver(WsChatMessage<WsGetHistoryMessageResult>::FromJson(frame), with);
        } catch (const std::exception& error) {
            NYX_LOG(std::string("WsChatManager GetHistoryMessage answer unreadable: ") + error.what());
            Handler().OnHistoryMessage(with, {}, false, error.what());
        }
    });
    NYX_LOG("GetHistoryMessage end");
}

// Asks the server for the replies to the message dbid, paged by offset and count. There is no
// local path here, unlike in GetHistoryMessage. Parsing and processing again share one try, so a
// throw from either ends in a failure report.
void WsChatManager::GetReferenceMessage(const std::string& with, const std::string& dbid, int32_t offset,
                                        int32_t count) {
    NYX_LOG("GetReferenceMessage start");
    WsGetReplyHistoryMessage content{with, dbid, offset, count};
    Request(Envelope(WsChatMessageType::GetReply, std::move(content)), [this, with](const std::string& frame) {
        try {
            OnGetReferenceMessageOver(WsChatMessage<WsGetHistoryMessageResult>::FromJson(frame), with);
        } catch (const std::exception& error) {
            NYX_LOG(std::string("WsChatManager GetReferenceMessage answer unreadable: ") + error.what());
            Handler().OnReferenceMessage(with, {}, false, error.what());
        }
    });
    NYX_LOG("GetReferenceMessage end");
}

// The handler hears of this request only when there is an announcement to show. An unreadable or
// refused answer, no announcement, an empty body and a payload that cannot be parsed all end
// without a call, so a caller must not wait for one.
void WsChatManager::GetStickyAnnouncementMessage(const std::string& with) {
    NYX_LOG("GetStickyAnnouncementMessage start. with = " + with);
    Request(Envelope(WsChatMessageType::StickyAnnouncement, WsStickyAnnouncementMessage{with}),
            [this, with](const std::string& frame) {
                std::optional<WsChatMessage<WsStickyAnnouncementResult>> answer;
                try {
                    answer = WsChatMessage<WsStickyAnnouncementResult>::FromJson(frame);
                } catch (const std::exception&) {
                    return;
                }
                if (!answer->Success) {
                    return;
                }
                NYX_LOG("OnGetStickyAnnouncement Result Success.");
                const auto& result = answer->Result;
                // The order of the tests matters: the result, its content and the body may each be
                // absent, and each is tested before it is dereferenced.
                if (!result || !result->exist || !result->Content || !result->Content->body ||
                    result->Content->body->empty()) {
                    return;
                }
                std::optional<Payload> payload;
                try {
                    payload = Payload::Parse(result->Content->body);
                } catch (const std::exception&) {
                    return;
                }
                // The login id is read when the answer arrives, not when the request was made.
                StickyAnnounceMsg message{with, m_CurrentLoginJid, std::move(payload)};
                Handler().OnStickyAnnouncementMessage(with, {std::move(message)}, true, "");
            });
    NYX_LOG("GetStickyAnnouncementMessage end");
}

// The first flag reported tells whether the query worked, the second is the setting itself. On
// failure both are false, so the second has meaning only when the first is true. A successful
// answer without a result reads as off.
void WsChatManager::GetStrangerSwitch() {
    NYX_LOG("GetStrangerSwitch start");
    Request(Envelope(WsChatMessageType::GetStrangerSwitch, WsStrangerSwitchMessage{}), [](const std::string& frame) {
        std::optional<WsChatMessage<WsStrangerSwitchResult>> answer;
        try {
            answer = WsChatMessage<WsStrangerSwitchResult>::FromJson(frame);
        } catch (const std::exception&) {
            Handler().OnGetStrangerSwitchCallBack(false, false, "unknown error.");
            return;
        }
        if (answer->Success) {
            Handler().OnGetStrangerSwitchCallBack(true, answer->Result && answer->Result->receive_stranger_chat_message,
                                                  "");
        } else {
            Handler().OnGetStrangerSwitchCallBack(false, false, answer->ErrorMsg.value_or("unknown error."));
        }
    });
    NYX_LOG("GetStrangerSwitch end");
}

// The handler gets back the value that was asked for, also on failure, so that flag tells what was
// attempted and not what the server now holds.
void WsChatManager::SetStrangerSwitch(bool isOn) {
    NYX_LOG("SetStrangerSwitch start");
    WsStrangerSwitchMessage content;
    content.switch_value = isOn;
    Request(Envelope(WsChatMessageType::SetStrangerSwitch, content), [isOn](const std::string& frame) {
        std::optional<WsChatMessage<std::string>> answer;
        try {
            answer = WsChatMessage<std::string>::FromJson(frame);
        } catch (const std::exception&) {
            Handler().OnSetStrangerSwitchCallBack(false, isOn, "unknown error.");
            return;
        }
        Handler().OnSetStrangerSwitchCallBack(answer->Success, isOn,
                                              answer->Success ? "" : answer->ErrorMsg.value_or("unknown error."));
    });
    NYX_LOG("SetStrangerSwitch end");
}

// Reports the ids of the blocked characters, cut out of the full chat ids that the server returns.
// A refused, unreadable or empty-handed answer gives a failure with no error text. A result
// without a list counts as success with no characters.
void WsChatManager::GetBlackList() {
    Request(Envelope(WsChatMessageType::GetBlackList, std::string()), [](const std::string& frame) {
        std::optional<WsChatMessage<WsAddBlackListMessage>> answer;
        try {
            answer = WsChatMessage<WsAddBlackListMessage>::FromJson(frame);
        } catch (const std::exception&) {
            Handler().OnGetBlackListCallBack(false, {}, "");
            return;
        }
        if (!answer->Success || !answer->Result) {
            Handler().OnGetBlackListCallBack(false, {}, "");
            return;
        }
        std::vector<std::string> characters;
        // Takes the part before '@', or the whole entry if it has none, and splits it at '|'. From
        // "a|b|c@d" it keeps "c"; an entry such as "a|b@d", with two parts, is skipped without
        // failing the rest.
        for (const std::string& entry : answer->Result->black_list.value_or(std::vector<std::string>())) {
            const std::vector<std::string> parts =
                Base::Split(entry.substr(0, std::min(entry.find('@'), entry.size())), '|');
            if (parts.size() == 3) {
                characters.push_back(parts[2]);
            }
        }
        Handler().OnGetBlackListCallBack(true, characters, "");
    });
}

// Turns each character id into a full chat id with the given client id, then sends them all in one
// request. The outcome is for the list as a whole, not for single characters.
void WsChatManager::AddBlacklist(const std::string& clientID, const std::vector<std::string>& characterIDList) {
    WsAddBlackListMessage content;
    // The list is optional and has to be created before the loop dereferences it. An empty input
    // is thus sent as an empty list, not as a missing one.
    content.black_list.emplace();
    for (const std::string& character : characterIDList) {
        content.black_list->push_back(CreatFullChatUserId(clientID, character));
    }
    // The callback keeps its own copy of the ids, since the caller's list may be gone when the
    // answer arrives. It reports these plain ids and not the full chat ids that were sent.
    Request(Envelope(WsChatMessageType::AddBlackList, std::move(content)), [characterIDList](const std::string& frame) {
        bool success = false;
        try {
            success = WsChatMessage<std::string>::FromJson(frame).Success;
        } catch (const std::exception&) { // Unreadable counts as refused.
        }
        if (success) {
            Handler().OnSetBlackListCallBack(true, characterIDList, "设置黑名单成功");
        } else {
            // On failure no list is passed at all, which differs from an empty one.
            Handler().OnSetBlackListCallBack(false, std::nullopt, "设置黑名单失败");
        }
    });
}

} // namespace NYX::Chat
