#pragma once

namespace NYX::Login {

/// Whether the device has the WeChat app, as the WeChat login's SDK tells; the account engine finds the channel in
/// the registry and asks it for this interface, so that it names no channel. Throws when the SDK cannot tell.
class WechatApp {
public:
    virtual ~WechatApp() = default;
    [[nodiscard]] virtual bool IsWechatAppInstalled() = 0;
};

} // namespace NYX::Login
