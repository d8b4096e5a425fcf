#include "content/streaming/StreamingSettings.h"

#include "core/settings/RegisterSetting.h"

namespace KVN {

void StreamingSettings::RegisterType() {
    Reflect::Enum<ResourceManagement::RetrieveTiming>().Values({"AnyTime", "WifiAvailable"});
    Reflect::Enum<ResourceManagement::RetrieveType>().Values({"Immediately", "Background"});
    Reflect::Enum<ResourceManagement::RetrieveStatus>().Values(
        {"None", "Waiting", "Retrieving", "Suspended", "Completed"});
    Reflect::Class<RetrieveSetting>()
        .Field("retrieveTiming", &RetrieveSetting::retrieveTiming)
        .Field("retrieveType", &RetrieveSetting::retrieveType)
        .Field("priority", &RetrieveSetting::priority);
    Settings::RegisterSetting<StreamingSettings>()
        .Field("hotfixGroup", &StreamingSettings::hotfixGroup)
        .Field("defaultRetrieveTiming", &StreamingSettings::defaultRetrieveTiming)
        .Field("streamingThreshold", &StreamingSettings::streamingThreshold)
        .Field("streamingGroups", &StreamingSettings::streamingGroups);
}

} // namespace KVN
