/*
 * Binds the resource settings to the project's settings store and gives access to the stored
 * record. RegisterType ties each data member to a name, and the accessors fetch the record anew at
 * each call.
 */
#include "resources/bundles/ResourceSettings.h"

#include "core/settings/RegisterSetting.h"

#include <algorithm>

namespace KVN::ResourceManagement {

const ResourceSettings& ResourceSettings::Current() {
    return *Settings::ProjectSettings::Get<ResourceSettings>();
}

std::chrono::seconds ResourceSettings::DownloadStallTimeout() {
    const auto settings = Settings::ProjectSettings::Get<ResourceSettings>();
    // A missing record gives the default of 30 seconds. A negative value is raised to 0, so -5
    // means waiting without limit, just as 0 does.
    return std::chrono::seconds(std::max(settings ? settings->downloadStallTimeout : DefaultDownloadStallTimeout, 0));
}

// A new data member needs its own line here to be registered with the others.
void ResourceSettings::RegisterType() {
    Settings::RegisterSetting<ResourceSettings>()
        .Field("projectName", &ResourceSettings::projectName)
        .Field("projectRoot", &ResourceSettings::projectRoot)
        .Field("resRoot", &ResourceSettings::resRoot)
        .Field("appVersion", &ResourceSettings::appVersion)
        .Field("videoSavePath", &ResourceSettings::videoSavePath)
        .Field("emojiPath", &ResourceSettings::emojiPath)
        .Field("proxyPaths", &ResourceSettings::proxyPaths)
        .Field("variants", &ResourceSettings::variants)
        .Field("frameInstantiate", &ResourceSettings::frameInstantiate)
        .Field("instantiateTime", &ResourceSettings::instantiateTime)
        .Field("assetPathCaseSensitive", &ResourceSettings::assetPathCaseSensitive)
        .Field("assetRootPath", &ResourceSettings::assetRootPath)
        .Field("cacheExpirationDelay", &ResourceSettings::cacheExpirationDelay)
        .Field("engineCacheCount", &ResourceSettings::engineCacheCount)
        .Field("downloadStallTimeout", &ResourceSettings::downloadStallTimeout);
}

} // namespace KVN::ResourceManagement
