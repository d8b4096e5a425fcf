/*
 * Supplies the ad networks' settings from the project's record, or a default object if there is
 * none, and registers their fields.
 */
#include "integrations/wrappers/AdsSettings.h"

#include "core/settings/RegisterSetting.h"

namespace SDK {

Engine::Ref<AdsSettings> AdsSettings::Current() {
    static Engine::Ref<AdsSettings> s_Current;
    // Looked up once and then kept, so a record that is stored after the first successful call is
    // not picked up.
    if (!s_Current) {
        const auto stored = KVN::Settings::ProjectSettings::Get<AdsSettings>();
        s_Current = stored ? stored : Engine::Create<AdsSettings>();
    }
    return s_Current;
}

void AdsSettings::RegisterType() {
    KVN::Settings::RegisterSetting<AdsSettings>()
        .Field("MaxSdkKey", &AdsSettings::MaxSdkKey)
        .Field("MaxAdUnitId", &AdsSettings::MaxAdUnitId)
        .Field("PangleAppId", &AdsSettings::PangleAppId)
        .Field("PangleRewardedSlot", &AdsSettings::PangleRewardedSlot);
}

} // namespace SDK
