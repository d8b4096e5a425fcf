/*
 * Finds a scene by name in the asset stores, builds its objects inert from the JSON text, and then
 * starts it: the Scene is created, the others unloaded if asked, and the objects woken. Immediate
 * and asynchronous loading share SceneFile; the first runs Build and Start in one call, the second
 * in two steps. Build comes first because it throws on a faulty file, while Start already changes
 * what is loaded. Unloading finds the scene by name and destroys it, at once or in a step.
 */
#include "platform/engine/assets/SceneLoader.h"

#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetStore.h"
#include "platform/engine/assets/Serializer.h"

#include <fmt/format.h>

#include <filesystem>

namespace Engine {
namespace {

using Roots = std::vector<Ref<SceneObject>>;

struct SceneFile {
    std::string Path;
    // Keeps the bytes in memory until an asynchronous load comes to its first step.
    SharedBytes Content;

    [[nodiscard]] Roots Build() const {
        try {
            return Serializer::LoadScene(Base::Json::Parse(Base::DecodeText(Content.View)));
        } catch (const Base::Exception& error) {
            throw Base::InvalidDataException(fmt::format("{}: {}", Path, error.Message()));
        }
    }

    Ref<Scene> Start(const Roots& roots, SceneLoadMode mode) const {
        // The scene takes the file name without folder and extension: "maps/Town.scene" becomes
        // "Town".
        const Ref<Scene> scene = Scene::Create(std::filesystem::path(Path).stem().string(), Path);
        if (mode == SceneLoadMode::Single) {
            scene->UnloadOthers();
        }
        SceneObject::WakeTogether(roots, *scene);
        // Tested only after the waking, so that Loaded is not raised for a scene that is gone by
        // then.
        if (scene) {
            RaiseLogged(Scene::Loaded, *scene);
        }
        return scene;
    }
};

std::optional<SceneFile> FindScene(std::string_view name) {
    for (const AssetStore* store : AssetStore::All()) {
        for (const std::string& path : store->Paths()) {
            if (path.ends_with(AssetStore::SceneExtension) && AssetStore::IsNameOf(name, path)) {
                // The first match wins, in the order of the stores and of their paths. A file that
                // cannot be read still counts as found, with empty content.
                return SceneFile{path, store->Read(path).value_or(SharedBytes())};
            }
        }
    }
    return std::nullopt;
}

std::string DescribeAbsent(std::string_view name) {
    return fmt::format("The scene '{}' is neither built in nor in a loaded bundle.", name);
}

class SceneLoad final : public AsyncOperation {
public:
    SceneLoad(SceneFile file, SceneLoadMode mode) : m_File(std::move(file)), m_Mode(mode) {}

private:
    static constexpr float Built = 0.9f;

    void Step() override {
        // The progress also tells which half is due: below 0.9 the objects are built, and at 0.9
        // the scene is started and the progress set to 1.
        if (m_Progress < Built) {
            m_Roots = m_File.Build();
            m_Progress = Built;
        } else {
            m_File.Start(m_Roots, m_Mode);
            m_Progress = 1;
        }
    }

    SceneFile m_File;
    SceneLoadMode m_Mode;
    Roots m_Roots;
};

class SceneUnload final : public AsyncOperation {
public:
    explicit SceneUnload(Ref<Scene> scene) : m_Scene(scene) {}

private:
    void Step() override {
        DestroyImmediate(m_Scene);
        m_Progress = 1;
    }

    Ref<Scene> m_Scene;
};

} // namespace

Ref<Scene> SceneLoader::Load(std::string_view name, SceneLoadMode mode) {
    const std::optional<SceneFile> file = FindScene(name);
    if (!file) {
        throw Base::FileNotFoundException(DescribeAbsent(name));
    }
    return file->Start(file->Build(), mode);
}

std::shared_ptr<AsyncOperation> SceneLoader::LoadAsync(std::string name, SceneLoadMode mode) {
    std::optional<SceneFile> file = FindScene(name);
    if (!file) {
        Log::Error(DescribeAbsent(name));
        return nullptr;
    }
    return AsyncOperation::Start<SceneLoad>(std::move(*file), mode);
}

bool SceneLoader::Unload(std::string_view name) {
    const Ref<Scene> scene = Scene::Find(name);
    // Noted before the destruction, because the handle may read as null after it.
    const bool found = scene != nullptr;
    DestroyImmediate(scene);
    return found;
}

std::shared_ptr<AsyncOperation> SceneLoader::UnloadAsync(std::string_view name) {
    const Ref<Scene> scene = Scene::Find(name);
    return scene ? AsyncOperation::Start<SceneUnload>(scene) : nullptr;
}

} // namespace Engine
