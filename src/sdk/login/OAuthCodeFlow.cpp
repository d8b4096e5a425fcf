#include "sdk/login/OAuthCodeFlow.h"

#include "base/Immortal.h"
#include "base/async/RoutineTable.h"
#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/crypto/Random.h"
#include "platform/engine/Application.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"

#include <chrono>
#include <cmath>
#include <map>

namespace NYX::Login {
namespace {

using Settings = OAuthCodeFlow::Settings;
using Result = OAuthCodeFlow::Result;

struct Pending {
    Settings Flow;
    OAuthCodeFlow::Done Done;
};

/// The sign-ins waiting for their redirect, by their `state`.
std::map<std::string, Pending>& PendingFlows() {
    static Base::Immortal<std::map<std::string, Pending>> s_Pending;
    return *s_Pending;
}

std::string Parameter(const Base::QueryPairs& query, std::string_view name) {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void ReadUserInfo(const Settings& flow, Result result, const OAuthCodeFlow::Done& done) {
    SDKCore::Get(
        flow.UserInfoUrl, Names::ServerName::Auth,
        [result, done](bool success, const std::string& message, const std::optional<std::string>& content) mutable {
            const Base::Value reply = PlainJSON::Deserialize(content.value_or(""));
            const Base::ValueMap* user = PlainJSON::AsDictionary(reply);
            if (!success || !user) {
                return done("The user info request failed: " + message, {});
            }
            result.UserInfo = *user;
            done({}, result);
        },
        {{"Authorization", "Bearer " + result.AccessToken}});
}

void TradeCode(const Settings& flow, const std::string& code, const OAuthCodeFlow::Done& done) {
    const TextMap form{{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", flow.RedirectUrl},
                       {"client_id", flow.ClientId},
                       {"client_secret", flow.ClientSecret}};
    SDKCore::Post(flow.TokenUrl, Names::ServerName::Auth, form,
                  [flow, done](bool success, const std::string& message, const std::optional<std::string>& content) {
                      std::optional<Result> result = OAuthCodeFlow::ReadTokens(content, NowSeconds());
                      if (!success || !result) {
                          return done("The token exchange failed: " + message, {});
                      }
                      ReadUserInfo(flow, std::move(*result), done);
                  });
}

/// The redirect reaches the application at the redirect address itself, or on the application's scheme when the
/// redirect address is a page that passes it on.
bool IsAnswerOf(const Settings& flow, const std::string& address, const Base::Url& url) {
    return address.starts_with(flow.RedirectUrl) || (!flow.UrlScheme.empty() && url.Scheme == flow.UrlScheme);
}

/// A player who closed the browser never comes back: the sign-in must still end.
void Expire(const std::string& state) {
    auto& pending = PendingFlows();
    const auto found = pending.find(state);
    if (found == pending.end()) {
        return;
    }
    const Pending flow = std::move(found->second);
    pending.erase(found);
    NYX_LOG("OAuth sign-in timed out: the browser never returned.");
    flow.Done("The sign-in timed out: the browser never returned.", {});
}

void OnRedirect(const std::string& address) {
    const auto url = Base::Url::TryParse(address);
    if (!url) {
        return;
    }
    const Base::QueryPairs query = Base::Url::ParseQuery(url->Query);
    auto& pending = PendingFlows();
    const auto found = pending.find(Parameter(query, "state"));
    if (found == pending.end() || !IsAnswerOf(found->second.Flow, address, *url)) {
        // Not the answer to a sign-in of ours: a forged or replayed redirect proves nothing.
        NYX_LOG("OAuth redirect ignored: it answers no sign-in under way.");
        return;
    }
    const Pending flow = std::move(found->second);
    pending.erase(found);
    if (const std::string error = Parameter(query, "error"); !error.empty()) {
        return flow.Done("The provider refused the sign-in: " + error, {});
    }
    const std::string code = Parameter(query, "code");
    if (code.empty()) {
        return flow.Done("The provider's redirect has no code.", {});
    }
    TradeCode(flow.Flow, code, flow.Done);
}

} // namespace

std::optional<Result> OAuthCodeFlow::ReadTokens(const std::optional<std::string>& content, int64_t now) {
    const Base::Value reply = PlainJSON::Deserialize(content.value_or(""));
    const Base::ValueMap* tokens = PlainJSON::AsDictionary(reply);
    const std::string access = PlainJSON::SafeGetString(tokens, "access_token");
    if (access.empty()) {
        return std::nullopt;
    }
    Result result{.AccessToken = access, .IdToken = PlainJSON::SafeGetString(tokens, "id_token")};
    if (const Base::Value* life = tokens->Find("expires_in"); life && life->IsNumber()) {
        // A lifetime beyond any clock (or no number at all) says nothing usable about when the tokens end.
        const double seconds = life->AsDouble();
        if (std::isfinite(seconds) && std::abs(seconds) < MaxLifetimeSeconds) {
            result.ExpiresAt = now + static_cast<int64_t>(seconds);
        }
    }
    return result;
}

void OAuthCodeFlow::Run(Settings settings, Done done) {
    static const bool s_Listening = [] {
        Engine::Application::DeepLinkActivated.Add(&OnRedirect);
        return true;
    }();
    (void)s_Listening;
    const std::string state = Base::ToHex(Base::RandomBytes(16));
    const std::string address = settings.AuthorizeUrl +
                                (settings.AuthorizeUrl.find('?') == std::string::npos ? "?" : "&") +
                                Base::Url::BuildQuery({{"response_type", "code"},
                                                       {"client_id", settings.ClientId},
                                                       {"redirect_uri", settings.RedirectUrl},
                                                       {"scope", settings.Scope},
                                                       {"state", state}});
    PendingFlows()[state] = {std::move(settings), std::move(done)};
    const float timeout = SDKSettings::Current().OAuthSignInTimeoutSeconds;
    NYXCoroutineMgr::StartCoroutine(Base::CallAfter(Base::WaitForSecondsRealtime{timeout}, [state] { Expire(state); }));
    NYX_LOG("OAuth sign-in opens the system browser.");
    Engine::Application::OpenUrl(address);
}

} // namespace NYX::Login
