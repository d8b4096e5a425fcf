#pragma once

#include "base/codec/Json.h"
#include "devserver/chat/ChatServer.h"
#include "devserver/services/Gateway.h"
#include "sdk/chat/ChatClient.h"
#include "sdk/chat/EditorWebSocket.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/IChatTransport.h"
#include "sdk/chat/Payload.h"
#include "sdk/chat/WsChatMessage.h"
#include "support/sdk/OnlineSdkTest.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Testing {

/// The game's handler: each callback is kept as a line, "OnLogin true " and the like, and the messages beside.
class RecordingChatHandler final : public NYX::Chat::IChatClientHandler {
public:
    std::vector<std::string> Events;
    std::vector<NYX::Chat::ChatMessage> Received;
    std::vector<NYX::Chat::ChatMessage> History;
    /// The messages of the refusals heard by OnSendMessageFailedWithMute.
    std::vector<NYX::Chat::ChatMessage> Muted;
    /// Called with each line as it is heard, when set: for a test that waits on a callback without stepping for it.
    std::function<void(const std::string&)> Heard;
    [[nodiscard]] size_t Count(std::string_view prefix) const;
    [[nodiscard]] bool Has(std::string_view prefix) const { return Count(prefix) > 0; }
    /// The last callback heard that starts with the text, empty if none: other callbacks, such as the session list
    /// that ends a login, may come after it in the same frame.
    [[nodiscard]] std::string Last(std::string_view prefix) const;

    void OnLogin(bool success, const std::string& message) override;
    void OnReLogin(bool success, const std::string& message) override;
    void OnDisconnect() override;
    void OnSendMessageFailed(const NYX::Chat::ChatMessage& message, const std::string& errorMsg) override;
    void OnSendMessageComplete(const NYX::Chat::ChatMessage& message) override;
    void OnReceiveMessage(const NYX::Chat::ChatMessage& message) override;
    void OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
    void OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
    void OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
    void OnGetMucRoomMember(const std::string& roomID, const std::vector<NYX::Chat::MucRoomMemberInfo>& memberInfo,
                            bool success, const std::string& errorMsg) override;
    void OnHistoryMessage(const std::string& with, const std::vector<NYX::Chat::ChatMessage>& messageList, bool success,
                          const std::string& errorMsg) override;
    void OnReferenceMessage(const std::string& with, const std::vector<NYX::Chat::ChatMessage>& messageList,
                            bool success, const std::string& errorMsg) override;
    void OnStickyAnnouncementMessage(const std::string& with,
                                     const std::vector<NYX::Chat::StickyAnnounceMsg>& messageList, bool success,
                                     const std::string& errorMsg) override;
    void OnSessionUpdate(const std::vector<std::string>& sessionIDs) override;
    void OnSessionListUpdate() override;
    void OnSessionListInit(bool success, const std::string& message) override;
    void OnSendMessageFailedWithError(const NYX::Chat::ChatMessage& message,
                                      const NYX::Chat::ChatError* error) override;
    void OnSendMessageFailedWithMute(const NYX::Chat::ChatMessage& message, const std::string& errorMessage,
                                     const NYX::Chat::ChatError* error) override;
    void OnActiveBlackList(bool hasBlackList, bool activedBlackList, const std::string& message) override;
    void OnGetBlackListCallBack(bool hasBlackList, const std::vector<std::string>& characterList,
                                const std::string& message) override;
    void OnSetBlackListCallBack(bool success, const std::optional<std::vector<std::string>>& characterList,
                                const std::string& message) override;
    void OnGetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) override;
    void OnSetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) override;

private:
    void Add(std::string event) {
        Events.push_back(std::move(event));
        if (Heard) {
            Heard(Events.back());
        }
    }
};

/// A transport's reports, as lines, and its frames.
class RecordingCoreListener final : public NYX::Chat::IChatCoreListener {
public:
    std::vector<std::string> Events;
    std::vector<std::string> Frames;
    void OnLoginSuccess(bool autoReconnect, NYX::Chat::ReconnectType type) override;
    void OnLoginFail(bool autoReconnect, NYX::Chat::ReconnectType type) override;
    void onMessageReceived(const std::string& message) override { Frames.push_back(message); }
};

/// A transport that keeps what it is asked and the frames sent, so that the test can play the server.
class ScriptedTransport final : public NYX::Chat::IChatTransport {
public:
    std::shared_ptr<NYX::Chat::IChatCoreListener> Listener;
    std::vector<std::string> Calls;
    std::vector<std::string> Sent;
    bool Online = false;
    bool AtOpen = false;
    /// Like the desktop socket, a send while offline is reported as a lost connection.
    bool FailOfflineSends = false;

    void Init(std::shared_ptr<NYX::Chat::IChatCoreListener> listener) override { Listener = std::move(listener); }
    void Login(const std::string&, const std::string& characterId, const std::string&, const std::string&, int32_t,
               int32_t) override {
        Calls.push_back("Login " + characterId);
    }
    void Connect(NYX::Chat::ReconnectType type, bool autoReconnect, bool) override {
        Calls.push_back(std::string("Connect ") + NYX::Chat::ToString(type) + (autoReconnect ? " auto" : ""));
    }
    void SendMessage(const std::string& frame) override;
    bool IsOnline() override { return Online; }
    void Disconnect() override {
        Calls.push_back("Disconnect");
        Online = false;
    }
    void Release() override { Calls.push_back("Release"); }
    bool ReportsLoginAtOpen() const override { return AtOpen; }

    /// The "msg_id" of the last frame sent.
    [[nodiscard]] std::string LastId() const { return Base::Json::Parse(Sent.back())["msg_id"].AsText(); }
    /// The sent frames of that type.
    [[nodiscard]] std::vector<Base::Value> OfType(std::string_view type) const;
};

/// The jid that the proxy gives the character of the test's game.
[[nodiscard]] std::string JidOf(const std::string& characterId);

/// The text of a payload's JSON, as the proxy and the device keep it; empty for another kind.
[[nodiscard]] std::string TextOfBody(const std::string& body);

/// Serves the chat proxy to the SDK: its address in the name service, and its certificate in the file `trusted`, which
/// TrustChat names to the SDK of each process. A test that damages the data folder keeps the file outside it, as its
/// own set-up rather than the product's kept file.
void ServeChat(const DevServer::ChatServer& chat, DevServer::SdkServices& services, const std::string& trusted);
/// Has the SDK of this process trust the certificate that ServeChat kept in the file.
void TrustChat(const std::string& trusted);

/// An OnlineSdkTest beside the chat proxy, which the client trusts through its settings and finds through the name
/// service. Characters "1001" and "1002" have the tokens "token-1001" and "token-1002".
class ChatTest : public OnlineSdkTest {
protected:
    ChatTest();
    ~ChatTest() override;

    [[nodiscard]] DevServer::ChatServer& Chat() { return *m_Chat; }
    [[nodiscard]] RecordingChatHandler& Handler() { return *m_Handler; }
    [[nodiscard]] NYX::Chat::ChatClient& Client() { return *m_Client; }
    /// The file of the proxy's certificate, which the settings name.
    [[nodiscard]] const std::string& TrustedFile() const { return m_Trusted; }

    /// Discovers the services, builds the chat client and asks it to log the character in.
    void StartLogin(const std::string& characterId, bool autoReconnect = true, int heartbeat = 15);
    /// StartLogin, then true once OnLogin has told of success.
    bool LoginAs(const std::string& characterId, bool autoReconnect = true, int heartbeat = 15);
    /// Steps until the handler has heard a callback that starts with the text.
    bool StepUntilHeard(std::string_view prefix, double limit = 60);

private:
    std::unique_ptr<DevServer::ChatServer> m_Chat;
    std::string m_Trusted;
    std::shared_ptr<RecordingChatHandler> m_Handler = std::make_shared<RecordingChatHandler>();
    std::unique_ptr<NYX::Chat::ChatClient> m_Client;
};

/// Lets the SDK of a test beside every service reach the chat proxy: the settings trust its certificate, the name
/// service names it, and it takes the character tokens that the gateway issued.
void ConnectChat(DevServer::ChatServer& chat, DevServer::SdkServices& services, const DevServer::Gateway& gateway);

/// A second player on its own socket, speaking the raw frames.
class Peer {
public:
    explicit Peer(const std::string& characterId) {
        m_Socket->Init(m_Listener);
        m_Socket->Login("q9:1.2.3", characterId, "token-" + characterId, "127.0.0.1", m_Port, 10);
    }
    /// The proxy's port, which each test sets.
    static inline int m_Port = 0;
    std::shared_ptr<RecordingCoreListener> m_Listener = std::make_shared<RecordingCoreListener>();
    std::shared_ptr<NYX::Chat::EditorWebSocket> m_Socket = std::make_shared<NYX::Chat::EditorWebSocket>();
    /// The first frame received of that type, once one has come.
    [[nodiscard]] std::optional<Base::Value> Frame(std::string_view type) const {
        for (const std::string& frame : m_Listener->Frames) {
            const Base::Value value = Base::Json::Parse(frame);
            if (value["type"].AsText() == type) {
                return value;
            }
        }
        return std::nullopt;
    }
};

/// A second player on its own socket, sending private messages as raw frames.
class Sender {
public:
    Sender(const std::string& characterId, int port) {
        m_Socket->Init(m_Listener);
        m_Socket->Login("q9:1.2.3", characterId, "token-" + characterId, "127.0.0.1", port, 10);
    }
    void Send(const std::string& to, const std::string& text) {
        NYX::Chat::WsChatMessageContent content;
        content.ChatType = NYX::Chat::MsgType::PeerToPeer;
        content.ReceiveJid = to;
        const NYX::Chat::TextPayloadVal value = NYX::Chat::PayloadHelper::CreateTextPayloadValue(text, std::nullopt);
        content.Body = NYX::Chat::PayloadHelper::CreatePayload(&value, std::nullopt)->ToJson();
        NYX::Chat::WsChatMessage<NYX::Chat::WsChatMessageContent> envelope;
        envelope.Type = NYX::Chat::WsChatMessageType::Chat;
        envelope.MessageId = "sent-" + std::to_string(++m_Sent);
        envelope.Content = content;
        m_Socket->SendMessage(envelope.ToJson());
    }
    [[nodiscard]] size_t Count(std::string_view type) const {
        return static_cast<size_t>(std::ranges::count_if(m_Listener->Frames, [&](const std::string& frame) {
            return Base::Json::Parse(frame)["type"].AsText() == type;
        }));
    }
    std::shared_ptr<RecordingCoreListener> m_Listener = std::make_shared<RecordingCoreListener>();
    std::shared_ptr<NYX::Chat::EditorWebSocket> m_Socket = std::make_shared<NYX::Chat::EditorWebSocket>();

private:
    int m_Sent = 0;
};

} // namespace Testing
