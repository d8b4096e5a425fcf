#pragma once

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

} // namespace NYX::Login
