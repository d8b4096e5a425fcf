#pragma once

#include "platform/engine/SceneObject.h"

#include <string_view>

namespace KVN {

/// Owns the object that all window groups stand under. It survives scene changes.
class UIMgr {
public:
    /// Creates the root unless it exists.
    static void Initialize();
    [[nodiscard]] static Engine::Ref<Engine::SceneObject> UIRoot() noexcept { return s_UIRoot; }

    /// Starts merged rendering from its settings asset.
    static void InitMergeUI();

    /// The exact path first, then name by name; with `fuzzy`, each at any depth below the last.
    [[nodiscard]] static Engine::Ref<Engine::SceneObject> GetChildByPath(Engine::SceneObject* root,
                                                                         std::string_view path, bool fuzzy = true);

private:
    static inline Engine::Ref<Engine::SceneObject> s_UIRoot;
};

} // namespace KVN
