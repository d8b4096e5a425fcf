#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>

namespace NYX {

/// The values that differ from one deployment to the next.
struct SDKDeployment {
    /// Signs collector reports and statistics. Never log it.
    std::string LogSecretKey;
    /// A page that shows the caller's public address in its first h2 element.
    std::string IpEchoUrl;
    /// The chat proxy to use while service discovery names none.
    std::string FallbackChatHost;
    /// The password of a device's anonymous account when the game gives none.
    std::string DefaultAnonymousPassword;
};

/// The settings record "SDKSettings".
class SDKSettings final : public KVN::Settings::KVNProjectSetting<SDKSettings>, public SDKDeployment {
public:
    /// Any thread. The main thread reads the record; others get what it read last, as it does when the SDK starts.
    /// Every value is empty while there is no record.
    static SDKDeployment Current();

    static void RegisterType();
};

} // namespace NYX
