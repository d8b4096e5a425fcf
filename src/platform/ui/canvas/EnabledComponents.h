#pragma once

#include "platform/engine/SceneObject.h"

namespace Engine {

/// Calls `visit` with each active and enabled T on the object, in order, without allocating. `visit` may add
/// components.
template <class T, class Visit>
void ForEachEnabled(const Component& onObject, Visit&& visit) {
    const SceneObject* owner = onObject.GetSceneObject();
    for (size_t i = 0; owner && i < owner->Components().size(); ++i) {
        Component* component = owner->Components()[i];
        if (T* match = component->IsActiveAndEnabled() ? dynamic_cast<T*>(component) : nullptr) {
            visit(*match);
        }
    }
}

template <class T>
[[nodiscard]] bool HasEnabled(const Component& onObject) {
    bool found = false;
    ForEachEnabled<T>(onObject, [&](T&) { found = true; });
    return found;
}

} // namespace Engine
