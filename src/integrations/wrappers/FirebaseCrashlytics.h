#pragma once

#include "core/sdk/SDKBase.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace KVN {

class ISDKInfoProvider;

/// Crash reports. Lines, exceptions and keys given before Firebase is up are dropped with an error. Main thread only.
class FirebaseCrashlytics final : public SDKBase,
                                  public ISDKContextChanged,
                                  public std::enable_shared_from_this<FirebaseCrashlytics> {
public:
    void Init(const std::shared_ptr<ISDKContext>& context) override;
    void OnContextChanged(const std::shared_ptr<ISDKContext>& context) override;
    [[nodiscard]] bool Initialized() const noexcept { return m_Initialized; }

    void Log(const std::string& message);
    /// Records it as non-fatal.
    void LogException(const std::exception& e);
    /// Throws for an empty key or an absent value.
    void SetCustomKey(const std::string& key, const std::optional<std::string>& value);

    /// Tags later reports with the device, the render quality, the player and the server, even before Firebase is up.
    void SetCrashlytics();
    void OnFirebaseInitialized();

private:
    [[nodiscard]] bool CheckInitialized() const;

    bool m_Initialized = false;
    std::shared_ptr<ISDKInfoProvider> m_Provider;
};

} // namespace KVN
