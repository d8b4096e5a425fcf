#include "devserver/services/wechat/WechatOAuth.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Random.h"

#include <map>
#include <mutex>
#include <set>

namespace DevServer {
namespace {

constexpr const char* CodePrefix = "wxcode.";
constexpr int InvalidRefreshToken = 40030;
constexpr int AppIdMissing = 41002;
constexpr int64_t AccessTokenLifeSeconds = 7200;

Response Refusal(int code, std::string_view message) {
    return Response::Json(Base::Json::Write(Base::ValueMap{{"errcode", code}, {"errmsg", message}}));
}

} // namespace

struct WechatOAuth::State {
    mutable std::mutex Mutex;
    std::set<std::string> UsedCodes;
    /// Open ids by live access token, and by refresh token.
    std::map<std::string, std::string> AccessTokens;
    std::map<std::string, std::string> RefreshTokens;
    std::vector<std::string> Secrets;

    std::string NewSecret(std::string_view kind) {
        return Secrets.emplace_back(std::string(kind) + Base::ToHex(Base::RandomBytes(16)));
    }

    /// A fresh access token for the open id; the older ones stop working.
    std::string Grant(const std::string& openId) {
        std::erase_if(AccessTokens, [&](const auto& entry) { return entry.second == openId; });
        std::string token = NewSecret("wxat");
        AccessTokens.emplace(token, openId);
        return token;
    }

    Response OnRefresh(const Request& request) {
        const std::lock_guard lock(Mutex);
        if (request.Field("appid").empty()) {
            return Refusal(AppIdMissing, "appid missing");
        }
        const auto found = RefreshTokens.find(request.Field("refresh_token"));
        if (request.Field("grant_type") != "refresh_token" || found == RefreshTokens.end()) {
            return Refusal(InvalidRefreshToken, "invalid refresh_token");
        }
        const std::string openId = found->second;
        return Response::Json(Base::Json::Write(Base::ValueMap{{"access_token", Grant(openId)},
                                                               {"expires_in", AccessTokenLifeSeconds},
                                                               {"refresh_token", found->first},
                                                               {"openid", openId},
                                                               {"scope", "snsapi_userinfo"}}));
    }
};

WechatOAuth::WechatOAuth(Server& server) : m_State(std::make_shared<State>()) {
    server.Route(std::string(Root) + "/sns/oauth2/refresh_token",
                 [state = m_State](const Request& request) { return state->OnRefresh(request); });
}

std::optional<WechatTokens> WechatOAuth::TradeCode(const std::string& code) const {
    const size_t last = code.rfind('.');
    if (!code.starts_with(CodePrefix) || last <= std::string_view(CodePrefix).size()) {
        return std::nullopt;
    }
    const std::lock_guard lock(m_State->Mutex);
    if (!m_State->UsedCodes.insert(code).second) {
        return std::nullopt;
    }
    const std::string openId =
        "o_" + code.substr(std::string_view(CodePrefix).size(), last - std::string_view(CodePrefix).size());
    std::string refresh = m_State->NewSecret("wxrt");
    m_State->RefreshTokens.emplace(refresh, openId);
    return WechatTokens{m_State->Grant(openId), std::move(refresh), openId};
}

std::string WechatOAuth::OpenIdOf(const std::string& accessToken) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->AccessTokens.find(accessToken);
    return found == m_State->AccessTokens.end() ? std::string() : found->second;
}

std::vector<std::string> WechatOAuth::Secrets() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Secrets;
}

} // namespace DevServer
