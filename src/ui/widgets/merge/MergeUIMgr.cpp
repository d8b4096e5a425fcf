/*
 * Keeps a table of atlas settings and, when a sprite atlas is registered, puts its texture into
 * the material configured for it. MergeUIMgr::Init fills the table and sets the loader callback,
 * both held in one Registry that the two classes share. OnAtlasRequested then looks the atlas up
 * by name, loads the material through the callback and takes the texture from a named sprite. A
 * missing piece ends the step early, with a log entry in debug mode alone.
 */
#include "ui/widgets/merge/MergeUIMgr.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/io/Path.h"
#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"

namespace KVN::MergeUI {
namespace {

struct Registry {
    Base::OrderedMap<std::string, MergeUISettingObj> Atlases;
    MaterialLoader GetMaterial;
    bool IsDebug = false;
};

Registry& State() {
    static Base::Immortal<Registry> s_Registry;
    return *s_Registry;
}

void Complain(std::string_view message) {
    if (State().IsDebug) {
        Engine::Log::Error(message);
    }
}

} // namespace

void MergeUISetting::RegisterType() {
    Reflect::Class<MergeUISettingObj>()
        .Field("atlasPath", &MergeUISettingObj::atlasPath)
        .Field("materialPath", &MergeUISettingObj::materialPath)
        .Field("materialField", &MergeUISettingObj::materialField)
        .Field("defaultSpriteName", &MergeUISettingObj::defaultSpriteName);
    Reflect::Class<MergeUISetting>().Base<Engine::DataAsset>().Field("_objList", &MergeUISetting::_objList);
}

void MergeUIMgr::Init(bool enableDebug, const MergeUISetting* setting, MaterialLoader func) {
    MergeUIAtlasLoader::BasicInit();
    // Set before the checks below, as Complain stays silent without it. Emptying the table here
    // means that a null setting or loader leaves no atlas configured.
    State().IsDebug = enableDebug;
    State().Atlases = {};
    if (!setting) {
        return Complain("[MergeUIMgr] MergeUISetting is null, pls check");
    }
    if (!func) {
        return Complain("[MergeUIMgr] func is null, pls check");
    }
    MergeUIAtlasLoader::Init(std::move(func));
    for (const MergeUISettingObj& entry : setting->_objList) {
        // The key has to equal the atlas's own name: "ui/icons.spriteatlas" is stored as "icons".
        State().Atlases.Add(Base::Path::FileNameWithoutExtension(entry.atlasPath), entry);
    }
}

const MergeUISettingObj* MergeUIMgr::CheckAtlas(const std::string& name) {
    if (State().Atlases.empty()) {
        // An empty table is worth a message, but the lookup still runs and answers null.
        Complain("[MergeUIMgr] atlasList is null or empty pls check");
    }
    return State().Atlases.Find(name);
}

bool MergeUIMgr::IsDebug() {
    return State().IsDebug;
}

void MergeUIAtlasLoader::Init(MaterialLoader func) {
    State().GetMaterial = std::move(func);
}

void MergeUIAtlasLoader::BasicInit() {
    Engine::SpriteAtlas::Registered.AddOnce(&OnAtlasRequested);
}

void MergeUIAtlasLoader::OnAtlasRequested(Engine::Ref<Engine::SpriteAtlas> atlas) {
    const MergeUISettingObj* configured = MergeUIMgr::CheckAtlas(atlas->Name());
    if (!configured) {
        return;
    }
    // Copies, because the loader is the caller's code: should it call MergeUIMgr::Init, the table
    // would be replaced and the pointer left dangling.
    const MergeUISettingObj entry = *configured;
    const MaterialLoader getMaterial = State().GetMaterial;
    if (!getMaterial) {
        return Complain("[MergeUIAtlasLoader] GetMaterial Func is null, pls check");
    }
    const auto material = getMaterial(entry.materialPath);
    if (!material) {
        return Complain("[MergeUIAtlasLoader] material : " + entry.materialPath + " is null, pls check");
    }
    const auto sprite = atlas->GetSprite(entry.defaultSpriteName);
    if (!sprite) {
        return Complain("[MergeUIAtlasLoader] atlas : " + atlas->Name() + " not contains sprite " +
                        entry.defaultSpriteName + ", pls check");
    }
    material->SetTexture(entry.materialField, sprite->GetTexture());
}

} // namespace KVN::MergeUI
