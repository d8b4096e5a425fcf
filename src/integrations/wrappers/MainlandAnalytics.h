// The analytics modules that only the mainland edition registers.
#pragma once

#include "core/sdk/SDKBase.h"
#include "core/settings/ProjectSettings.h"

#include <memory>
#include <string>

namespace KVN {

class IPurchaseInfo;

class SolarEngineAnalytics final : public SDKBase {
public:
    void Init(const std::shared_ptr<ISDKContext>& context) override;
    /// Empty on iOS; throws NotSupportedException anywhere else but on Android.
    [[nodiscard]] static std::string ReadAppKey();

    void LogRegister(const std::string& id);
    void LogPurchase(const IPurchaseInfo& info);
};

} // namespace KVN

/// Registered on iOS. It has no SDK behind it in this build, and reports nothing.
class BDA final : public KVN::SDKBase, public KVN::ISDKContextChanged {
public:
    void OnContextChanged(const std::shared_ptr<KVN::ISDKContext>& context) override;
    static void SetUserId(const std::string& /*id*/) noexcept {}
};

/// Has nothing to do on Android.
class ODMPlugin {};

namespace SDK {

/// For game code; the framework does not read it.
class BaiduAppSettings final : public KVN::Settings::KVNProjectSetting<BaiduAppSettings> {
public:
    std::string appKey;
    std::string appSecret;

    static void RegisterType();
};

} // namespace SDK
