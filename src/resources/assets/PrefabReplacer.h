#pragma once

#include "platform/engine/Component.h"
#include "resources/assets/AssetRef.h"

namespace KVN {

/// Stands in for a heavy object template, of which it holds a copy only while it is enabled.
class PrefabReplacer final : public Engine::Component {
public:
    ResourceManagement::AssetRef prefab;
    bool loadAsync = false;
    /// Otherwise the copy stays when this is disabled.
    bool unloadPrefab = true;

    /// Whether a copy has ever arrived.
    [[nodiscard]] bool IsLoaded() const noexcept { return m_IsLoaded; }

    static void RegisterType();

private:
    void OnEnable() override;
    void OnDisable() override;
    void OnLoaded(Engine::Ref<Engine::SceneObject> copy);

    Engine::Ref<Engine::SceneObject> m_Copy;
    bool m_IsLoaded = false;
    bool m_Loading = false;
};

} // namespace KVN
