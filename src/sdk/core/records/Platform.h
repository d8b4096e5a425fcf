#pragma once

#include <optional>
#include <string_view>

namespace NYX::Login {

/// The identity providers. Their names are stored, logged and sent to servers.
enum class Platform {
    Default = 0,
    Facebook,
    Apple,
    GooglePlusV3,
    HuaweiHms,
    OpenWeixin,
    Anonymous = 7,
    Phone,
    Email,
    Line,
    Twitter,
    OneClickLogin,
    GooglePlayGames,
    Android,
    XiaoMi,
    Oppo,
    NineGame,
    AndroidGlobal,
    IOSChannel,
    VK,
    Quolba,
    OtherChannel,
    Discord,
    Unknown,
};

/// The member of that exact name, or of that number, as channels report a login type; nothing for any other text, so
/// that the caller decides what an unknown type means. Stored names and those that servers send are read by
/// CommonUtil::GetPlatformFromType instead, which ignores case and answers Unknown.
[[nodiscard]] std::optional<Platform> ParsePlatform(std::string_view text);

} // namespace NYX::Login
