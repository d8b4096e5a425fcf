#pragma once

#include "devserver/Server.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DevServer {

/// The tokens of one WeChat player.
struct WechatTokens {
    std::string AccessToken;
    std::string RefreshToken;
    std::string OpenId;
};

/// The WeChat OAuth service at "/wechat": it trades the authorisation codes that the WeChat app hands out, which read
/// "wxcode.<player>.<n>", each once, for the player's tokens, and renews access tokens at
/// "/sns/oauth2/refresh_token". The open id of a player is "o_" and the player's name. Refusals are WeChat's own:
/// an "errcode" and an "errmsg" in a reply of status 200. Any thread; the routes outlive this object.
class WechatOAuth {
public:
    static constexpr const char* Root = "/wechat";

    explicit WechatOAuth(Server& server);

    /// Nothing for a code that is malformed or was traded before.
    [[nodiscard]] std::optional<WechatTokens> TradeCode(const std::string& code) const;
    /// The open id whose live access token this is; empty when it is none.
    [[nodiscard]] std::string OpenIdOf(const std::string& accessToken) const;
    /// Every token handed out so far.
    [[nodiscard]] std::vector<std::string> Secrets() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
