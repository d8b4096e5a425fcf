#include "resources/bundles/ResourceSettings.h"

#include "core/settings/RegisterSetting.h"

namespace KVN::ResourceManagement {

const ResourceSettings& ResourceSettings::Current() {
    return *Settings::ProjectSettings::Get<ResourceSettings>();
}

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
        .Field("engineCacheCount", &ResourceSettings::engineCacheCount);
}

} // namespace KVN::ResourceManagement
