/*
 * Registers the two audio path settings, tying each field name to the member that holds its value.
 */
#include "integrations/audio/WwiseSettings.h"

#include "core/settings/RegisterSetting.h"

namespace SDK::Wwise {

void WwiseSettings::RegisterType() {
    KVN::Settings::RegisterSetting<WwiseSettings>()
        .Field("audioRootPath", &WwiseSettings::audioRootPath)
        .Field("audioVersion", &WwiseSettings::audioVersion);
}

} // namespace SDK::Wwise
