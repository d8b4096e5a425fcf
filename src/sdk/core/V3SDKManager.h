#pragma once

#include "base/Event.h"
#include "base/Immortal.h"
#include "base/Value.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/SDKEventBus.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace NYX {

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

private:
    friend class Base::Immortal<V3SDKManager>;
    V3SDKManager() = default;
};

} // namespace NYX
