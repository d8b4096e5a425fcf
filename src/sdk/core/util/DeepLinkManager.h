#pragma once

#include <string>
#include <string_view>

namespace NYX {

/// Sets GlobalUtil::sIsDebugMode from each link that opens the application; a link without the switch turns it off.
class DeepLinkManager {
public:
    /// For the application to call as it starts.
    static void Initialize();
    static void OnDeepLinkActivated(const std::string& url);
    [[nodiscard]] static bool ParseDebugModeFromUrl(std::string_view url);
};

} // namespace NYX
