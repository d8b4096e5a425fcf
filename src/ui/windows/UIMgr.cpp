/*
 * Creates the root object that window groups hang under and hands merged rendering its settings
 * and material loader. Both loads pass that root along, so Initialize has to run before
 * InitMergeUI.
 */
#include "ui/windows/UIMgr.h"

#include "app/config/GameConfig.h"
#include "platform/render/Material.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/helpers/UIHelper.h"
#include "ui/widgets/merge/MergeUIMgr.h"
#include "ui/widgets/text/DynamicFontTextureRebuildTracker.h"

namespace KVN {

void UIMgr::Initialize() {
    // A second call keeps the root that exists, and with it the groups already parented to it.
    if (s_UIRoot) {
        return;
    }
    using namespace UI;
    s_UIRoot = Engine::SceneObject::Create("UIRoot");
    s_UIRoot->KeepAcrossScenes();
    s_UIRoot->AddComponent<DynamicFontTextureRebuildTracker>();
}

void UIMgr::InitMergeUI() {
    const auto settings = ResourceMgr::Load<MergeUI::MergeUISetting>(s_UIRoot, KVNConfig::GameConfig::ResRoot() +
                                                                                   "UI/MergeUI/MergeUI.asset");
    MergeUI::MergeUIMgr::Init(
        false, settings, [](const std::string& path) { return ResourceMgr::Load<Engine::Material>(s_UIRoot, path); });
}

Engine::Ref<Engine::SceneObject> UIMgr::GetChildByPath(Engine::SceneObject* root, std::string_view path, bool fuzzy) {
    return UI::UIHelper::GetChildByPath(root, path, fuzzy);
}

} // namespace KVN
