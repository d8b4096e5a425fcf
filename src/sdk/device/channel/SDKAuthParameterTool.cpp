/*
 * Holds the settings in one table of texts, keyed by their configuration spelling, and translates
 * enum keys to that spelling on the way in and out. LoadNyxConfig fills the table from the global
 * channel's configuration and SetValue changes single entries; whichever writes a key last wins.
 * GetCustomParams and GetCustomParamsBool bypass the table and ask GlobalSDK directly. The table
 * is reached only through its guard's Read and Edit.
 */
#include "sdk/device/channel/SDKAuthParameterTool.h"

#include "base/Exception.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/channel/GlobalSDK.h"

namespace NYX {
namespace {

using enum AuthParameterKey;

/// Every other key is spelt as its name.
constexpr std::pair<AuthParameterKey, const char*> KeyTexts[] = {
    {SupportPlatform, "support_platform"},
    {CheckRealName, "check_real_name"},
    {CheckPhoneBind, "check_phone_bind"},
    {WechatAppId, "wechat_app_id"},
    {WechatUniversalLink, "wechat_universal_link"},
    {AliAuthAppKey, "ali_auth_app_key"},
    {AliAuthTitle, "ali_auth_title"},
    {AliAuthPrivacyName, "ali_auth_privacy_name"},
    {AliAuthPrivacyUrl, "ali_auth_privacy_url"},
    {GoogleClientId, "google_client_id"},
    {GooglePlayGamesClientId, "google_play_games_client_id"},
    {TwitterClientId, "twitter_client_id"},
    {TwitterClientSecret, "twitter_client_secret"},
    {TwitterRedirectUrl, "twitter_redirect_url"},
    {LineChannelId, "line_channel_id"},
    {LineUniversalLink, "line_universal_link"},
    {UserAgreement, "user_agreement"},
    {PrivacyPolicy, "privacy_policy"},
    {PreferPlatform, "prefer_platform"},
    {GoogleClientSecret, "google_client_secret"},
    {FacebookClientSecret, "facebook_client_secret"},
    {UrlScheme, "url_scheme"},
    {CatappultPublicKey, "catappult_public_key"},
    {EUPrivacyPolicy, "eu_privacy_policy"},
    {CheckVietnamRealName, "check_vietnam_real_name"},
    {VietnamRealNameToken, "vietnam_real_name_token"},
};

void LogSet(std::string_view key) {
    NYX_LOG("SDKAuth parameter tool set value.{0}", key);
}

} // namespace

std::string ToParameterString(AuthParameterKey key) {
    for (const auto& [known, text] : KeyTexts) {
        if (known == key) {
            return text;
        }
    }
    // PayProvider has no entry and gives "PayProvider", while PreferPlatform has one and gives
    // "prefer_platform". A new key needs an entry only if its configuration spelling differs from
    // its name.
    return Base::ToText(key);
}

SDKAuthParameterTool& SDKAuthParameterTool::Instance() {
    static RunState<SDKAuthParameterTool> s_Instance;
    return *s_Instance;
}

std::optional<std::string> SDKAuthParameterTool::GetValue(AuthParameterKey key) {
    return GetValueWithKey(ToParameterString(key));
}

std::optional<std::string> SDKAuthParameterTool::GetValueWithKey(std::string_view key) {
    if (Base::IsBlank(key)) {
        return "";
    }
    return Instance().m_Parameter.Read([key](const Table& table) -> std::optional<std::string> {
        const auto found = table.find(key);
        // An entry that was set to nothing comes back as nothing, an absent one as the empty text,
        // so callers that want plain text still need value_or.
        return found != table.end() ? found->second : "";
    });
}

void SDKAuthParameterTool::SetValue(AuthParameterKey key, const std::optional<std::string>& value) {
    Instance().Store(ToParameterString(key), value);
    // The log shows the enum's name, not the spelling under which the value was stored.
    LogSet(Base::ToText(key));
    // The dialogs' language is set only by this overload, and a value of nothing reaches them as
    // the empty text.
    if (key == UserDefinedLanguage) {
        GlobalSDK::Instance().SetUiLanguage(value.value_or(""));
    }
}

void SDKAuthParameterTool::SetValue(const std::string& key, const std::optional<std::string>& value) {
    Instance().Store(key, value);
    LogSet(key);
}

// A failure gives the empty text and is only logged, so no exception of the channel gets through.
std::optional<std::string> SDKAuthParameterTool::GetCustomParams(const std::string& key) {
    try {
        return GlobalSDK::Instance().GetCustomParams(key);
    } catch (const std::exception& error) {
        NYX_LOG("Exception get custom params.key={0} e={1}", key, Base::Describe(error));
        return "";
    }
}

bool SDKAuthParameterTool::GetCustomParamsBool(AuthParameterKey key) {
    return Base::ToLower(GetCustomParams(ToParameterString(key)).value_or("")) == "true";
}

void SDKAuthParameterTool::LoadNyxConfig() {
    try {
        const Base::Value config = PlainJSON::Deserialize(GlobalSDK::Instance().GetXmlConfigString().value_or(""));
        if (!config.IsMap()) {
            NYX_LOG("LoadNyxConfig failed: there is no configuration, or it is no JSON object.");
            return;
        }
        NYX_LOG("LoadNyxConfig success.");
        for (const auto& [key, value] : config.AsMap()) {
            if (value.IsNull()) {
                // Caught below, which ends the loop: members already copied stay, the rest keep
                // what the table held before. Numbers and booleans are stored as their texts.
                throw Base::InvalidDataException("The member '" + key + "' is null.");
            }
            Store(key, Base::ToText(value));
        }
    } catch (const std::exception& error) {
        NYX_LOG("LoadNyxConfig failed: {0}", error.what());
    }
}

void SDKAuthParameterTool::Store(const std::string& key, const std::optional<std::string>& value) {
    // Nothing is stored as an entry of its own instead of removing the key, which is what lets a
    // read tell it from an absent key.
    m_Parameter.Edit([&](Table& table) { table[key] = value; });
}

} // namespace NYX
