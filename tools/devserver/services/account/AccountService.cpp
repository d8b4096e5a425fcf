#include "devserver/services/account/AccountService.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Random.h"
#include "base/text/Strings.h"

#include <chrono>
#include <mutex>

namespace DevServer {
namespace {

using Base::ValueMap;

constexpr int RefreshTokenRevoked = 6018;
constexpr int PlatformAlreadyBound = 5000;
constexpr int CodeNotMatch = 5006;

int64_t Now() {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

Response Reply(const ValueMap& body, int status = 200) {
    return Response::Json(Base::Json::Write(body), status);
}

Response Failure(int status, int code, std::string_view message) {
    return Reply({{"error_code", code}, {"error_msg", message}}, status);
}

} // namespace

struct AccountService::State {
    Gateway* TokenIssuer = nullptr;
    AccountSettings Settings;
    mutable std::mutex Mutex;
    /// Account ids by user text, for every identity an account can log in with.
    Base::StringMap<std::string> Users;
    /// Anonymous passwords by user text.
    Base::StringMap<std::string> Passwords;
    /// Account ids by live refresh token, and by account token.
    Base::StringMap<std::string> RefreshTokens;
    Base::StringMap<std::string> AccountTokens;
    std::vector<std::string> Secrets;
    int64_t LastAccountId = 7000;

    std::string NewSecret() { return Secrets.emplace_back(Base::ToHex(Base::RandomBytes(16))); }

    std::string AccountFor(const std::string& user) {
        auto [entry, added] = Users.try_emplace(user);
        if (added) {
            entry->second = std::to_string(++LastAccountId);
        }
        return entry->second;
    }

    /// The account whose token the request bears, or null.
    const std::string* Bearer(const Request& request) const {
        const auto found = AccountTokens.find(Base::Replace(request.Header("Authorization"), "Bearer ", ""));
        return found == AccountTokens.end() ? nullptr : &found->second;
    }

    std::string IssueAccountToken(const std::string& account) {
        std::string token = TokenIssuer->IssueAccountToken(account);
        Secrets.push_back(token);
        AccountTokens.emplace(token, account);
        return token;
    }

    ValueMap Session(const std::string& account, const std::string& user) {
        const std::string refresh = NewSecret();
        RefreshTokens.emplace(refresh, account);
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

    Response OnAnonymous(const Request& request) {
        if (!Settings.ClientKey.empty() && request.Field("client_key") != Settings.ClientKey) {
            return Failure(401, 401, "unknown client key");
        }
        const std::string user = request.Field("user");
        if (user.empty() || request.Field("password").empty() || request.Field("udid").empty()) {
            return Failure(400, 400, "user, password and udid are required");
        }
        const auto account = CheckAnonymous("anonymous:" + user, request.Field("password"));
        if (!account) {
            return Failure(403, CodeNotMatch, "password does not match");
        }
        return Reply({{"jwt", IssueAccountToken(*account)},
                      {"account_id_str", *account},
                      {"account_name", "anonymous:" + user},
                      {"expire_at", Now() + Settings.TokenLifeSeconds}});
    }

    Response OnAuthorize(const Request& request) {
        if (const std::string refresh = request.Field("refresh_token"); !refresh.empty()) {
            const auto found = RefreshTokens.find(refresh);
            if (found == RefreshTokens.end()) {
                // The client reads the code from a reply that arrived, so a refusal is an answer, not an HTTP error.
                return Failure(200, RefreshTokenRevoked, "refresh token is revoked");
            }
            const std::string account = found->second;
            RefreshTokens.erase(found);
            return Reply(Session(account, NameOf(account)));
        }
        const std::string user = request.Field("user");
        const std::string password = request.Field("password");
        const size_t colon = user.find(':');
        if (colon == std::string::npos || colon + 1 == user.size() || password.empty()) {
            return Failure(400, 400, "user and password are required");
        }
        std::optional<std::string> account;
        if (user.starts_with("anonymous:")) {
            account = Passwords.contains(user) ? CheckAnonymous(user, password) : std::nullopt;
        } else {
            Secrets.push_back(password);
            account = AccountFor(user);
        }
        if (!account) {
            return Failure(403, CodeNotMatch, "password does not match");
        }
        return Reply(Session(*account, user));
    }

    std::string NameOf(const std::string& account) const {
        for (const auto& [user, owner] : Users) {
            if (owner == account) {
                return user;
            }
        }
        return {};
    }

    Response OnRenew(const Request&, const std::string& account) {
        return Reply({{"jwt", IssueAccountToken(account)}, {"expire_at", Now() + Settings.TokenLifeSeconds}});
    }

    Response OnLink(const Request& request, const std::string& account) {
        const std::string user = request.Field("user");
        if (user.find(':') == std::string::npos || request.Field("password").empty()) {
            return Failure(400, 400, "user and password are required");
        }
        Secrets.push_back(request.Field("password"));
        const auto [entry, added] = Users.try_emplace(user, account);
        if (!added && entry->second != account) {
            return Failure(409, PlatformAlreadyBound, "platform is already bound");
        }
        return Reply({{"success", true}});
    }

    Response OnRevokeAll(const Request&, const std::string& account) {
        std::erase_if(RefreshTokens, [&](const auto& entry) { return entry.second == account; });
        return Reply({{"success", true}});
    }
};

AccountService::AccountService(Server& server, Gateway& gateway, AccountSettings settings)
    : m_State(std::make_shared<State>()) {
    m_State->TokenIssuer = &gateway;
    m_State->Settings = std::move(settings);
    using Open = Response (State::*)(const Request&);
    using Bearing = Response (State::*)(const Request&, const std::string& account);
    const std::pair<const char*, Open> open[] = {{"/authorize/anonymous", &State::OnAnonymous},
                                                 {"/authorize", &State::OnAuthorize}};
    for (const auto& [path, answer] : open) {
        server.Route(std::string("/auth2") + path, [shared = m_State, answer](const Request& request) {
            const std::lock_guard lock(shared->Mutex);
            return ((*shared).*answer)(request);
        });
    }
    const std::pair<const char*, Bearing> bearing[] = {{"/refresh/token", &State::OnRenew},
                                                       {"/account_link", &State::OnLink},
                                                       {"/account/refresh/token/all/revoke", &State::OnRevokeAll}};
    for (const auto& [path, answer] : bearing) {
        server.Route(std::string("/auth2") + path, [shared = m_State, answer](const Request& request) {
            const std::lock_guard lock(shared->Mutex);
            const std::string* account = shared->Bearer(request);
            return account ? ((*shared).*answer)(request, *account) : Failure(401, 401, "invalid token");
        });
    }
}

void AccountService::RevokeRefreshTokens(const std::string& accountId) {
    const std::lock_guard lock(m_State->Mutex);
    std::erase_if(m_State->RefreshTokens, [&](const auto& entry) { return entry.second == accountId; });
}

std::string AccountService::AccountOf(const std::string& user) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->Users.find(user);
    return found == m_State->Users.end() ? std::string() : found->second;
}

std::vector<std::string> AccountService::Secrets() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Secrets;
}

} // namespace DevServer
