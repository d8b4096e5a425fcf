#pragma once

#include "base/Event.h"
#include "base/Immortal.h"
#include "base/Value.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/SDKEventBus.h"
#include "sdk/core/records/ResultCode.h"
#include "sdk/core/session/SessionRecords.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

class FallbackRequest;
struct ClientConfig;
struct EntranceResult;

/// What the SDK's downloadable module offers once it has started.
class ISDKManager {
public:
    virtual ~ISDKManager() = default;
    [[nodiscard]] virtual std::string HotUpdateVersion() = 0;
};

/// The SDK's root object. Main thread, apart from the event bus.
class V3SDKManager : public SDKEventBus {
public:
    using ManagerCallback =
        std::function<void(bool success, const std::string& message, const std::optional<std::string>& data)>;
    /// Reports that the device-identifier step has finished.
    using FoundationCallback = std::function<void(bool success)>;
    using EntranceCallBack = ManagerCallback;
    /// The record is null on failure.
    using EntranceResultCallback =
        std::function<void(bool success, const std::string& message, std::shared_ptr<EntranceResult> entrance)>;
    using ClientConfigCallBack =
        std::function<void(bool success, const std::string& message, std::shared_ptr<ClientConfig> config)>;

    static constexpr const char* NYX_REFRESH_TOKEN_KEY = "NYX_REFRESH_TOKEN_KEY";
    static constexpr const char* NYX_LAST_PLATFORM_KEY = "NYX_LAST_PLATFORM_KEY";
    static constexpr const char* Version = "v6.7.16";
    /// Seconds of game time between two drains of the main-thread queue.
    static constexpr float UpdateFrequency = 0.1f;
    static inline bool HasRegisterUpdate = false;

    [[nodiscard]] static V3SDKManager& Instance();
    [[nodiscard]] static V3SDKManager& Manager() { return Instance(); }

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

    /// Sets up the device, chooses a CDN and a name address, and discovers the services. `callback` hears once: of a
    /// refusal, of the discovery's outcome or of the time-out. After a failure, call it again.
    void Init(std::shared_ptr<SDKAppInfo> info, ManagerCallback callback, FoundationCallback foundationCallback = {});
    void ResetTimeoutTimer();
    /// The first to answer its probe becomes the fastest CDN, unless there is one already.
    void CdnRouteSelect(const std::vector<std::string>& cdnUrls);
    /// Fills GlobalUtil's facts about the device.
    void SdkInternalInit();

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

    void GetEntrance(EntranceCallBack entranceCallBack, const std::string& udid);
    void GetPackagedEntrance(EntranceResultCallback callback, const std::string& udid);
    void GetClientConfig(const std::string& udid, ClientConfigCallBack callBack);

    // The distribution channel's SDK.
    void ExitGame(ManagerCallback callback);
    [[nodiscard]] bool HasChannelExitDialog();
    /// Hears when the player must leave: minor protection, a forced update, or a refused privacy policy.
    void SetCommonCallback(const Login::ExitCallBack& callBack);
    void SetOnLogoutRequestedCallback(std::function<void()> callBack);

    void SetGooglePlayServiceCheck(bool enable);
    void SetInternalLogEnable(bool enable);
    void CancelRequest(const std::shared_ptr<FallbackRequest>& request);

private:
    struct Session {
        SDKAuthResultInfo Auth;
        SDKGateWayResultInfo GateWay;
        SDKCharacterInfo Character;
        SDKServiceStatus Services;
        std::string RefreshToken;
        std::string LastLoginPlatform;
    };

    friend class Base::Immortal<V3SDKManager>;
    V3SDKManager() = default;

    Session m_Session;
};

} // namespace NYX
