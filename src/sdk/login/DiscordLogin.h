#pragma once

#include "platform/vendors/Discord.h"
#include "sdk/login/ChannelSupport.h"

#include <cstdint>
#include <map>

namespace NYX {

/// Discord through its social SDK: an authorisation code with PKCE, which the account service exchanges for the
/// Discord user and token. Main thread; the SDK answers on its own.
class DiscordLogin final : public Login::Proxy {
public:
    static void BootstrapInit();

    DiscordLogin() : Proxy(Login::Platform::Discord) {}

    [[nodiscard]] uint64_t ClientId() const noexcept { return _clientId; }

    void Init(Login::LoginCallBack cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    /// Discord grants no silent login: this answers an error at once, so that a silent login goes on to the full one.
    void RefreshAccessToken(Login::LoginCallBack cb, bool force) override;

private:
    void Exchange(const std::string& code, const std::string& verifier, const std::string& redirectUri,
                  Login::LoginCallBack cb);

    uint64_t _clientId = 0;
    /// The client of each authorisation under way, by its number: a client must live until it has answered, even
    /// when the player starts another login meanwhile.
    std::map<uint64_t, std::shared_ptr<Vendors::Discord::Client>> m_Clients;
    uint64_t m_LastClient = 0;
};

} // namespace NYX
