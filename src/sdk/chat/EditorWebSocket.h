#pragma once

#include "sdk/chat/IChatTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Engine {
class WebSocketClient;
}

namespace NYX::Chat {

/// The chat transport that opens the secure WebSocket to the chat proxy itself. The socket runs on a thread of its
/// own; its open, message, close and error events reach the listener on the main thread, in order. The server's
/// certificate is checked against the system's and the setting ChatTrustedCertificateFile, and must name the host.
class EditorWebSocket final : public IChatTransport, public std::enable_shared_from_this<EditorWebSocket> {
public:
    static constexpr int32_t KeepAliveSeconds = 86400;

    /// The chat core's.
    [[nodiscard]] static std::shared_ptr<EditorWebSocket> Shared();
    EditorWebSocket();
    ~EditorWebSocket() override;
    EditorWebSocket(const EditorWebSocket&) = delete;
    EditorWebSocket& operator=(const EditorWebSocket&) = delete;

    void Init(std::shared_ptr<IChatCoreListener> listener) override;
    void Login(const std::string& clientID, const std::string& characterId, const std::string& password,
               const std::string& serverUrl, int32_t serverPort, int32_t loginTimeout) override;
    void Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) override;
    void SendMessage(const std::string& msg) override;
    [[nodiscard]] bool IsOnline() override;
    void Disconnect() override;
    [[nodiscard]] bool ReportsLoginAtOpen() const override { return true; }

    [[nodiscard]] std::optional<std::string> GetUserName() const { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> GetUserId() const { return m_CharacterId; }
    [[nodiscard]] std::optional<std::string> GetDomain() const { return std::nullopt; }

private:
    void CreateWebSocket();
    void ReleaseWebSocket();
    void Report(bool success, bool autoReconnect);
    /// Runs the action on the main thread's next drain, unless this transport is gone by then.
    void Later(std::function<void(EditorWebSocket&)> action);
    void OnOpen();
    void OnMessage(const std::string& text, bool binary);
    void OnClosed(int code, const std::string& reason);
    void OnError(const std::string& message);

    std::string m_ClientID;
    std::optional<std::string> m_CharacterId;
    std::optional<std::string> m_Password;
    std::string m_ServerUrl;
    int32_t m_ServerPort = 0;
    int32_t m_LoginTimeout = 0;
    std::shared_ptr<IChatCoreListener> m_Listener;
    ReconnectType m_LoginType = ReconnectType::Login;
    /// The last outcome reported was a failure, and no socket has been made since.
    bool m_FailureReported = false;
    std::shared_ptr<Engine::WebSocketClient> m_WebSocket;
    mutable std::recursive_mutex m_SocketLock;
};

} // namespace NYX::Chat
