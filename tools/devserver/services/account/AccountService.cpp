/*
 * Answers the account routes under "/auth2" and keeps accounts, tokens, codes and passwords in one
 * State in memory. A login turns a user text such as "discord:123" into an account id, creating
 * the account if needed, and issues tokens for it. Later requests carry the account token, which
 * Bearer turns back into the account id that the handler receives. The routes take State's mutex
 * before they call a handler, except for the Facebook redirect, so State's own methods expect the
 * lock to be held and do not take it. The public methods lock for themselves.
 */
#include "devserver/services/account/AccountService.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Random.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace DevServer {
namespace {

using Base::ValueMap;

constexpr int RefreshTokenRevoked = 6018;
constexpr int PlatformAlreadyBound = 5000;
constexpr int CodeNotMatch = 5006;
constexpr int CodeLimit = 5020;

/// The wall clock's seconds, which a client's stepped clock does not move.
int64_t Now() {
    return Base::DateTime::SystemUtcNow().ToUnixSeconds();
}

/// A refusal that the client reads from the body, as it does for code requests.
Response Refusal(int code, std::string_view message) {
    return Response::Object({{"success", false}, {"error_code", code}, {"message", message}});
}

/// The text under `key` of the JSON object in `text`; empty for anything else.
std::string JsonText(std::string_view text, std::string_view key) {
    const std::optional<Base::Value> parsed = Base::Json::TryParse(text);
    const Base::Value* entry = parsed ? parsed->Find(key) : nullptr;
    return entry && entry->IsText() ? entry->AsText() : std::string();
}

// Takes one digit from each random byte, so 137 gives "7". The code is built as text, which keeps
// its leading zeros.
std::string SixDigits() {
    std::string code;
    for (const uint8_t byte : Base::RandomBytes(6)) {
        code += static_cast<char>('0' + byte % 10);
    }
    return code;
}

/// A stable number for a provider's credential, so that one code always names one person.
uint64_t Fingerprint(std::string_view text) {
    // This is 64-bit FNV-1a: each byte is mixed in before the multiplication, which wraps around
    // as unsigned arithmetic does. The cast to uint8_t gives the same result whether or not char
    // is signed.
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    }
    return hash;
}

} // namespace

struct AccountService::State {
    // Not owned. The routes keep State alive and issue tokens through this pointer, so the gateway
    // has to outlive them.
    Gateway* TokenIssuer = nullptr;
    AccountSettings Settings;
    // A std::mutex may not be locked twice by one thread, so a State method must not call anything
    // that locks it again, such as the service's public methods.
    mutable std::mutex Mutex;
    /// Account ids by user text, for every identity an account can log in with.
    Base::StringMap<std::string> Users;
    /// Anonymous passwords by user text.
    Base::StringMap<std::string> Passwords;
    /// Account ids by live refresh token, and by account token.
    Base::StringMap<std::string> RefreshTokens;
    // Entries are only added, so a token can be traced to its account however long ago it was
    // issued.
    Base::StringMap<std::string> AccountTokens;
    /// Account ids by every refresh token issued, live or not, from the service's start.
    Base::StringMap<std::string> IssuedRefreshTokens;
    /// The providers by the tokens that the service handed out as theirs, standing in for them.
    Base::StringMap<std::string> ProviderTokens;
    // Passwords, codes and tokens that were received or made here, in order of arrival; repeated
    // logins add repeated entries.
    std::vector<std::string> Secrets;
    // Raised before it is used, so the first account is 7001.
    int64_t LastAccountId = 7000;
    // Kept under the same user text as Users. The first two fields are Unix seconds, and LastLogin
    // stays 0 for an identity that was linked but has not logged in.
    struct Identity {
        int64_t Created = 0;
        int64_t LastLogin = 0;
        /// When it joined its account, in the order of this server's binds.
        int64_t Joined = 0;
    };
    Base::StringMap<Identity> Identities;
    // A counter rather than a time, so that two binds within one second still have an order.
    int64_t LastJoined = 0;
    /// The last mail code by address, and how many each address asked for.
    Base::StringMap<std::string> MailCodes;
    // These only go up: neither a new code nor a successful check resets them.
    Base::StringMap<int> MailCodeCounts;
    /// The password that the last check of its code issued, by address.
    Base::StringMap<std::string> MailPasswords;
    /// The password of each phone user, issued by its first authorisation.
    Base::StringMap<std::string> PhonePasswords;
    /// The list each whitelisted account is found on, by account id.
    Base::StringMap<std::string> EmulatorWhitelist;
    // What Print wrote, without its "account: " prefix. MailedCode reads the codes back from here.
    std::vector<std::string> Lines;

    // Flushes after each line, so that whoever reads the output through a pipe sees it at once.
    void Print(std::string line) {
        std::fprintf(stdout, "account: %s\n", line.c_str());
        std::fflush(stdout);
        Lines.push_back(std::move(line));
    }

    // Gives 32 hex digits from 16 random bytes and records them among the secrets; the caller gets
    // a copy of the stored text.
    std::string NewSecret() { return Secrets.emplace_back(Base::ToHex(Base::RandomBytes(16))); }

    // Finds the user's account or creates one with the next id. Each call also counts as a login,
    // so a plain lookup should read Users instead.
    std::string AccountFor(const std::string& user) {
        auto [entry, added] = Users.try_emplace(user);
        if (added) {
            entry->second = std::to_string(++LastAccountId);
            Identities[user].Created = Now();
            Identities[user].Joined = ++LastJoined;
        }
        Identities[user].LastLogin = Now();
        return entry->second;
    }

    /// The account whose token the request bears, or null.
    const std::string* Bearer(const Request& request) const {
        // Without the "Bearer " prefix there is nothing to replace, so a header that holds the
        // bare token is found too.
        const auto found = AccountTokens.find(Base::Replace(request.Header("Authorization"), "Bearer ", ""));
        return found == AccountTokens.end() ? nullptr : &found->second;
    }

    // Account tokens have to be issued through here: the gateway makes them, but Bearer knows only
    // those filed in AccountTokens, and the routes answer 401 to others.
    std::string IssueAccountToken(const std::string& account) {
        std::string token = TokenIssuer->IssueAccountToken(account);
        Secrets.push_back(token);
        AccountTokens.emplace(token, account);
        return token;
    }

    // The refresh token goes into two maps. Use or revocation removes it from RefreshTokens only,
    // and AccountOfSpentRefreshToken tells a spent token by that difference. The account id has to
    // be decimal text, since std::stoll throws on anything else.
    ValueMap Session(const std::string& account, const std::string& user) {
        const std::string refresh = NewSecret();
        RefreshTokens.emplace(refresh, account);
        IssuedRefreshTokens.emplace(refresh, account);
        return {{"jwt", IssueAccountToken(account)},
                {"refresh_token", refresh},
                {"account_id", std::stoll(account)},
                {"account_id_str", account},
                {"account_name", user},
                {"allowed_scopes", Base::ValueList{"auth", "pay", "message"}},
                {"expire_at", Now() + Settings.TokenLifeSeconds},
                {"server_time_now_unix", Now()}};
    }

    /// The user's account once its password is checked; anonymous passwords are set by the first login.
    std::optional<std::string> CheckAnonymous(const std::string& user, const std::string& password) {
        auto [entry, added] = Passwords.try_emplace(user, password);
        if (!added && entry->second != password) {
            return std::nullopt;
        }
        Secrets.push_back(password);
        return AccountFor(user);
    }

    // Gives an account token but no refresh token, unlike the logins that go through Session. An
    // empty ClientKey in the settings turns the key check off.
    Response OnAnonymous(const Request& request) {
        if (!Settings.ClientKey.empty() && request.Field("client_key") != Settings.ClientKey) {
            return Response::Error(401, 401, "unknown client key");
        }
        const std::string user = request.Field("user");
        // The udid only has to be present; it is neither stored nor compared.
        if (user.empty() || request.Field("password").empty() || request.Field("udid").empty()) {
            return Response::Error(400, 400, "user, password and udid are required");
        }
        // The prefix is part of the key in Passwords and Users, so OnAuthorize finds the same user
        // when it is given the full "anonymous:" text.
        const auto account = CheckAnonymous("anonymous:" + user, request.Field("password"));
        if (!account) {
            return Response::Error(403, CodeNotMatch, "password does not match");
        }
        return Response::Object({{"jwt", IssueAccountToken(*account)},
                                 {"account_id", std::stoll(*account)},
                                 {"account_id_str", *account},
                                 {"account_name", "anonymous:" + user},
                                 {"expire_at", Now() + Settings.TokenLifeSeconds}});
    }

    /// Stands in for the provider where the client hands over a credential to be resolved here
    /// ("discord:AUTH_BY_CODE"): the identity it names, with what the provider would have answered in `ext`. Nothing
    /// when it is unusable.
    std::optional<std::string> Resolve(const std::string& platform, const std::string& kind,
                                       const std::string& password, ValueMap& ext) {
        // The remainder lies below 800000000000000000, so the sum runs from 100000000000000000 to
        // 899999999999999999 and always has 18 digits.
        const std::string number =
            std::to_string(100000000000000000ULL + Fingerprint(password) % 800000000000000000ULL);
        if (platform == "discord" && kind == "AUTH_BY_CODE") {
            const Base::Value grant = Base::Json::TryParse(password).value_or(Base::Value());
            // The credential has to be a JSON object with all three fields as non-empty text. Text
            // that does not parse becomes a default Value and is refused by the same test.
            for (const char* field : {"code", "code_verifier", "redirect_uri"}) {
                if (!grant.IsMap() || !grant[field].IsText() || grant[field].AsText().empty()) {
                    return std::nullopt;
                }
            }
            const std::string access = NewSecret();
            const std::string refresh = NewSecret();
            // Filed under the platform's name so that ProviderOfToken can later say whose these
            // tokens are.
            ProviderTokens.emplace(access, platform);
            ProviderTokens.emplace(refresh, platform);
            ext = {{"token_info", ValueMap{{"access_token", access},
                                           {"refresh_token", refresh},
                                           {"token_type", "Bearer"},
                                           {"expires_in", 604800},
                                           {"scope", "email identify"}}},
                   {"user", ValueMap{{"id", number}, {"username", "player" + number.substr(0, 4)}}}};
            return "discord:" + number;
        }
        // Leaves `ext` empty, so the login's reply has no "ext_info". The same token on the same
        // platform leads to the same identity each time.
        if (kind == "AUTH_BY_ACCESS_TOKEN") {
            return platform + ":" + number;
        }
        return std::nullopt;
    }

    // A refresh token takes precedence over user and password. Otherwise the text before the colon
    // decides: mail, phone and WeChat have handlers of their own, and the rest continue here,
    // through Resolve when the text after the colon names a kind of credential.
    Response OnAuthorize(const Request& request) {
        if (const std::string refresh = request.Field("refresh_token"); !refresh.empty()) {
            const auto found = RefreshTokens.find(refresh);
            if (found == RefreshTokens.end()) {
                // The client reads the code from a reply that arrived, so a refusal is an answer, not an HTTP error.
                return Response::Error(200, RefreshTokenRevoked, "refresh token is revoked");
            }
            // The account is copied first because erasing ends the life of the entry. A refresh
            // token thus works once, and Session issues its successor.
            const std::string account = found->second;
            RefreshTokens.erase(found);
            return Response::Object(Session(account, NameOf(account)));
        }
        const std::string user = request.Field("user");
        const std::string password = request.Field("password");
        const size_t colon = user.find(':');
        // Refuses "discord", which has no colon, and "discord:", where the colon is at 7, the size
        // is 8 and nothing follows.
        if (colon == std::string::npos || colon + 1 == user.size() || password.empty()) {
            return Response::Error(400, 400, "user and password are required");
        }
        std::optional<std::string> account;
        if (user.starts_with("email:") || user.starts_with("phone:")) {
            return OnOwnIdentity(user, password);
        }
        if (user.starts_with("openweixin:")) {
            return OnWechat(user, password);
        }
        std::string identity = user;
        ValueMap ext;
        if (const std::string kind = user.substr(colon + 1); kind == "AUTH_BY_CODE" || kind == "AUTH_BY_ACCESS_TOKEN") {
            Secrets.push_back(password);
            const auto resolved = Resolve(user.substr(0, colon), kind, password, ext);
            if (!resolved) {
                return Response::Error(400, 400, "the provider refused the credential");
            }
            // From here on the resolved identity replaces what the client sent:
            // "discord:AUTH_BY_CODE" becomes "discord:" and the 18-digit number.
            identity = *resolved;
        }
        if (identity.starts_with("anonymous:")) {
            // CheckAnonymous would set a password for an unknown name, so the name is looked up
            // first: only users who have already logged in through OnAnonymous get in this way.
            account = Passwords.contains(identity) ? CheckAnonymous(identity, password) : std::nullopt;
        } else {
            Secrets.push_back(password);
            account = AccountFor(identity);
        }
        if (!account) {
            return Response::Error(403, CodeNotMatch, "password does not match");
        }
        ValueMap session = Session(*account, identity);
        // The value is JSON text, not a nested object, and the key is left out when Resolve had
        // nothing to add.
        if (!ext.empty()) {
            session.Set("ext_info", Base::Json::Write(ext));
        }
        return Response::Object(session);
    }

    /// The client reads a refused credential from the reply's code, so that refusal comes with status 200.
    Response OnOwnIdentity(const std::string& user, const std::string& password) {
        const std::string id = user.substr(user.find(':') + 1);
        // The password field is itself JSON, such as {"password":"..."}. Any other content reads
        // as empty text, which the checks below refuse as a password.
        const std::string given = JsonText(password, "password");
        if (user.starts_with("email:")) {
            // Mail passwords are kept by the bare address, without "email:", because the check of
            // a code stores them that way. Phone passwords are kept by the full user text.
            const auto issued = MailPasswords.find(id);
            if (issued == MailPasswords.end() || given.empty() || given != issued->second) {
                return Response::Error(200, CodeNotMatch, "the mailbox password does not match");
            }
            // AccountFor runs only after the password has matched, so a refused login creates no
            // account.
            return Response::Object(Session(AccountFor(user), user));
        }
        // A verification token comes from the check of a code or an operator token, which this server trusts.
        const bool verified = !JsonText(password, "verification_token").empty();
        const auto issued = PhonePasswords.find(user);
        if (!verified && (issued == PhonePasswords.end() || given.empty() || given != issued->second)) {
            return Response::Error(200, CodeNotMatch, "the phone password does not match");
        }
        ValueMap session = Session(AccountFor(user), user);
        // The first authorisation makes the password and later ones return the same, so a password
        // that the client has saved keeps working.
        const std::string phonePassword = issued != PhonePasswords.end() ? issued->second : NewSecret();
        PhonePasswords[user] = phonePassword;
        session.Set("phone_password", phonePassword);
        return Response::Object(session);
    }

    /// WeChat's codes and tokens are checked only at the WeChat service, whose refresh must know what they gave.
    Response OnWechat(const std::string& user, const std::string& password) {
        if (!Settings.Wechat) {
            return Response::Error(200, CodeNotMatch, "no WeChat service is set");
        }
        Secrets.push_back(password);
        if (user == "openweixin:AUTH_BY_CODE") {
            // A code does not say who the player is, so the account is filed under the OpenId that
            // the trade returns, not under "AUTH_BY_CODE".
            const std::optional<WechatTokens> tokens = Settings.Wechat->TradeCode(password);
            if (!tokens) {
                return Response::Error(200, CodeNotMatch, "the WeChat code is invalid");
            }
            const std::string player = "openweixin:" + tokens->OpenId;
            ValueMap session = Session(AccountFor(player), player);
            session.Set("ext_info", Base::Json::Write(ValueMap{{"access_token", tokens->AccessToken},
                                                               {"refresh_token", tokens->RefreshToken},
                                                               {"openid", tokens->OpenId}}));
            return Response::Object(session);
        }
        // Here the text after the colon is the OpenId that the client claims, and the token has to
        // belong to that same OpenId.
        if (Settings.Wechat->OpenIdOf(password) != user.substr(user.find(':') + 1)) {
            return Response::Error(200, CodeNotMatch, "the WeChat token does not match");
        }
        return Response::Object(Session(AccountFor(user), user));
    }

    // Users maps only from user to account, so this walks through all of it. An account with
    // several identities gets whichever comes first in the map, and one without any gets an empty
    // name.
    std::string NameOf(const std::string& account) const {
        for (const auto& [user, owner] : Users) {
            if (owner == account) {
                return user;
            }
        }
        return {};
    }

    // Only the account token is new: the refresh tokens are neither read nor changed.
    Response OnRenew(const Request&, const std::string& account) {
        return Response::Object(
            {{"jwt", IssueAccountToken(account)}, {"expire_at", Now() + Settings.TokenLifeSeconds}});
    }

    // A user text that is new joins the bearer's account, one that is already there succeeds
    // without a change, and one on another account moves over if it is the only identity there.
    // LastLogin is left alone, since a bind is not a login.
    Response OnLink(const Request& request, const std::string& account) {
        const std::string user = request.Field("user");
        if (user.find(':') == std::string::npos || request.Field("password").empty()) {
            return Response::Error(400, 400, "user and password are required");
        }
        Secrets.push_back(request.Field("password"));
        const auto [entry, added] = Users.try_emplace(user, account);
        if (added) {
            Identities[user].Created = Now();
            Identities[user].Joined = ++LastJoined;
        } else if (entry->second != account) {
            // An identity may move only off an account that nothing else reaches, as one made by the bind's own
            // authorisation; the client has checked that it holds no characters.
            const std::string& other = entry->second;
            // The count includes the identity that is to move: 1 means that it stands alone, and 2
            // or more refuse the move. `other` refers to the entry's own value, so the count has
            // to come before the assignment below.
            if (std::ranges::count_if(Users, [&](const auto& each) { return each.second == other; }) > 1) {
                return Response::Error(409, PlatformAlreadyBound, "platform is already bound");
            }
            entry->second = account;
            // A moved identity keeps its creation time but gets a new number, so OnFind lists it
            // after those that were already on the account.
            Identities[user].Joined = ++LastJoined;
        }
        return Response::Object({{"success", true}});
    }

    Response OnMailCode(const Request& request, const std::string&) {
        const std::string mail = request.Field("email");
        if (mail.find('@') == std::string::npos) {
            return Refusal(400, "email is missing");
        }
        // Counts before it compares: with a limit of 3, the third request still gets a code and
        // the fourth is refused. A refused request leaves the last code valid.
        if (++MailCodeCounts[mail] > Settings.CodesPerMail) {
            return Refusal(CodeLimit, "too many codes for this address");
        }
        const std::string code = SixDigits();
        // Replaces an earlier code for the address, so only the newest one is accepted.
        MailCodes[mail] = code;
        Secrets.push_back(code);
        // MailedCode depends on this wording: the code comes right after "Mail code ", and the
        // address stands between " to " and a space.
        Print(Base::Format("Mail code {0} to {1} for {2} in {3}", code, mail, request.Field("game_name"),
                           request.Field("language")));
        return Response::Object({{"success", true}});
    }

    Response OnVerifyMailCode(const Request& request) {
        const auto found = MailCodes.find(request.Field("email"));
        if (found == MailCodes.end() || found->second != request.Field("verification_code")) {
            return Refusal(CodeNotMatch, "the code does not match");
        }
        // Copied because erasing the entry destroys its key. The code works once, while a wrong
        // one leaves the entry in place for another try.
        const std::string mail = found->first;
        MailCodes.erase(found);
        // The new password replaces the address's earlier one, and OnOwnIdentity checks mail
        // logins against it.
        return Response::Object({{"success", true}, {"email_password", MailPasswords[mail] = NewSecret()}});
    }

    // Lists the identities that lead to the bearer's own account; asking for another account is
    // refused even with a valid token.
    Response OnFind(const Request& request, const std::string& account) {
        if (request.Field("account_id") != account) {
            return Response::Error(403, 403, "not the token's account");
        }
        std::vector<std::pair<std::string, Identity>> bound;
        for (const auto& [user, owner] : Users) {
            if (owner == account) {
                // Users and Identities gain and lose their entries together, so this finds an
                // existing record and does not add a blank one.
                bound.emplace_back(user, Identities[user]);
            }
        }
        // The order of the map says nothing about the binds, so the list is sorted by Joined, with
        // the earliest first.
        std::ranges::sort(bound, [](const auto& a, const auto& b) { return a.second.Joined < b.second.Joined; });
        Base::ValueList accounts;
        for (const auto& [user, seen] : bound) {
            // Splits at the first colon, so "discord:123" gives the type "discord" and the name
            // "123". Each way into Users ensures that there is a colon.
            const size_t colon = user.find(':');
            accounts.emplace_back(ValueMap{{"user_type", user.substr(0, colon)},
                                           {"user_name", user.substr(colon + 1)},
                                           {"last_login", std::to_string(seen.LastLogin)},
                                           {"create_time", std::to_string(seen.Created)}});
        }
        return Response::Object({{"accounts", std::move(accounts)},
                                 {"ext_info", ValueMap{{"idcard", ""},
                                                       {"idname", ""},
                                                       {"language", ""},
                                                       {"others", ""},
                                                       {"phone_num", ""},
                                                       {"region", ""}}}});
    }

    Response OnEmulatorCheck(const Request&, const std::string& account) {
        const auto found = EmulatorWhitelist.find(account);
        return found == EmulatorWhitelist.end() ? Response::Object({{"hit", false}, {"hit_type", ""}})
                                                : Response::Object({{"hit", true}, {"hit_type", found->second}});
    }

    Response OnRevokeAll(const Request&, const std::string& account) {
        // The tokens stay in IssuedRefreshTokens, so from now on they are reported as spent rather
        // than as unknown.
        std::erase_if(RefreshTokens, [&](const auto& entry) { return entry.second == account; });
        return Response::Object({{"success", true}});
    }
};

// Settings and gateway are stored before the first route is added, as a handler may use them from
// then on. The handlers are in two tables because their signatures differ: the open ones need no
// account token, the bearing ones also receive the account id.
AccountService::AccountService(Server& server, Gateway& gateway, AccountSettings settings)
    : m_State(std::make_shared<State>()) {
    m_State->TokenIssuer = &gateway;
    m_State->Settings = std::move(settings);
    using Open = Response (State::*)(const Request&);
    using Bearing = Response (State::*)(const Request&, const std::string& account);
    const std::pair<const char*, Open> open[] = {{"/authorize/anonymous", &State::OnAnonymous},
                                                 {"/authorize", &State::OnAuthorize},
                                                 {"/email/verify/verification/code", &State::OnVerifyMailCode}};
    for (const auto& [path, answer] : open) {
        // Each route holds its own share of State, which therefore lives on when the service
        // object is gone. The lock covers the whole handler.
        server.Route(std::string("/auth2") + path, [shared = m_State, answer](const Request& request) {
            const std::lock_guard lock(shared->Mutex);
            return ((*shared).*answer)(request);
        });
    }
    // Takes no lock because it reads only Settings, which does not change once the routes exist.
    server.Route("/auth2/facebook/js/redirect", [shared = m_State](const Request& request) {
        const std::string scheme = shared->Settings.UrlScheme;
        if (scheme.empty()) {
            return Response::Error(400, 400, "no application to return to");
        }
        const size_t query = request.Target.find('?');
        Response response = Response::Text("", 302);
        response.Headers.emplace_back("Location", scheme + "://oauth/redirect" +
                                                      (query == std::string::npos ? "" : request.Target.substr(query)));
        return response;
    });
    const std::pair<const char*, Bearing> bearing[] = {{"/refresh/token", &State::OnRenew},
                                                       {"/account_link", &State::OnLink},
                                                       {"/account/refresh/token/all/revoke", &State::OnRevokeAll},
                                                       {"/email/verification/code", &State::OnMailCode},
                                                       {"/account/find", &State::OnFind},
                                                       {"/emulator/whitelist/check", &State::OnEmulatorCheck}};
    for (const auto& [path, answer] : bearing) {
        server.Route(std::string("/auth2") + path, [shared = m_State, answer](const Request& request) {
            const std::lock_guard lock(shared->Mutex);
            const std::string* account = shared->Bearer(request);
            // The handler gets a reference to text inside AccountTokens, and OnRenew adds to that
            // map while using it. The map must therefore keep its elements in place when others
            // are inserted.
            return account ? ((*shared).*answer)(request, *account) : Response::Error(401, 401, "invalid token");
        });
    }
}

// Does what OnRevokeAll does for a bearer, but for any account id and without a request.
void AccountService::RevokeRefreshTokens(const std::string& accountId) {
    const std::lock_guard lock(m_State->Mutex);
    std::erase_if(m_State->RefreshTokens, [&](const auto& entry) { return entry.second == accountId; });
}

// Both maps have to lose the entry together. The account's tokens remain, and if the user logs in
// again, AccountFor gives it a new account id.
void AccountService::Unlink(const std::string& user) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Users.erase(user);
    m_State->Identities.erase(user);
}

std::string AccountService::AccountOf(const std::string& user) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->Users.find(user);
    return found == m_State->Users.end() ? std::string() : found->second;
}

std::string AccountService::AccountOfRefreshToken(const std::string& token) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->RefreshTokens.find(token);
    return found == m_State->RefreshTokens.end() ? std::string() : found->second;
}

// Spent means issued but no longer live, so a live token and one that was never issued both give
// empty text.
std::string AccountService::AccountOfSpentRefreshToken(const std::string& token) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto issued = m_State->IssuedRefreshTokens.find(token);
    return issued == m_State->IssuedRefreshTokens.end() || m_State->RefreshTokens.contains(token) ? std::string()
                                                                                                  : issued->second;
}

std::string AccountService::ProviderOfToken(const std::string& token) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->ProviderTokens.find(token);
    return found == m_State->ProviderTokens.end() ? std::string() : found->second;
}

std::vector<std::string> AccountService::Secrets() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Secrets;
}

std::vector<std::string> AccountService::Log() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Lines;
}

std::string AccountService::MailedCode(const std::string& mail) const {
    constexpr std::string_view Head = "Mail code ";
    std::string code;
    // Log takes the lock itself, so this method must not hold it. The loop runs to the end, so the
    // newest code for the address wins.
    for (const std::string& line : Log()) {
        if (line.starts_with(Head) && line.find(" to " + mail + " ") != std::string::npos) {
            // In "Mail code 123456 to ..." the head is 10 characters long and the next space is at
            // 16, so the 6 characters between them are taken.
            code = line.substr(Head.size(), line.find(' ', Head.size()) - Head.size());
        }
    }
    return code;
}

// A second call for the same account replaces its list name, which OnEmulatorCheck returns as
// "hit_type".
void AccountService::AllowEmulator(const std::string& accountId, std::string hitType) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->EmulatorWhitelist[accountId] = std::move(hitType);
}

} // namespace DevServer
