/*
 * Swaps a copy of a template in under this component's own object while it is enabled. OnEnable
 * starts the load, directly or through a callback, and both ways end in OnLoaded, which attaches
 * the copy. OnDisable destroys it if unloadPrefab is set; otherwise m_Copy stays set and the next
 * OnEnable returns early.
 */
#include "resources/assets/PrefabReplacer.h"

#include "base/reflect/Class.h"
#include "core/common/Scene.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"

namespace KVN {

using Engine::Ref;
using Engine::SceneObject;

void PrefabReplacer::RegisterType() {
    Reflect::Class<PrefabReplacer>()
        .Base<Engine::Component>()
        .Field("prefab", &PrefabReplacer::prefab)
        .Field("loadAsync", &PrefabReplacer::loadAsync)
        .Field("unloadPrefab", &PrefabReplacer::unloadPrefab)
        .Property("IsLoaded", &PrefabReplacer::IsLoaded);
}

void PrefabReplacer::OnEnable() {
    if (m_Copy || m_Loading || prefab.assetPath.empty()) {
        return;
    }
    if (!loadAsync) {
        OnLoaded(ResourceMgr::LoadGameObject(prefab.assetPath));
        return;
    }
    // Set before the request, since OnLoaded clears it; until then a further enabling starts no
    // second load.
    m_Loading = true;
    auto receive = [self = Ref(this)](const std::string&, Ref<SceneObject> copy) {
        if (self) {
            self->OnLoaded(copy);
        } else {
            // The component is gone, so no one else would take this copy.
            Engine::Destroy(copy);
        }
    };
    ResourceMgr::LoadGameObjectAsync(prefab.assetPath, receive, true);
}

void PrefabReplacer::OnDisable() {
    if (!unloadPrefab) {
        return;
    }
    // Forgotten now: it lingers to the end of the frame, and must not pass for the copy of an enabling before then.
    const Ref<SceneObject> copy = std::exchange(m_Copy, nullptr);
    if (Engine::Application::IsPlaying()) {
        Engine::Destroy(copy);
    } else {
        Engine::DestroyImmediate(copy);
    }
}

void PrefabReplacer::OnLoaded(Ref<SceneObject> copy) {
    // Cleared on failure too, so that the next enabling tries again.
    m_Loading = false;
    if (!copy) {
        D::Error("[PrefabReplacer] Failed to load game object '{0}'", prefab.assetPath);
        return;
    }
    m_IsLoaded = true;
    m_Copy = copy;
    const auto node = copy->GetTransform();
    node->SetParent(GetTransform());
    // Set after the parenting, so the copy sits exactly on this object whatever pose it came with.
    node->SetLocalPosition(Engine::Vector3(0));
    node->SetLocalEulerAngles(Engine::Vector3(0));
    node->SetLocalScale(Engine::Vector3(1));
    Common::TraverseSetLayer(copy, GetSceneObject()->Layer());
    // An asynchronous copy can arrive after the component was disabled; the OnDisable of that time
    // found no copy to drop, so it is run again.
    if (!IsActiveAndEnabled()) {
        OnDisable();
    }
}

} // namespace KVN
