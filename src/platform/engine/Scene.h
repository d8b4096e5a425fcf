#pragma once

#include "base/Event.h"
#include "platform/engine/SceneObject.h"

namespace Engine {

/// A set of root objects that are unloaded together.
class Scene final : public Object {
public:
    /// A new, empty scene beside those already loaded. `path` is the asset it comes from, if any.
    static Ref<Scene> Create(std::string name, std::string path = {});

    /// Where new objects go. When it is unloaded the oldest other scene takes over, or else a new empty one.
    [[nodiscard]] static Ref<Scene> Active();
    static void SetActive(Scene& scene);
    /// Home of the objects that are kept across scenes. It is never unloaded, listed or found.
    [[nodiscard]] static Ref<Scene> Persistent();

    /// Oldest first.
    [[nodiscard]] static std::vector<Ref<Scene>> All();
    /// By name or by path.
    [[nodiscard]] static Ref<Scene> Find(std::string_view name);

    [[nodiscard]] const std::string& Path() const noexcept { return m_Path; }
    [[nodiscard]] std::vector<Ref<SceneObject>> Roots() const;
    /// Takes over a root of another scene. Throws ArgumentException for any other object.
    void MoveHere(SceneObject& root);

    /// Destroys the scene and its objects now.
    void Unload() { DestroyImmediate(this); }
    /// Makes this the active scene and unloads every other one.
    void UnloadOthers();

    /// Raised by whoever loads a scene, once its objects are awake.
    static inline Base::Event<Scene&> Loaded;
    /// Its objects are gone by then.
    static inline Base::Event<Scene&> Unloaded;

private:
    friend class SceneObject;
    friend class Transform;

    Scene() = default;
    static Ref<Scene> CreateUnlisted(std::string name);

    void TearDown() override;
    [[nodiscard]] bool CanBeDestroyedAlone() const noexcept override;

    std::string m_Path;
    std::vector<Transform*> m_Roots;
};

} // namespace Engine
