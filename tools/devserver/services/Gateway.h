#pragma once

#include "base/Value.h"
#include "devserver/Server.h"

#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// The gateway, at "/gateway2": the entrance, the client configuration, and the characters of accounts, which it keeps
/// in memory. It accepts only tokens that it has issued. Any thread; the routes outlive this object.
///
/// At first the entrance names this server as the only CDN, has no bundle sources and admits every client version.
class Gateway {
public:
    explicit Gateway(Server& server);

    /// Sets a member of the entrance, such as "min_compatible_version"; null removes it.
    void SetEntrance(const std::string& member, Base::Value value);
    void SetCdns(const std::vector<std::string>& urls);
    /// Adds the bundle source, or replaces the one of that name.
    void SetSource(const std::string& name, const std::string& version, int updateType);
    /// Names the newest version of each source in a tree that kvn-pack has published, to be updated at the logo. The
    /// tree is read for every entrance, so what is published later counts. SetSource goes before it.
    void AnnounceContent(const std::string& cdnFolder);
    /// One of the client switches in "sdk_config".
    void SetClientSwitch(const std::string& key, Base::Value value);
    /// Answers the entrance with this error until Admit.
    void Refuse(int errorCode, const std::string& message);
    void Admit();

    /// What the account service would answer to a login of that account, with fresh tokens.
    [[nodiscard]] std::string AccountReply(const std::string& accountId);
    /// A fresh account token that the gateway accepts from now on, as the account service hands it out.
    [[nodiscard]] std::string IssueAccountToken(const std::string& accountId);
    /// A fresh character token, as a character authorisation of that account hands it out.
    [[nodiscard]] std::string IssueCharacterToken(const std::string& accountId);
    /// The account whose character token the request bears; empty for none that this gateway issued.
    [[nodiscard]] std::string CharacterAccount(const Request& request) const;
    /// Whether the token is a character token of the account that owns the character.
    [[nodiscard]] bool IsCharacterToken(const std::string& token, const std::string& characterId) const;
    /// The account whose account token it is; empty for none that this gateway issued.
    [[nodiscard]] std::string AccountOfToken(const std::string& token) const;
    /// Whose character token it is: the account that authorised the character, and the character; both empty for none
    /// that this gateway issued.
    struct CharacterHolder {
        std::string Account;
        std::string Character;
    };
    [[nodiscard]] CharacterHolder HolderOfCharacterToken(const std::string& token) const;
    /// The character whose token a request bears ("Bearer <token>" in its "Authorization" header); empty when it bears
    /// no character token.
    [[nodiscard]] std::string CharacterOf(const Request& request) const;
    /// Every token and key handed out so far.
    [[nodiscard]] std::vector<std::string> Secrets() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
