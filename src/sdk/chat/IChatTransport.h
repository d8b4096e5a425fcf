#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace NYX::Chat {

/// Why a connect was started; the login outcome carries it back.
enum class ReconnectType : int32_t { None, Login, HeartBeat, NetCheck, DoubleNetCheck };
[[nodiscard]] const char* ToString(ReconnectType type) noexcept;

/// What a transport reports to the chat core. Main thread.
class IChatCoreListener {
public:
    virtual ~IChatCoreListener() = default;
    virtual void OnLoginSuccess(bool autoReconnect, ReconnectType type) = 0;
    virtual void OnLoginFail(bool autoReconnect, ReconnectType type) = 0;
    virtual void onMessageReceived(const std::string& message) = 0;
    /// A frame too long to take was dropped; `head` and `tail` are its first and last few KiB.
    virtual void OnOversizedFrame(const std::string& head, const std::string& tail) {
        (void)head;
        (void)tail;
    }
};

/// The secure WebSocket to the chat proxy, however a platform provides it. Main thread.
class IChatTransport {
public:
    virtual ~IChatTransport() = default;
    virtual void Init(std::shared_ptr<IChatCoreListener> listener) = 0;
    /// Stores the login values and connects as a fresh login. The token is never logged.
    virtual void Login(const std::string& clientID, const std::string& characterId, const std::string& password,
                       const std::string& serverUrl, int32_t serverPort, int32_t loginTimeout) = 0;
    virtual void Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) = 0;
    /// One text frame; nothing for the empty text.
    virtual void SendMessage(const std::string& frame) = 0;
    [[nodiscard]] virtual bool IsOnline() = 0;
    virtual void Disconnect() = 0;
    /// Lets go of what the transport holds, when the application quits. One that holds nothing beyond its connection
    /// closes that.
    virtual void Release() { Disconnect(); }
    /// Whether the transport reports a login as soon as its socket opens, before the server's "login" frame.
    [[nodiscard]] virtual bool ReportsLoginAtOpen() const = 0;
};

} // namespace NYX::Chat
