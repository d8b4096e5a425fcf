#pragma once

#include "platform/engine/Scene.h"
#include "platform/engine/assets/AsyncOperation.h"

namespace Engine {

enum class SceneLoadMode { Single, Additive };

/// Loads ".scene" files by asset path or by file name, from the loaded bundles or else the built-in resources.
/// A scene that cannot be built leaves the loaded ones as they are.
class SceneLoader {
public:
    /// Throws FileNotFoundException or InvalidDataException.
    static Ref<Scene> Load(std::string_view name, SceneLoadMode mode = SceneLoadMode::Single);
    /// Builds the scene in the next frame and starts it in the one after; a faulty file fails the operation's task.
    /// Without such a scene it logs an error and answers null.
    static std::shared_ptr<AsyncOperation> LoadAsync(std::string name, SceneLoadMode mode = SceneLoadMode::Single);

    /// False, or null, when no such scene is loaded.
    static bool Unload(std::string_view name);
    static std::shared_ptr<AsyncOperation> UnloadAsync(std::string_view name);
};

} // namespace Engine
