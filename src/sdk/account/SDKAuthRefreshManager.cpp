#include "sdk/account/SDKAuthRefreshManager.h"

#include "base/text/Strings.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/session/SessionTicket.h"

namespace NYX {
namespace {

constexpr const char* RefreshPath = "/refresh/token";

bool NoAccount(const std::string& accountId) {
    return Base::IsBlank(SDKContext::Instance().AccountToken()) || Base::IsBlank(accountId);
}

} // namespace

SDKAuthRefreshManager& SDKAuthRefreshManager::Instance() {
    static Base::Immortal<SDKAuthRefreshManager> s_Instance;
    return *s_Instance;
}

void SDKAuthRefreshManager::Init() {
    NYX_LOG("Init auth refresh manager.");
    try {
        TimerManager::Instance().RegisterTimer(
            timerId, refreshInterval, [] { Instance().RefreshAccountToken(); }, TimerManager::Endless, true);
        isInit = true;
    } catch (const std::exception& error) {
        NYX_LOG("Exception init auth refresh manager." + std::string(error.what()));
    }
}

void SDKAuthRefreshManager::Stop() {
    NYX_LOG("Stop auth refresh manager.");
    TimerManager::Instance().UnregisterTimer(timerId);
}

void SDKAuthRefreshManager::RefreshAccountToken() {
    NYX_LOG("RefreshAccountToken");
    const std::string reqAccountId = SDKContext::Instance().AccountId();
    if (NoAccount(reqAccountId)) {
        NYX_LOG("RefreshAccountToken AccountToken or AccountId is empty, return, do nothing");
        return;
    }
    const std::string scopes = SDKAuthImplement::Instance().Scopes();
    NYX_LOG("name = {0} path = {1} clientId = {2} scopes = {3}", "Auth", RefreshPath, SDKAuthImplement::ClientID(),
            scopes);
    SDKCore::NYXAccountRequest(
        Names::ServerName::Auth, RefreshPath, HttpMethod::Get, Base::ValueMap{{"scopes", scopes}},
        // Another account's login, or a logout and a login of the same account, meanwhile is another session, which
        // has tokens of its own.
        WhileSessionLasts(
            "RefreshAccountToken",
            [](bool success, const std::string& message, const std::optional<std::string>& data) {
                Instance().RefreshAccountTokenCallback(success, message, data.value_or(""));
            },
            [] {}));
}

void SDKAuthRefreshManager::RefreshAccountTokenCallback(bool success, const std::string& message,
                                                        const std::string& data) {
    SDKContext& hub = SDKContext::Instance();
    NYX_LOG("RefreshAccountTokenCallback accountId:" + hub.AccountId() + ", " +
            Base::Format("success:{0}, message:{1}, data:{2}", success, message, data));
    if (!success) {
        return;
    }
    const std::optional<RefreshedToken> refreshed = ReadRefreshedToken(data);
    if (!refreshed) {
        return;
    }
    try {
        NYX_LOG("RefreshAccountTokenCallback success, before = " + hub.AuthResultInfo().ToString());
        if (!refreshed->Jwt.empty()) {
            hub.AuthResultInfo().jwt = refreshed->Jwt;
        }
        if (refreshed->Unreadable) {
            // What was replaced stays; the next tick tries again.
            return;
        }
        if (refreshed->ExpireAt) {
            hub.AuthResultInfo().expire_at = *refreshed->ExpireAt;
        }
        NYX_LOG("RefreshAccountTokenCallback success, after = " + hub.AuthResultInfo().ToString());
        RefreshCharacterToken();
    } catch (const std::exception&) {
        // What was replaced stays; the next tick tries again.
    }
}

std::optional<SDKAuthRefreshManager::RefreshedToken> SDKAuthRefreshManager::ReadRefreshedToken(std::string_view data) {
    const Base::Value reply = PlainJSON::Deserialize(data);
    const Base::ValueMap* dict = PlainJSON::AsDictionary(reply);
    if (!dict) {
        return std::nullopt;
    }
    RefreshedToken refreshed;
    if (std::string jwt = PlainJSON::GetText(dict, "jwt"); !Base::IsBlank(jwt)) {
        refreshed.Jwt = std::move(jwt);
    }
    if (const std::string expireAt = PlainJSON::SafeGetString(dict, "expire_at"); !Base::IsBlank(expireAt)) {
        try {
            refreshed.ExpireAt = Convert::ToInt64(Base::Value(expireAt));
        } catch (const std::exception&) {
            refreshed.Unreadable = true;
        }
    }
    return refreshed;
}

void SDKAuthRefreshManager::RefreshCharacterToken() {
    SDKContext& hub = SDKContext::Instance();
    const std::string reqAccountId = hub.AccountId();
    if (NoAccount(reqAccountId)) {
        NYX_LOG("RefreshAccountToken AccountToken or AccountId is empty, return, do nothing");
        return;
    }
    // The character authorisation signs with the account token, so an expired one would only be refused.
    const int64_t expireAt = hub.AuthResultInfo().expire_at;
    if (expireAt > 0 && NyxGameTime::Time() >= expireAt) {
        NYX_LOG("Account token expire_at {0}!", expireAt);
        return;
    }
    const std::string characterId = hub.CharacterInfo().CharacterId;
    if (Base::IsBlank(characterId)) {
        NYX_LOG("characterId is empty!");
        return;
    }
    SDKGateway::CharacterAuthorize(
        characterId, SDKAuthImplement::Instance().Scopes(),
        WhileSessionLasts(
            "RefreshCharacterToken",
            [characterId](bool success, const std::string& message, const std::optional<std::string>& data) {
                Instance().RefreshCharacterTokenCallback(characterId, success, message, data.value_or(""));
            },
            [] {}),
        false);
}

void SDKAuthRefreshManager::RefreshCharacterTokenCallback(const std::string& reqCharacterId, bool success,
                                                          const std::string& message, const std::string& data) {
    SDKContext& hub = SDKContext::Instance();
    // The session is the one asked in (WhileSessionLasts); within it, the game may have set another character.
    const bool sameCharacter = Base::EqualsIgnoreCase(reqCharacterId, hub.CharacterInfo().CharacterId);
    NYX_LOG("RefreshCharacterTokenCallback sameCharacter={0} success={1} message={2}", sameCharacter, success, message);
    if (!success || !sameCharacter) {
        return;
    }
    // A reply without a token, such as an error object or one whose token is no text, must leave the working token in
    // place.
    const Base::Value reply = PlainJSON::Deserialize(data);
    if (Base::IsBlank(PlainJSON::GetText(reply, "jwt"))) {
        NYX_LOG("The character token was not refreshed: the reply holds none.");
        return;
    }
    hub.GateWayResultInfo().SetGateway2Info(data);
    NYX_LOG("The character token has been refreshed.");
}

} // namespace NYX
