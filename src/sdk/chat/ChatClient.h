#pragma once

#include "sdk/chat/ChatStores.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/Payload.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Chat {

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
    void Update() {}
    void OnPause(bool /*paused*/) {}

private:
    [[nodiscard]] static bool ServiceOpened();
};

} // namespace NYX::Chat
