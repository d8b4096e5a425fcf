#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

#include <span>
#include <string_view>

namespace Engine {

class Scene;

/// A named node of a scene: a transform and a list of components.
class SceneObject final : public Object, public ComponentQueries {
public:
    /// An active object at the origin of `parent`, or a root of the active scene.
    static Ref<SceneObject> Create(std::string name = "Object", Transform* parent = nullptr);

    /// An object in no scene, on which no hook runs: a template, or a hierarchy still being loaded or cloned.
    /// Inert objects can be parented to each other, and only to each other.
    static Ref<SceneObject> CreateInert(std::string name = "Object");
    [[nodiscard]] bool IsInert() const noexcept { return m_Scene == nullptr; }
    /// Brings an inert root and all below it to life under `parent`, keeping its local placement, or else as a root
    /// of `scene` (the active one by default).
    void Wake(Transform* parent = nullptr, Scene* scene = nullptr);
    /// Wakes inert roots into a scene so that the first hook to run already finds them all there.
    static void WakeTogether(std::span<const Ref<SceneObject>> roots, Scene& scene);

    /// The first active object of that name, or at the end of that "a/b" path, in any scene. "/a" must be a root.
    [[nodiscard]] static Ref<SceneObject> Find(std::string_view path);

    [[nodiscard]] Ref<Transform> GetTransform() const noexcept { return m_Transform; }
    /// Null while inert.
    [[nodiscard]] Ref<Scene> GetScene() const noexcept;
    /// Moves a root to the scene that is never unloaded. Any other object shares its root's fate: it logs a warning.
    void KeepAcrossScenes();

    [[nodiscard]] bool ActiveSelf() const noexcept { return m_ActiveSelf; }
    [[nodiscard]] bool ActiveInHierarchy() const noexcept { return m_ActiveInHierarchy; }
    void SetActive(bool active);

    /// From 0 to 31; see Layers.
    [[nodiscard]] int Layer() const noexcept { return m_Layer; }
    void SetLayer(int layer);
    [[nodiscard]] const std::string& Tag() const noexcept { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }

    /// On an active object, OnCreate and OnEnable have run when these return. A class derived from Transform takes
    /// the place of the present transform, with its placement and children; handles to the old one go dead.
    template <std::derived_from<Component> T, class... Args>
    Ref<T> AddComponent(Args&&... args) {
        return AddComponent(std::make_unique<T>(std::forward<Args>(args)...)).template As<T>();
    }
    Ref<Component> AddComponent(const Reflect::Type& type);
    Ref<Component> AddComponent(std::unique_ptr<Component> component);

    template <std::derived_from<Component> T>
    Ref<T> GetOrAddComponent() {
        const Ref<T> present = GetComponent<T>();
        return present ? present : AddComponent<T>();
    }
    Ref<Component> GetOrAddComponent(const Reflect::Type& type);

    /// The transform first. Adding or destroying a component invalidates the view.
    [[nodiscard]] std::span<Component* const> Components() const noexcept { return m_Components; }

    /// Offers a named message to each component, and says whether any took it.
    bool SendMessage(std::string_view name, const Base::Value& argument = {});

    /// For the UI, the renderer and physics: each runs the matching hook of this object's components.
    void NotifyRectSizeChanged();
    void NotifyVisibilityChanged(bool visible);
    void NotifyTriggerEnter(Component& other);
    void NotifyTriggerStay(Component& other);
    void NotifyTriggerExit(Component& other);

    static void RegisterType();

private:
    friend class Application;
    friend class Component;
    friend class Scene;
    friend class Transform;

    SceneObject();

    void TearDown() override;
    /// Runs the last hooks here and below, while every handle still works, and lists the objects that got them.
    void RunDestroyHooks(std::vector<SceneObject*>& doomed);
    void ReplaceTransform(Transform& replacement);
    void AddMissingRequirements();
    void SetSceneBelow(Scene* scene);
    /// Brings the active flags below here up to date, then runs the hooks that follow from them.
    void RefreshActivity();
    void UpdateActiveFlags(std::vector<Component*>& affected);

    void Notify(const std::function<void(Component&)>& hook);
    void NotifyBelow(void (Component::*hook)());
    void NotifyParentChanging();
    void NotifyParentChanged();
    void NotifyChildrenChanged();

    Transform* m_Transform = nullptr;
    Scene* m_Scene = nullptr;
    std::vector<Component*> m_Components;
    std::string m_Tag;
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = false;
};

} // namespace Engine
