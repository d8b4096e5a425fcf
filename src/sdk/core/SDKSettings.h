#pragma once

#include "core/settings/ProjectSettings.h"

#include <chrono>
#include <string>

namespace NYX {

/// The values that differ from one deployment to the next.
struct SDKDeployment {
    /// Signs collector reports and statistics. Never log it.
    std::string LogSecretKey;
    /// A page that shows the caller's public address in its first h2 element.
    std::string IpEchoUrl;
    /// How long each request of a web checkout's country lookup (the public address, then its country) may take
    /// before the order goes without a country.
    float CountryLookupTimeoutSeconds = 15;
    /// The chat proxy to use while service discovery names none.
    std::string FallbackChatHost;
    /// A PEM file of the certificates that the chat proxy's may chain to, trusted beside the system's own. A relative
    /// name is a file in the player's data folder.
    std::string ChatTrustedCertificateFile;
    /// The password of a device's anonymous account when the game gives none.
    std::string DefaultAnonymousPassword;
    /// Salts the digest under which the risk gate remembers a blocked device.
    std::string RiskLoginIdSalt = "Qe4&Tb8%Hs1@Yk6j";
    /// The AES-128 key and IV, as 16-character texts, of the risk gate's list of blocked devices.
    std::string RiskEncryptionKey = "Gd5Vh3cZ8uF1bN6t";
    std::string RiskEncryptionIV = "Wq2pL9xS4rT7mE0c";
    /// Signs the account id in the Play Games saved game. Every build that must read another's saved games shares it.
    std::string PgsSignatureSalt = "kvn.pgs.sync.v1.a";
    /// The AES-128 key, as a 16-character text, of the mail cache's files. Files written under one key are unreadable
    /// under another and are fetched again from the mail server.
    std::string MailCacheAESKey = "Kq5Vn3Jw8Rp1Lm6D";
    /// The partner's real-name profile service, unless the channel's configuration names one.
    std::string PartnerRealNameDomain = "https://profile.partner.example";
    /// The Graph API, in front of a user's picture address.
    std::string FacebookGraphUrl = "https://graph.facebook.com/";
    /// The browser sign-ins of desktop builds: each provider's authorisation page, token exchange and profile.
    std::string FacebookOAuthAuthorizeUrl = "https://www.facebook.com/v18.0/dialog/oauth";
    std::string FacebookOAuthTokenUrl = "https://graph.facebook.com/v18.0/oauth/access_token";
    std::string FacebookOAuthUserInfoUrl = "https://graph.facebook.com/me?fields=id,first_name,last_name,email";
    std::string GoogleOAuthAuthorizeUrl = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string GoogleOAuthTokenUrl = "https://oauth2.googleapis.com/token";
    std::string GoogleOAuthUserInfoUrl = "https://openidconnect.googleapis.com/v1/userinfo";
    /// How long a browser sign-in waits for the player to come back before it fails.
    float OAuthSignInTimeoutSeconds = 300;
    /// How long the Play Games sign-in check may go unanswered before everything that waits on it hears "not signed
    /// in". Zero or less is the default.
    static constexpr float DefaultPlayGamesSignInTimeoutSeconds = 30;
    float PlayGamesSignInTimeoutSeconds = DefaultPlayGamesSignInTimeoutSeconds;
    /// WeChat's OAuth service, where a stored WeChat refresh token is renewed.
    std::string WechatOAuthUrl = "https://api.weixin.qq.com";
    /// The HTTPS origin of the host that serves WeChat's web payment page, sent to the page as "Referer".
    std::string WechatPayRefererOrigin = "https://pay.example";

    /// CountryLookupTimeoutSeconds as a request's limit. One that is not positive would be no limit at all, and
    /// counts as unset.
    [[nodiscard]] std::chrono::milliseconds CountryLookupTimeout() const;
};

/// The settings record "SDKSettings".
class SDKSettings final : public KVN::Settings::KVNProjectSetting<SDKSettings>, public SDKDeployment {
public:
    /// Any thread. The main thread reads the record; others get what it read last, as it does when the SDK starts.
    /// Every value is its default while there is no record.
    static SDKDeployment Current();

    static void RegisterType();
};

} // namespace NYX
