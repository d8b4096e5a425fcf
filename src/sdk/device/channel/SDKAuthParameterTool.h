#pragma once

#include "base/OrderedMap.h"
#include "base/Renewable.h"
#include "platform/engine/Guarded.h"

#include <optional>
#include <string>
#include <string_view>

namespace NYX {

enum class AuthParameterKey {
    SupportPlatform,
    CheckRealName,
    CheckAntiAddiction,
    CheckPhoneBind,
    WechatAppId,
    WechatUniversalLink,
    AliAuthAppKey,
    AliAuthTitle,
    AliAuthPrivacyName,
    AliAuthPrivacyUrl,
    GoogleClientId,
    GooglePlayGamesClientId,
    TwitterClientId,
    TwitterClientSecret,
    TwitterRedirectUrl,
    LineChannelId,
    LineUniversalLink,
    UserAgreement,
    PrivacyPolicy,
    PreferPlatform,
    UserDefinedLanguage,
    AutoBinding,
    AutoBindingWithGooglePlayGames,
    PayProvider,
    VKAppId,
    VKClientSecret,
    GoogleClientSecret,
    FacebookClientSecret,
    UrlScheme,
    CatappultPublicKey,
    EUPrivacyPolicy,
    CheckVietnamRealName,
    VietnamRealNameToken,
};

/// The key as configuration texts spell it.
[[nodiscard]] std::string ToParameterString(AuthParameterKey key);

/// The build's settings for logins, payments and partners. Some are secrets, so no value is ever logged. Any thread.
class SDKAuthParameterTool {
public:
    [[nodiscard]] static SDKAuthParameterTool& Instance();

    /// The empty text for an absent key; nothing only where nothing was set as the value.
    [[nodiscard]] static std::optional<std::string> GetValue(AuthParameterKey key);
    [[nodiscard]] static std::optional<std::string> GetValueWithKey(std::string_view key);
    /// UserDefinedLanguage also becomes the language of the global channel's dialogs.
    static void SetValue(AuthParameterKey key, const std::optional<std::string>& value);
    static void SetValue(const std::string& key, const std::optional<std::string>& value);

    /// These two read the global channel's own parameters, not the table.
    [[nodiscard]] static std::optional<std::string> GetCustomParams(const std::string& key);
    [[nodiscard]] static bool GetCustomParamsBool(AuthParameterKey key);

    /// Copies the global channel's configuration over the table, as far as its first null member.
    void LoadNyxConfig();

private:
    using Table = Base::StringMap<std::optional<std::string>>;

    friend class Base::Renewable<SDKAuthParameterTool>;
    SDKAuthParameterTool() = default;

    void Store(const std::string& key, const std::optional<std::string>& value);

    Engine::Guarded<Table> m_Parameter;
};

} // namespace NYX
