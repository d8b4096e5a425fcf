#pragma once

#include "devserver/Server.h"

#include <memory>
#include <string>

namespace DevServer {

/// An OAuth 2.0 authorisation server for the code flow, at "/oauth/<provider>" for any provider name: "/authorize"
/// signs the player in at once and redirects to the client's address with a one-time code and the client's `state`,
/// "/token" trades the code for tokens once the client id, secret and address match, and "/userinfo" answers the
/// bearer of an access token with a profile in the provider's shape ("facebook" or OpenID Connect). Codes live for a
/// minute. Any thread; the routes outlive this object.
class OAuthServer {
public:
    struct Client {
        std::string Id;
        std::string Secret;
    };
    struct Player {
        std::string Id = "10777";
        std::string FirstName = "Ann";
        std::string LastName = "Lee";
        std::string Email = "ann@example.com";
    };

    explicit OAuthServer(Server& server);

    void AddClient(const std::string& provider, Client client);
    /// Who signs in from now on.
    void SetPlayer(Player player);
    /// The provider whose access token this server issued it as; empty for one it never issued.
    [[nodiscard]] std::string ProviderOfToken(const std::string& token) const;
    /// The authorisation page answers an error to the client instead of a code.
    void Deny(std::string error);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
