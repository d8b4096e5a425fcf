#pragma once

#include "platform/engine/SceneObject.h"

namespace KVNCore::Script::Utils::Extension {

/// A base for components that keep their transform and scene object at hand, taken once when they are created.
class CachedParamsComponent : public Engine::Component {
public:
    [[nodiscard]] Engine::Ref<Engine::Transform> transform() const noexcept { return m_CachedTransform; }
    [[nodiscard]] Engine::Ref<Engine::SceneObject> gameObject() const noexcept { return m_CachedObject; }
    [[nodiscard]] bool IsInitialized() const noexcept { return m_IsInitialized; }

    /// True for the one call that did the work. An override calls this one first.
    virtual bool Initialize() {
        if (m_IsInitialized) {
            return false;
        }
        m_CachedTransform = GetTransform();
        m_CachedObject = GetSceneObject();
        m_IsInitialized = true;
        return true;
    }

protected:
    void OnCreate() override { Initialize(); }

    Engine::Ref<Engine::Transform> m_CachedTransform;
    Engine::Ref<Engine::SceneObject> m_CachedObject;
    bool m_IsInitialized = false;
};

} // namespace KVNCore::Script::Utils::Extension
