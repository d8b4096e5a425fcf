#pragma once

#include "base/async/Task.h"
#include "sdk/chat/ChatStores.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/Payload.h"
#include "sdk/core/json/Reply.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Chat {

/// One entry of a session listing that this chat does not offer.
struct ChatSession {
    std::optional<std::string> Jid;
    explicit ChatSession(std::optional<std::string> jid) : Jid(std::move(jid)) {}
};

/// The chat API of the game: build one with the game's handler, log in, then send, enter rooms and read history.
/// Results come only through the handler. Main thread.
class ChatClient {
public:
    static constexpr const char* ServiceClosed = "sdk chat service isn't opened";

    ChatClient(std::shared_ptr<IChatClientHandler> handler, std::string savePath, bool enableChatInternalLog,
               bool autoReconnect, int32_t heartbeat, int32_t longterm);

    void Login(int32_t loginTime);
    void ReConnect();
    /// The message id; the empty text when the service is closed.
    std::string SendMessage(const std::string& to, MsgType messageType, const PayloadValueBase* payloadValue,
                            const std::optional<std::string>& meta, const ChatMessage* referMsg,
                            const std::optional<std::string>& msgSubType);
    void EnterMucRoom(const std::string& roomID, const std::string& password);
    void LeaveMucRoom(const std::string& roomID);
    static void EnterRoom(const std::string& roomId, const std::string& password);
    static void LeaveRoom(const std::string& roomId);
    void GetHistoryMessageByTimeStamp(const std::string& with, int64_t ticks, bool afterTimeStamp, int32_t count);
    void GetReferenceMessage(const std::string& ownId, const std::string& with, const std::string& dbid, int32_t offset,
                             int32_t count);
    void GetStickyAnnouncementMessage(const std::string& with);
    void GetBlackList();
    /// A null list counts as empty.
    void SetBlackList(const std::string& clientID, const std::optional<std::vector<std::string>>& characterIDList);
    void GetStrangerSwitch();
    void SetStrangerSwitch(bool isOn);
    [[nodiscard]] SessionMap GetSessionList() const;
    [[nodiscard]] std::optional<SessionMap> GetPrivateSessionList() const {
        return GetSessionList(MsgType::PeerToPeer);
    }
    [[nodiscard]] std::optional<SessionMap> GetGroupSessionList() const { return GetSessionList(MsgType::PeerToGroup); }
    [[nodiscard]] std::optional<SessionMap> GetSessionList(MsgType msgType) const;
    [[nodiscard]] static MsgType GetSessionType(const std::string& sessionId);
    void DeleteSession(const std::optional<std::vector<std::string>>& sessionIDs);
    void SetSessionCacheEnable(bool enable);
    [[nodiscard]] bool IsOnline() const;
    void Disconnect();
    /// Ends the chat until the next Login: no reconnect, no network watch, no heartbeat.
    void QuitChat();
    /// A message made by the game; a missing id becomes a new short id.
    [[nodiscard]] ChatMessage
    CreateChatMessage(const std::optional<std::string>& messageID, const std::optional<std::string>& from,
                      const std::optional<std::string>& to, const std::optional<Payload>& payload, MsgType messageType,
                      int64_t timeStamp, const std::optional<std::string>& historyId,
                      const std::optional<std::string>& tid, const std::optional<Payload>& referPayload) const;

    /// Message bodies, as PayloadHelper builds them.
    [[nodiscard]] std::optional<Payload> CreatePayload(const PayloadValueBase* payloadValue,
                                                       const std::optional<std::string>& meta) const {
        return PayloadHelper::CreatePayload(payloadValue, meta);
    }
    [[nodiscard]] TextPayloadVal CreateTextPayloadValue(const std::optional<std::string>& content,
                                                        const std::optional<TextMap>& contentTranslated) const {
        return PayloadHelper::CreateTextPayloadValue(content, contentTranslated);
    }
    [[nodiscard]] TextPayloadVal CreateTextPayloadValue(const std::optional<std::string>& content,
                                                        const std::optional<std::string>& sourceLanguage,
                                                        const std::optional<TextMap>& contentTranslated) const {
        return PayloadHelper::CreateTextPayloadValue(content, contentTranslated, sourceLanguage);
    }
    [[nodiscard]] ImagePayloadVal CreateImagePayloadValue(const std::optional<std::string>& mediaUrl,
                                                          const std::optional<std::string>& title,
                                                          const std::optional<TextMap>& titleTranslated) const {
        return PayloadHelper::CreateImagePayloadValue(mediaUrl, title, titleTranslated);
    }
    [[nodiscard]] AudioPayloadVal CreateAudioPayloadValue(const std::optional<std::string>& mediaUrl,
                                                          const std::optional<TextMap>& mediaUrlTranslated,
                                                          const std::optional<std::string>& content,
                                                          const std::optional<TextMap>& contentTranslated) const {
        return PayloadHelper::CreateAudioPayloadValue(mediaUrl, mediaUrlTranslated, content, contentTranslated);
    }
    [[nodiscard]] VideoPayloadVal CreateVideoPayloadValue(const std::optional<std::string>& mediaUrl) const {
        return PayloadHelper::CreateVideoPayloadValue(mediaUrl);
    }
    [[nodiscard]] UserDefinedPayloadVal
    CreateUserDefinedPayloadValue(const std::optional<std::string>& data,
                                  const std::optional<NeedFilterContent>& needFilterContent) const {
        return PayloadHelper::CreateUserDefinedPayloadValue(data, needFilterContent);
    }

    /// Friends, server black-list users and session listings are not offered over this chat: each completes at once,
    /// unanswered, with CODE_FAIL and NotSupported.
    static constexpr const char* NotSupported = "websocket chat not support this method";
    using TextListReply = Reply<std::vector<std::string>>;
    [[nodiscard]] Base::Task<TextListReply> GetBlackedUsersAsync() const;
    [[nodiscard]] Base::Task<TextListReply> AddBlackUsersAsync(const std::vector<std::string>& users) const;
    [[nodiscard]] Base::Task<TextListReply> DeleteBlackUsersAsync(const std::vector<std::string>& users) const;
    [[nodiscard]] Base::Task<Reply<std::string>> CleanBlackUsersAsync() const;
    [[nodiscard]] Base::Task<TextListReply> GetFriendsAsync() const;
    [[nodiscard]] Base::Task<TextListReply> AddFriendsAsync(const std::vector<std::string>& users) const;
    [[nodiscard]] Base::Task<TextListReply> DeleteFriendsAsync(const std::vector<std::string>& users) const;
    [[nodiscard]] Base::Task<Reply<std::string>> CleanFriendsAsync() const;
    [[nodiscard]] Base::Task<Reply<std::vector<ChatSession>>> GetSessionsListAsync() const;
    [[nodiscard]] Base::Task<TextListReply> DeleteSessionAsync(const std::vector<std::string>& users) const;

    void Update() {}
    void OnPause(bool /*paused*/) {}

private:
    [[nodiscard]] static bool ServiceOpened();
};

} // namespace NYX::Chat
