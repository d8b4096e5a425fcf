#pragma once

#include "platform/engine/assets/Asset.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Material;
class SpriteAtlas;
} // namespace Engine

namespace KVN::MergeUI {

/// Which material takes the texture of which atlas.
struct MergeUISettingObj {
    /// Only the file name counts.
    std::string atlasPath;
    std::string materialPath;
    /// The material's texture property.
    std::string materialField;
    /// Any sprite of the atlas: its texture stands for the atlas's.
    std::string defaultSpriteName;
};

class MergeUISetting : public Engine::DataAsset {
public:
    std::vector<MergeUISettingObj> _objList;

    static void RegisterType();
};

using MaterialLoader = std::function<Engine::Ref<Engine::Material>(const std::string& path)>;

/// The atlases whose textures go into merge materials.
class MergeUIMgr {
public:
    /// Replaces all earlier settings. An atlas that is named twice throws ArgumentException.
    static void Init(bool enableDebug, const MergeUISetting* setting, MaterialLoader func);
    /// The settings for the atlas of that name, good until the next Init; null when there are none.
    [[nodiscard]] static const MergeUISettingObj* CheckAtlas(const std::string& name);
    /// Whether faulty settings are logged.
    [[nodiscard]] static bool IsDebug();
};

/// Writes the texture of each configured atlas into its material whenever the atlas is registered.
class MergeUIAtlasLoader {
public:
    static void Init(MaterialLoader func);

private:
    friend class MergeUIMgr;

    static void BasicInit();
    static void OnAtlasRequested(Engine::Ref<Engine::SpriteAtlas> atlas);
};

} // namespace KVN::MergeUI
