#include "sdk/core/SessionSnapshot.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/records/AccountRecords.h"

namespace NYX {
namespace {

Engine::Guarded<std::shared_ptr<const SessionSnapshot>>& Published() {
    static Base::Immortal<Engine::Guarded<std::shared_ptr<const SessionSnapshot>>> s_Published;
    return *s_Published;
}

bool IsClientId(const std::optional<std::string>& id, const SDKAppInfo& app) {
    return id && id->size() == app.GameId.size() + 1 + app.GameVersion.size() && id->starts_with(app.GameId) &&
           (*id)[app.GameId.size()] == ':' && id->ends_with(app.GameVersion);
}

/// Whether `published` already holds what the session reads now. It compares in place, so that the pump's turns
/// allocate nothing while the session stays as it is.
bool Holds(const SessionSnapshot& published, SDKContext& hub, const SDKAuthInitparameter* login,
           bool hotUpdateVersion) {
    return (hub.appInfo ? IsClientId(published.ClientId, *hub.appInfo) : !published.ClientId) &&
           (hotUpdateVersion ? published.SdkVersion == hub.GetSDKVersion()
                             : published.SdkVersion == SDKContext::Version) &&
           published.AccountId == hub.AuthResultInfo().account_id_str &&
           published.AccountToken == hub.AuthResultInfo().jwt &&
           published.CharacterId == hub.CharacterInfo().CharacterId &&
           GlobalUtil::IsCharacterJwtToken(published.CharacterToken) &&
           published.Udid == (login ? std::string_view(login->Udid) : std::string_view()) &&
           published.DeviceId == GlobalUtil::sDeviceId && published.DeviceInfo == GlobalUtil::sDeviceInfo &&
           published.BundleId == GlobalUtil::sBundleId && published.OSVersion == GlobalUtil::sOSVersion &&
           published.CountryCode == GlobalUtil::sLocaleCountryCode &&
           published.LanguageCode == GlobalUtil::sLocaleLanguageCode;
}

} // namespace

std::shared_ptr<const SessionSnapshot> SessionSnapshot::Current() {
    if (Base::MainThread::IsCurrent()) {
        Publish();
    }
    auto snapshot = Published().Read();
    return snapshot ? snapshot : std::make_shared<SessionSnapshot>(SessionSnapshot{.SdkVersion = SDKContext::Version});
}

void SessionSnapshot::Publish() {
    SDKContext& hub = SDKContext::Instance();
    const auto login = Hooks::CurrentLoginParameter ? Hooks::CurrentLoginParameter() : nullptr;
    // Asking for a missing switch would write a log line on every turn of the pump.
    const bool hotUpdateVersion = NyxSwitch::HasSwitch(NyxSwitch::Key_HotUpdate);
    if (const auto published = Published().Read(); published && Holds(*published, hub, login.get(), hotUpdateVersion)) {
        return;
    }
    Published().Set(std::make_shared<SessionSnapshot>(SessionSnapshot{
        .ClientId = hub.appInfo ? std::optional(hub.appInfo->ClientId()) : std::nullopt,
        .SdkVersion = hotUpdateVersion ? hub.GetSDKVersion() : SDKContext::Version,
        .AccountId = hub.AccountId(),
        .AccountToken = hub.AccountToken(),
        .CharacterId = hub.CharacterInfo().CharacterId,
        .CharacterToken = GlobalUtil::CharacterJwtToken(),
        .Udid = login ? login->Udid : "",
        .DeviceId = GlobalUtil::sDeviceId,
        .DeviceInfo = GlobalUtil::sDeviceInfo,
        .BundleId = GlobalUtil::sBundleId,
        .OSVersion = GlobalUtil::sOSVersion,
        .CountryCode = GlobalUtil::sLocaleCountryCode,
        .LanguageCode = GlobalUtil::sLocaleLanguageCode,
    }));
}

std::string SessionSnapshot::SdkVersionNumber() const {
    const std::string_view version = Base::Trim(SdkVersion);
    const bool prefixed = version.size() > 2 && (version[0] == 'v' || version[0] == 'V');
    return std::string(prefixed ? Base::Trim(version.substr(1)) : version);
}

} // namespace NYX
