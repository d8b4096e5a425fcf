// Finds things in a boot screen's layout, which may leave out whatever a game has no use for.
#pragma once

#include "boot/controller/GameBoot.h"
#include "platform/engine/SceneObject.h"

#include <string_view>

namespace KVN::Boot {

/// The boot controller's object; until that has woken, the object of its name.
[[nodiscard]] inline Engine::Ref<Engine::SceneObject> BootRoot() {
    const auto root = GameBoot::LogoRoot();
    return root ? root : Engine::SceneObject::Find("Logo");
}

/// By its exact path, active or not. Null without a parent or such a child.
[[nodiscard]] inline Engine::Ref<Engine::SceneObject> ChildAt(Engine::SceneObject* parent, std::string_view path) {
    const auto child = parent ? parent->GetTransform()->Find(path) : nullptr;
    return child ? child->GetSceneObject() : nullptr;
}

/// An empty path names the object itself.
template <class T>
[[nodiscard]] Engine::Ref<T> ComponentAt(Engine::SceneObject* parent, std::string_view path = {}) {
    const auto holder = path.empty() ? Engine::Ref(parent) : ChildAt(parent, path);
    return holder ? holder->GetComponent<T>() : nullptr;
}

} // namespace KVN::Boot
