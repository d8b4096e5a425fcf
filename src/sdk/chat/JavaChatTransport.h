#pragma once

#include "sdk/chat/IChatTransport.h"

#include <memory>
#include <optional>
#include <string>

namespace NYX::Chat {

/// The chat transport of Android: the studio's Java chat library, reached through the Java bridge. It opens the
/// connection and hands every frame to a listener; the login's outcome is the server's "login" frame alone. Without
/// the library every operation does nothing and it is never online.
class JavaChatTransport final : public IChatTransport {
public:
    static constexpr const char* ChatManagerClass = "com.nyx.sdk.chat.ChatManager";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.chat.IChatWebSocketListener";

    /// Whether the device has the library.
    [[nodiscard]] static bool IsAvailable();

    void Init(std::shared_ptr<IChatCoreListener> listener) override;
    void Login(const std::string& clientID, const std::string& characterId, const std::string& password,
               const std::string& serverUrl, int32_t serverPort, int32_t loginTimeout) override;
    void Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) override;
    void SendMessage(const std::string& frame) override;
    [[nodiscard]] bool IsOnline() override;
    void Disconnect() override;
    /// Tells the library to let go of what it holds.
    void Release() override;
    [[nodiscard]] bool ReportsLoginAtOpen() const override { return false; }

private:
    struct Values {
        std::string ClientId;
        std::string CharacterId;
        std::string Password;
        std::string ServerUrl;
        int32_t ServerPort = 0;
        int32_t LoginTimeout = 0;
    };

    std::shared_ptr<IChatCoreListener> m_Listener;
    std::optional<Values> m_Values;
};

} // namespace NYX::Chat
