#include "sdk/core/SDKSettings.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "core/settings/RegisterSetting.h"
#include "platform/engine/Guarded.h"

#include <algorithm>

namespace NYX {
namespace {

constexpr float MillisecondsPerSecond = 1000;
constexpr float LongestLookupSeconds = 24 * 60 * 60;

} // namespace

std::chrono::milliseconds SDKDeployment::CountryLookupTimeout() const {
    const float limit = CountryLookupTimeoutSeconds > 0 ? std::min(CountryLookupTimeoutSeconds, LongestLookupSeconds)
                                                        : SDKDeployment().CountryLookupTimeoutSeconds;
    return std::chrono::milliseconds(static_cast<int64_t>(limit * MillisecondsPerSecond));
}

SDKDeployment SDKSettings::Current() {
    static Base::Immortal<Engine::Guarded<SDKDeployment>> s_LastRead;
    if (Base::MainThread::IsCurrent()) {
        if (const auto record = Instance()) {
            s_LastRead->Edit([&](SDKDeployment& values) { values = *record; });
        }
    }
    return s_LastRead->Read();
}

void SDKSettings::RegisterType() {
    KVN::Settings::RegisterSetting<SDKSettings>()
        .Field("LogSecretKey", &SDKSettings::LogSecretKey)
        .Field("IpEchoUrl", &SDKSettings::IpEchoUrl)
        .Field("CountryLookupTimeoutSeconds", &SDKSettings::CountryLookupTimeoutSeconds)
        .Field("FallbackChatHost", &SDKSettings::FallbackChatHost)
        .Field("ChatTrustedCertificateFile", &SDKSettings::ChatTrustedCertificateFile)
        .Field("DefaultAnonymousPassword", &SDKSettings::DefaultAnonymousPassword)
        .Field("RiskLoginIdSalt", &SDKSettings::RiskLoginIdSalt)
        .Field("RiskEncryptionKey", &SDKSettings::RiskEncryptionKey)
        .Field("RiskEncryptionIV", &SDKSettings::RiskEncryptionIV)
        .Field("PgsSignatureSalt", &SDKSettings::PgsSignatureSalt)
        .Field("PartnerRealNameDomain", &SDKSettings::PartnerRealNameDomain)
        .Field("FacebookGraphUrl", &SDKSettings::FacebookGraphUrl)
        .Field("FacebookOAuthAuthorizeUrl", &SDKSettings::FacebookOAuthAuthorizeUrl)
        .Field("FacebookOAuthTokenUrl", &SDKSettings::FacebookOAuthTokenUrl)
        .Field("FacebookOAuthUserInfoUrl", &SDKSettings::FacebookOAuthUserInfoUrl)
        .Field("GoogleOAuthAuthorizeUrl", &SDKSettings::GoogleOAuthAuthorizeUrl)
        .Field("GoogleOAuthTokenUrl", &SDKSettings::GoogleOAuthTokenUrl)
        .Field("GoogleOAuthUserInfoUrl", &SDKSettings::GoogleOAuthUserInfoUrl)
        .Field("OAuthSignInTimeoutSeconds", &SDKSettings::OAuthSignInTimeoutSeconds)
        .Field("PlayGamesSignInTimeoutSeconds", &SDKSettings::PlayGamesSignInTimeoutSeconds)
        .Field("WechatOAuthUrl", &SDKSettings::WechatOAuthUrl)
        .Field("WechatPayRefererOrigin", &SDKSettings::WechatPayRefererOrigin)
        .Field("MailCacheAESKey", &SDKSettings::MailCacheAESKey);
}

} // namespace NYX
