/*
 * Registers the stream's settings under the names of their stored fields, and places the
 * uploader's cache in a folder below the application's persistent data path.
 */
#include "integrations/analytics/KinesisConfig.h"

#include "core/settings/RegisterSetting.h"
#include "platform/engine/Application.h"

namespace KVNConfig {

std::string KinesisConfig::KinesisCachedDataDir() {
    return Engine::Application::PersistentDataPath() + "/KinesisCachedData";
}

void KinesisConfig::RegisterType() {
    KVN::Settings::RegisterSetting<KinesisConfig>()
        .Field("PoolId", &KinesisConfig::PoolId)
        .Field("Region", &KinesisConfig::Region)
        .Field("ServiceUrl", &KinesisConfig::ServiceUrl);
}

} // namespace KVNConfig
