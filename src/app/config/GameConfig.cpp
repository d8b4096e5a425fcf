#include "app/config/GameConfig.h"

#include "core/settings/RecordOrDefaults.h"
#include "core/settings/RegisterSetting.h"

namespace KVNConfig {

void GameConfigDef::RegisterType() {
    KVN::Settings::RegisterSetting<GameConfigDef>()
        .Field("projectRoot", &GameConfigDef::projectRoot)
        .Field("resRoot", &GameConfigDef::resRoot)
        .Field("resRootNew", &GameConfigDef::resRootNew)
        .Field("gamePlaySceneName", &GameConfigDef::gamePlaySceneName)
        .Field("mapResRoot", &GameConfigDef::mapResRoot)
        .Field("weatherSystemResRoot", &GameConfigDef::weatherSystemResRoot)
        .Field("configResRoot", &GameConfigDef::configResRoot)
        .Field("audioResRoot", &GameConfigDef::audioResRoot)
        .Field("effectResRoot", &GameConfigDef::effectResRoot)
        .Field("uiResRoot", &GameConfigDef::uiResRoot)
        .Field("uiAtlasResRoot", &GameConfigDef::uiAtlasResRoot)
        .Field("uiEmojiResRoot", &GameConfigDef::uiEmojiResRoot)
        .Field("uiPrefabResRoot", &GameConfigDef::uiPrefabResRoot)
        .Field("uiPrefabResRootNew", &GameConfigDef::uiPrefabResRootNew)
        .Field("gemConsumeConfirmMinCnt", &GameConfigDef::gemConsumeConfirmMinCnt);
}

const GameConfigDef& GameConfig::Config() {
    return KVN::Settings::RecordOrDefaults<GameConfigDef>();
}

} // namespace KVNConfig
