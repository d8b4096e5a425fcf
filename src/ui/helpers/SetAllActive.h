#pragma once

#include "platform/engine/SceneObject.h"

#include <vector>

namespace KVN::UI {

/// Switches each scene object, or each component's, passing over empty entries. The list is a copy, because an object
/// that wakes may change it.
template <class T>
void SetAllActive(std::vector<Engine::Ref<T>> entries, bool active) {
    for (const Engine::Ref<T>& entry : entries) {
        if (!entry) {
            continue;
        }
        if constexpr (std::same_as<T, Engine::SceneObject>) {
            entry->SetActive(active);
        } else {
            entry->GetSceneObject()->SetActive(active);
        }
    }
}

} // namespace KVN::UI
