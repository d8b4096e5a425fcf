#pragma once

namespace NYX::Utils {

/// What a player has allowed advertisers, as a set of flags.
enum class ADPermissionType { None = 0, ADStorage = 1, AnalyticsStorage = 2, ADUserData = 4, ADPersonalization = 8 };

[[nodiscard]] constexpr ADPermissionType operator|(ADPermissionType a, ADPermissionType b) noexcept {
    return static_cast<ADPermissionType>(static_cast<int>(a) | static_cast<int>(b));
}

[[nodiscard]] constexpr ADPermissionType operator&(ADPermissionType a, ADPermissionType b) noexcept {
    return static_cast<ADPermissionType>(static_cast<int>(a) & static_cast<int>(b));
}

} // namespace NYX::Utils
