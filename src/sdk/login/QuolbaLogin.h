#pragma once

#include "sdk/login/CodeWrapperLogin.h"

namespace NYX {

/// The publishing partner's own account, through the studio's Java wrapper, started with the partner's app key.
class QuolbaLogin final : public CodeWrapperLogin {
public:
    static void BootstrapInit();
    QuolbaLogin();

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

protected:
    void OnLoggedIn(const std::string& userId, const std::string& token) override;

private:
    std::string appKey;
};

} // namespace NYX
