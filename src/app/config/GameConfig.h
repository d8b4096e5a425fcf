#pragma once

#include "core/settings/ProjectSettings.h"

#include <cstdint>
#include <string>

namespace KVNConfig {

/// The game's folders among the assets. Each ends with "/".
class GameConfigDef final : public KVN::Settings::KVNProjectSetting<GameConfigDef> {
public:
    std::string projectRoot = "Assets/Q9/";
    std::string resRoot = "Assets/Q9/Res/";
    std::string resRootNew = "Assets/Q9/ResNew/";
    std::string gamePlaySceneName = "KVN_WorldMap";
    std::string mapResRoot = "Assets/Q9/Res/Map/";
    std::string weatherSystemResRoot = "Assets/Q9/Res/Map/WeatherSystem/";
    std::string configResRoot = "Assets/Q9/Res/config/";
    std::string audioResRoot = "Assets/Q9/Res/Audio/";
    std::string effectResRoot = "Assets/Q9/Res/Effect/";
    std::string uiResRoot = "Assets/Q9/Res/UI/";
    std::string uiAtlasResRoot = "Assets/Q9/Res/UI/Atlas/";
    std::string uiEmojiResRoot = "Assets/Q9/Res/Emoji/";
    std::string uiPrefabResRoot = "Assets/Q9/Res/UI/Prefab/";
    std::string uiPrefabResRootNew = "Assets/Q9/ResNew/UI/Prefab/";
    /// Spending fewer gems than this is not confirmed.
    int32_t gemConsumeConfirmMinCnt = 100;

    static void RegisterType();
};

/// Reads the GameConfigDef record at the time of each call.
class GameConfig {
public:
    /// The record, or the defaults where there is none.
    [[nodiscard]] static const GameConfigDef& Config();

    [[nodiscard]] static std::string ProjectRoot() { return Config().projectRoot; }
    [[nodiscard]] static std::string MiniGamesRoot() { return ProjectRoot() + "MiniGames/"; }
    [[nodiscard]] static std::string ResRoot() { return Config().resRoot; }
    [[nodiscard]] static std::string ResRootNew() { return Config().resRootNew; }
    [[nodiscard]] static std::string GamePlaySceneName() { return Config().gamePlaySceneName; }
    [[nodiscard]] static std::string MapResRoot() { return Config().mapResRoot; }
    [[nodiscard]] static std::string WeatherSystemResRoot() { return Config().weatherSystemResRoot; }
    [[nodiscard]] static std::string ConfigResRoot() { return Config().configResRoot; }
    [[nodiscard]] static std::string EffectResRoot() { return Config().effectResRoot; }
    [[nodiscard]] static std::string UIResRoot() { return Config().uiResRoot; }
    [[nodiscard]] static std::string UIAtlasResRoot() { return Config().uiAtlasResRoot; }
    [[nodiscard]] static std::string UIEmojiResRoot() { return Config().uiEmojiResRoot; }
    [[nodiscard]] static std::string UIPrefabResRoot() { return Config().uiPrefabResRoot; }
    [[nodiscard]] static std::string UIPrefabResRootNew() { return Config().uiPrefabResRootNew; }
    [[nodiscard]] static int32_t GemConsumeConfirmMinCnt() { return Config().gemConsumeConfirmMinCnt; }
};

} // namespace KVNConfig
