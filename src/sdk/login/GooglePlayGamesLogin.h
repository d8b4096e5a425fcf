#pragma once

#include "sdk/core/login/GooglePlayGamesLoginArgs.h"
#include "sdk/device/gamesservices/AndroidGooglePlayGames.h"
#include "sdk/login/ChannelSupport.h"

namespace NYX {

/// Play Games sign-in: a one-time server auth code, which the account service exchanges itself, and the player id.
/// The token is {"server_auth_code": code}. Main thread.
class GooglePlayGamesLogin final : public Login::Proxy {
public:
    static void BootstrapInit();

    GooglePlayGamesLogin() : Proxy(Login::Platform::GooglePlayGames) {}

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    /// Answers OK; Play Games keeps the player signed in.
    void Logout(Login::LoginCallBack cb) override;
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

private:
    /// Null where the wrapper is missing.
    std::optional<AndroidGooglePlayGames> Wrapper();

    std::optional<AndroidGooglePlayGames> _androidGooglePlayGames;
};

} // namespace NYX
