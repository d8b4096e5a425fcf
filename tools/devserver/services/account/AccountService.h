#pragma once

#include "devserver/Server.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/wechat/WechatOAuth.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DevServer {

struct AccountSettings {
    /// The client key that anonymous logins must present; empty accepts any.
    std::string ClientKey;
    int64_t TokenLifeSeconds = 3600;
    /// Mail codes one address may ask for before it must wait.
    int CodesPerMail = 5;
    /// Where WeChat authorisation codes are traded and WeChat access tokens checked; without it every WeChat login is
    /// refused.
    std::shared_ptr<const WechatOAuth> Wechat;
    /// The application's URL scheme, to which the sign-in return page "/facebook/js/redirect" sends the browser on
    /// with the provider's answer; without it the page refuses.
    std::string UrlScheme;
};

/// The account service, at "/auth2": anonymous and channel authorisation, refresh tokens that rotate on each use, the
/// renewal of account tokens, links of further identities, the revocation of every refresh token of an account, mail
/// codes and their check, the lookup of the identities bound to an account, and the emulator whitelist. Account tokens
/// are issued through the gateway, which accepts them from then on. A code that a person would receive is printed to
/// the server's log. Browser sign-ins come back through its return page, which hands the provider's answer to the
/// application's URL scheme as a page of the service would. Any thread; the routes outlive this object.
///
/// A channel identity ("facebook:123") is taken on trust with any password: this server stands in for the providers.
/// Its own identities are not: a mailbox ("email:a@b.c") needs the password that the check of its mail code issued,
/// and a phone ("phone:<hash>") either the verification token of a checked code or the phone password that its first
/// authorisation issued, which every phone authorisation returns as "phone_password". Either is sent as the JSON text
/// {"password": …} or {"verification_token": …}. A WeChat code ("openweixin:AUTH_BY_CODE") is traded at the WeChat
/// service for the player's WeChat tokens, which the reply carries in "ext_info", and a WeChat identity needs an
/// access token that the service issued, so that the WeChat logins of every channel renew at one place.
/// It also resolves what a client hands over to be resolved at the provider: a Discord code ("discord:AUTH_BY_CODE"),
/// whose reply carries the provider's tokens and user in "ext_info", and an access token
/// ("twitter:AUTH_BY_ACCESS_TOKEN"). One credential always names the same person.
class AccountService {
public:
    AccountService(Server& server, Gateway& gateway, AccountSettings settings = {});

    /// The account's refresh tokens answer 6018 from now on, as after a password change.
    void RevokeRefreshTokens(const std::string& accountId);
    /// Takes the identity ("anonymous:name@game") off its account, as the player's unbind on another device or the
    /// account's page does: it logs in to an account of its own from then on.
    void Unlink(const std::string& user);
    /// The account that the user text ("anonymous:device@game") logs in to; empty when there is none.
    [[nodiscard]] std::string AccountOf(const std::string& user) const;
    /// The account whose refresh token it is while the token is live, neither used nor revoked; empty otherwise.
    [[nodiscard]] std::string AccountOfRefreshToken(const std::string& token) const;
    /// The account whose refresh token it was once, since used or revoked; empty for one that is live or that the
    /// service never issued.
    [[nodiscard]] std::string AccountOfSpentRefreshToken(const std::string& token) const;
    /// The provider whose token it is, of those the service handed out standing in for one (a Discord login's);
    /// empty for any other.
    [[nodiscard]] std::string ProviderOfToken(const std::string& token) const;
    /// Every token, password and code handed out or accepted so far.
    [[nodiscard]] std::vector<std::string> Secrets() const;
    /// The server's log lines, oldest first.
    [[nodiscard]] std::vector<std::string> Log() const;
    /// The last code that the log says was mailed to the address, as the person there would read it; empty for none.
    [[nodiscard]] std::string MailedCode(const std::string& mail) const;
    /// Lets the account play on an emulator; `hitType` names the list it is found on.
    void AllowEmulator(const std::string& accountId, std::string hitType = "account");

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
