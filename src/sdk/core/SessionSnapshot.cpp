#include "sdk/core/SessionSnapshot.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "sdk/Hooks.h"
#include "sdk/account/AccountRecords.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/V3SDKManager.h"
#include "sdk/core/names/NyxSwitch.h"

namespace NYX {
namespace {

Engine::Guarded<std::shared_ptr<const SessionSnapshot>>& Published() {
    static Base::Immortal<Engine::Guarded<std::shared_ptr<const SessionSnapshot>>> s_Published;
    return *s_Published;
}

} // namespace

std::shared_ptr<const SessionSnapshot> SessionSnapshot::Current() {
    if (Base::MainThread::IsCurrent()) {
        Publish();
    }
    auto snapshot = Published().Read();
    return snapshot ? snapshot
                    : std::make_shared<SessionSnapshot>(SessionSnapshot{.SdkVersion = V3SDKManager::Version});
}

void SessionSnapshot::Publish() {
    V3SDKManager& hub = V3SDKManager::Instance();
    const auto login = Hooks::CurrentAuthInitParameter ? Hooks::CurrentAuthInitParameter() : nullptr;
    Published().Set(std::make_shared<SessionSnapshot>(SessionSnapshot{
        .ClientId = hub.appInfo ? std::optional(hub.appInfo->ClientId()) : std::nullopt,
        // Asking for a missing switch would write a log line on every turn of the pump.
        .SdkVersion = NyxSwitch::HasSwitch(NyxSwitch::Key_HotUpdate) ? hub.GetSDKVersion() : V3SDKManager::Version,
        .AccountId = hub.AccountId(),
        .AccountToken = hub.AccountToken(),
        .CharacterId = hub.CharacterInfo().CharacterId,
        .CharacterToken = GlobalUtil::sCharacterJwtToken,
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
