#include "devserver/services/oauth/OAuthServer.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/crypto/Random.h"

#include <chrono>
#include <map>
#include <mutex>

namespace DevServer {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto CodeLife = std::chrono::minutes(1);
constexpr int TokenLifeSeconds = 3600;

std::string NewSecret(std::string_view prefix) {
    return std::string(prefix) + Base::ToHex(Base::RandomBytes(16));
}

/// The provider between "/oauth/" and the next "/".
std::string ProviderOf(const std::string& path) {
    constexpr std::string_view Marker = "/oauth/";
    const size_t start = path.find(Marker) + Marker.size();
    return path.substr(start, path.find('/', start) - start);
}

Response Error(int status, const std::string& error) {
    return Response::Json(Base::Json::Write(Base::ValueMap{{"error", error}}), status);
}

Response RedirectTo(const std::string& address, const Base::QueryPairs& query) {
    Response response = Response::Text("", 302);
    response.Headers.emplace_back("Location", address + (address.find('?') == std::string::npos ? "?" : "&") +
                                                  Base::Url::BuildQuery(query));
    return response;
}

} // namespace

struct OAuthServer::State {
    struct Grant {
        std::string Provider;
        std::string ClientId;
        std::string Redirect;
        Player Who;
        Clock::time_point Expires;
    };
    struct Session {
        std::string Provider;
        Player Who;
    };

    mutable std::mutex Mutex;
    std::map<std::string, std::map<std::string, std::string>> Secrets;
    std::map<std::string, Grant> Codes;
    std::map<std::string, Session> AccessTokens;
    Player Who;
    std::string Denial;

    Response Authorize(const Request& request) {
        const std::string provider = ProviderOf(request.Path);
        const std::string clientId = request.Field("client_id");
        const std::string redirect = request.Field("redirect_uri");
        const std::lock_guard lock(Mutex);
        if (!Secrets[provider].contains(clientId) || redirect.empty()) {
            // Without a known client and address there is nobody to send the player back to.
            return Error(400, "invalid_client");
        }
        Base::QueryPairs query;
        if (request.Field("response_type") != "code") {
            query.emplace_back("error", "unsupported_response_type");
        } else if (!Denial.empty()) {
            query.emplace_back("error", Denial);
        } else {
            const std::string code = NewSecret("code-");
            Codes[code] = {provider, clientId, redirect, Who, Clock::now() + CodeLife};
            query.emplace_back("code", code);
        }
        query.emplace_back("state", request.Field("state"));
        return RedirectTo(redirect, query);
    }

    Response Token(const Request& request) {
        const std::string provider = ProviderOf(request.Path);
        const std::lock_guard lock(Mutex);
        const auto found = Codes.find(request.Field("code"));
        if (request.Field("grant_type") != "authorization_code" || found == Codes.end()) {
            return Error(400, "invalid_grant");
        }
        const Grant grant = found->second;
        Codes.erase(found);
        const auto& secrets = Secrets[provider];
        const auto secret = secrets.find(request.Field("client_id"));
        if (grant.Provider != provider || grant.ClientId != request.Field("client_id") || secret == secrets.end() ||
            secret->second != request.Field("client_secret")) {
            return Error(401, "invalid_client");
        }
        if (grant.Redirect != request.Field("redirect_uri") || grant.Expires < Clock::now()) {
            return Error(400, "invalid_grant");
        }
        const std::string access = NewSecret("access-");
        AccessTokens[access] = {provider, grant.Who};
        Base::ValueMap reply{{"access_token", access}, {"token_type", "Bearer"}, {"expires_in", TokenLifeSeconds}};
        if (provider != "facebook") {
            reply["id_token"] = NewSecret("id-");
        }
        return Response::Json(Base::Json::Write(reply));
    }

    Response UserInfo(const Request& request) {
        const std::string header = request.Header("Authorization");
        constexpr std::string_view Scheme = "Bearer ";
        const std::lock_guard lock(Mutex);
        const auto found =
            header.starts_with(Scheme) ? AccessTokens.find(header.substr(Scheme.size())) : AccessTokens.end();
        if (found == AccessTokens.end() || found->second.Provider != ProviderOf(request.Path)) {
            return Error(401, "invalid_token");
        }
        const Player& who = found->second.Who;
        if (found->second.Provider == "facebook") {
            return Response::Json(Base::Json::Write(Base::ValueMap{
                {"id", who.Id}, {"first_name", who.FirstName}, {"last_name", who.LastName}, {"email", who.Email}}));
        }
        return Response::Json(Base::Json::Write(Base::ValueMap{{"sub", who.Id},
                                                               {"name", who.FirstName + " " + who.LastName},
                                                               {"given_name", who.FirstName},
                                                               {"family_name", who.LastName},
                                                               {"email", who.Email},
                                                               {"picture", "https://pictures.example/" + who.Id}}));
    }
};

OAuthServer::OAuthServer(Server& server) : m_State(std::make_shared<State>()) {
    server.Route("/oauth/*/authorize", [state = m_State](const Request& request) { return state->Authorize(request); });
    server.Route("/oauth/*/token", [state = m_State](const Request& request) { return state->Token(request); });
    server.Route("/oauth/*/userinfo", [state = m_State](const Request& request) { return state->UserInfo(request); });
}

void OAuthServer::AddClient(const std::string& provider, Client client) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Secrets[provider][client.Id] = std::move(client.Secret);
}

void OAuthServer::SetPlayer(Player player) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Who = std::move(player);
}

std::string OAuthServer::ProviderOfToken(const std::string& token) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->AccessTokens.find(token);
    return found == m_State->AccessTokens.end() ? std::string() : found->second.Provider;
}

void OAuthServer::Deny(std::string error) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Denial = std::move(error);
}

} // namespace DevServer
