#pragma once

#include "base/Event.h"
#include "base/Value.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/SDKEventBus.h"
#include "sdk/core/session/SessionRecords.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// What the SDK's downloadable module offers once it has started.
class ISDKManager {
public:
    virtual ~ISDKManager() = default;
    [[nodiscard]] virtual std::string HotUpdateVersion() = 0;
};

/// The state that every service of the SDK shares: the start's parameters, the current login and the event bus. The one
/// object is the manager (`SDKContext`), which adds the start and what it hands on to the services; the services know
/// it only as this. Main thread, apart from the event bus.
class SDKContext : public SDKEventBus {
public:
    using ManagerCallback =
        std::function<void(bool success, const std::string& message, const std::optional<std::string>& data)>;

    static constexpr const char* NYX_REFRESH_TOKEN_KEY = "NYX_REFRESH_TOKEN_KEY";
    static constexpr const char* NYX_LAST_PLATFORM_KEY = "NYX_LAST_PLATFORM_KEY";
    static constexpr const char* Version = "v6.7.16";
    /// Seconds of game time between two drains of the main-thread queue.
    static constexpr float UpdateFrequency = 0.1f;
    static inline bool HasRegisterUpdate = false;

    /// The manager, as the services see it.
    [[nodiscard]] static SDKContext& Instance();

    /// True once a start has succeeded.
    std::atomic<bool> isInit = false;
    /// The parameters of the last start that passed its checks; null before the first.
    std::shared_ptr<SDKAppInfo> appInfo;
    std::string ClientID;
    /// Set by the downloadable module.
    std::shared_ptr<NYX::ISDKManager> ISDKManager;

    /// The downloadable module's version while it is in use, else Version.
    [[nodiscard]] std::string GetSDKVersion() const;
    [[nodiscard]] std::string GetOriginSDKVersion() const { return Version; }
    [[nodiscard]] bool UseNewNetworkLib() const { return true; }

    /// Creates the routine host and starts the pump that drains NyxThreadMgr's queue, unless that has been done.
    void RegisterUpdate();
    /// Stops the pump and every routine, and removes their host, so that RegisterUpdate starts afresh.
    void UnregisterUpdate();

    // The current login. Assign to a record to replace it; Logout puts each back to its defaults.
    [[nodiscard]] SDKAuthResultInfo& AuthResultInfo() noexcept { return m_Session.Auth; }
    [[nodiscard]] SDKGateWayResultInfo& GateWayResultInfo() noexcept { return m_Session.GateWay; }
    [[nodiscard]] SDKCharacterInfo& CharacterInfo() noexcept { return m_Session.Character; }
    [[nodiscard]] SDKServiceStatus& ServiceStatus() noexcept { return m_Session.Services; }
    [[nodiscard]] std::string AccountToken() const { return m_Session.Auth.jwt; }
    [[nodiscard]] std::string AccountId() const { return m_Session.Auth.account_id_str; }
    [[nodiscard]] std::string CharacterIdToken() const { return m_Session.GateWay.character_id_token; }
    /// These two outlast the run; the token is stored encrypted.
    [[nodiscard]] std::string RefreshToken();
    void SetRefreshToken(std::string token);
    [[nodiscard]] std::string LastLoginPalform();
    void SetLastLoginPalform(std::string platform);
    /// Forgets the login, in memory and in storage.
    void Logout();
    /// Forgets the login and the values read from storage, in memory alone.
    void ForgetSession();
    /// Lets go of the character and its tokens, keeping the account's login: the account has changed under it.
    void ForgetCharacter();

protected:
    SDKContext() = default;
    ~SDKContext() = default;

private:
    struct Session {
        SDKAuthResultInfo Auth;
        SDKGateWayResultInfo GateWay;
        SDKCharacterInfo Character;
        SDKServiceStatus Services;
        std::string RefreshToken;
        std::string LastLoginPlatform;
    };

    Session m_Session;
};

} // namespace NYX
