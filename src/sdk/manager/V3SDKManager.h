#pragma once

#include "base/Immortal.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/records/ResultCode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

class FallbackRequest;
struct ClientConfig;
struct EntranceResult;

/// The SDK's root object: the shared state of `SDKContext`, and the start that sets up the device, discovers the
/// services and strings them together. Main thread, apart from the event bus.
class V3SDKManager final : public SDKContext {
public:
    /// Reports that the device-identifier step has finished.
    using FoundationCallback = std::function<void(bool success)>;
    using EntranceCallBack = ManagerCallback;
    /// The record is null on failure.
    using EntranceResultCallback =
        std::function<void(bool success, const std::string& message, std::shared_ptr<EntranceResult> entrance)>;
    using ClientConfigCallBack =
        std::function<void(bool success, const std::string& message, std::shared_ptr<ClientConfig> config)>;

    [[nodiscard]] static V3SDKManager& Instance();
    [[nodiscard]] static V3SDKManager& Manager() { return Instance(); }

    /// Sets up the device, chooses a CDN and a name address, and discovers the services. `callback` hears once: of a
    /// refusal, of the discovery's outcome or of the time-out. After a failure, call it again.
    void Init(std::shared_ptr<SDKAppInfo> info, ManagerCallback callback, FoundationCallback foundationCallback = {});
    void ResetTimeoutTimer();
    /// The first to answer its probe becomes the fastest CDN, unless there is one already.
    void CdnRouteSelect(const std::vector<std::string>& cdnUrls);
    /// Fills GlobalUtil's facts about the device.
    void SdkInternalInit();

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
    friend class Base::Immortal<V3SDKManager>;
    V3SDKManager() = default;
};

} // namespace NYX
