/*
 * Builds scene objects, wakes them into a scene, tracks which are active and takes them down. An
 * object starts inert; Wake links it to a scene, then the active flags of the whole subtree are
 * settled before Reconcile runs on the components affected. Destruction runs the hooks of the
 * subtree first and retires the objects only afterwards. Hooks may change the hierarchy or the
 * component lists, so loops that run them go by index, over copies, or check again before each
 * step.
 */
#include "platform/engine/SceneObject.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/Internals.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

#include <algorithm>

namespace Engine {
namespace {

// Searches depth first, a node before its children. `searchBelow` lets the path start at a deeper
// node too. For "a/b" under a root r, r does not match, so its child a is tried with the whole
// path; a matches, and its child b is then tried with "b" alone and returned.
Ref<SceneObject> FindActive(Transform& node, std::string_view path, bool searchBelow) {
    // Nothing below an inactive node is active, so its whole subtree is skipped.
    if (!node.GetSceneObject()->ActiveInHierarchy()) {
        return nullptr;
    }
    const size_t slash = path.find('/');
    const bool matches = node.Name() == path.substr(0, slash);
    if (matches && slash == std::string_view::npos) {
        return node.GetSceneObject();
    }
    for (Transform* child : node.ChildView()) {
        // Once a part of the path has matched, the rest must continue at a direct child, hence
        // `false` here.
        Ref<SceneObject> found = matches ? FindActive(*child, path.substr(slash + 1), false) : nullptr;
        if (found || (searchBelow && (found = FindActive(*child, path, true)))) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

SceneObject::SceneObject() {
    m_SceneObject = this;
    m_Transform = Engine::Create<Transform>();
    m_Transform->m_SceneObject = this;
    // The transform holds the first slot from the start; ReplaceTransform relies on that when it
    // overwrites front().
    m_Components.push_back(m_Transform);
}

Ref<SceneObject> SceneObject::Create(std::string name, Transform* parent) {
    const Ref<SceneObject> object = CreateInert(std::move(name));
    object->Wake(parent);
    return object;
}

Ref<SceneObject> SceneObject::CreateInert(std::string name) {
    const auto object = Adopt(std::unique_ptr<SceneObject>(new SceneObject())).As<SceneObject>();
    object->SetName(std::move(name));
    return object;
}

void SceneObject::Wake(Transform* parent, Scene* scene) {
    if (!IsInert() || m_Transform->m_Parent != nullptr || IsBeingDestroyed()) {
        throw Base::InvalidOperationException("'" + Name() + "' is not the root of an inert hierarchy.");
    }
    // Linking an object below its own descendant would close the hierarchy into a loop.
    if (parent != nullptr && parent->IsChildOf(m_Transform)) {
        throw Base::InvalidOperationException("'" + Name() + "' cannot wake below itself.");
    }
    // Held as a handle because the hooks run by RefreshActivity may destroy the parent before it
    // is notified.
    const Ref<SceneObject> host = parent ? parent->m_SceneObject : nullptr;
    if (parent ? parent->m_SceneObject->IsBeingDestroyed() : scene && scene->IsBeingDestroyed()) {
        // It shares the fate of the place it was meant for.
        Destroy(this);
        return;
    }
    // Done while still inert, so that the activity pass below finds the added components already
    // in the list.
    AddMissingRequirements();
    // Scene::Active() may create a scene, so it is called only when neither a parent nor a scene
    // was given.
    m_Transform->Relink(parent, scene || parent ? scene : Scene::Active().Get());
    RefreshActivity();
    if (host) {
        host->NotifyChildrenChanged();
    }
}

void SceneObject::WakeTogether(std::span<const Ref<SceneObject>> roots, Scene& scene) {
    std::vector<Component*> affected;
    for (const Ref<SceneObject>& root : roots) {
        // With its own flag off, the root wakes as inactive and Wake collects no components. The
        // flag is then restored and the components gathered into `affected`, so reconciling starts
        // only after the last root is linked.
        const bool active = std::exchange(root->m_ActiveSelf, false);
        root->Wake(nullptr, &scene);
        root->m_ActiveSelf = active;
        root->UpdateActiveFlags(affected);
    }
    for (Component* component : affected) {
        component->Reconcile();
    }
}

void SceneObject::AddMissingRequirements() {
    // By index: the list grows, and what is added may have requirements of its own.
    for (size_t i = 0; i < m_Components.size(); ++i) {
        // A failure is logged for the one component, and the others still get their requirements.
        LogExceptions([&] { m_Components[i]->AddRequiredComponents(*this); });
    }
    for (size_t i = 0; i < m_Transform->m_Children.size(); ++i) {
        m_Transform->m_Children[i]->m_SceneObject->AddMissingRequirements();
    }
}

Ref<SceneObject> SceneObject::Find(std::string_view path) {
    const bool rootsOnly = path.starts_with('/');
    std::vector<Ref<Scene>> scenes = Scene::All();
    // All() leaves the persistent scene out, so it is added here and searched last.
    scenes.push_back(Scene::Persistent());
    for (const Ref<Scene>& scene : scenes) {
        for (Transform* root : scene->m_Roots) {
            // "/a" is searched as "a" among the roots only, while "a" may match at any depth.
            if (const Ref<SceneObject> found = FindActive(*root, path.substr(rootsOnly ? 1 : 0), !rootsOnly)) {
                return found;
            }
        }
    }
    return nullptr;
}

Ref<Scene> SceneObject::GetScene() const noexcept {
    return m_Scene;
}

void SceneObject::KeepAcrossScenes() {
    if (IsInert() || IsBeingDestroyed()) {
        return;
    }
    if (m_Transform->m_Parent != nullptr) {
        return Log::Warning("Only a root can be kept across scenes, and '" + Name() + "' has a parent.");
    }
    Scene::Persistent()->MoveHere(*this);
}

void SceneObject::SetSceneBelow(Scene* scene) {
    // An object and everything below it share one scene, so an unchanged scene here means that
    // there is nothing to do further down.
    if (std::exchange(m_Scene, scene) == scene) {
        return;
    }
    for (Transform* child : m_Transform->m_Children) {
        child->m_SceneObject->SetSceneBelow(scene);
    }
}

void SceneObject::SetActive(bool active) {
    m_ActiveSelf = active;
    RefreshActivity();
}

void SceneObject::RefreshActivity() {
    // Pooled objects are switched in every frame, so the buffer is kept. A hook that gets here again finds it taken.
    static Base::Immortal<std::vector<Component*>> s_Spare;
    // Taking the buffer leaves an empty one behind, so a nested call fills its own list and not
    // the one being walked here.
    std::vector<Component*> affected = std::exchange(*s_Spare, {});
    UpdateActiveFlags(affected);
    for (Component* component : affected) {
        component->Reconcile();
    }
    // Empties the list but keeps its capacity, so no component pointers linger until the next
    // call.
    affected.clear();
    *s_Spare = std::move(affected);
}

// Reads the parent's flag, which must be up to date already; the recursion therefore settles each
// node before its children.
void SceneObject::UpdateActiveFlags(std::vector<Component*>& affected) {
    const Transform* parent = m_Transform->m_Parent;
    const bool active =
        m_ActiveSelf && !IsInert() && !IsBeingDestroyed() && (!parent || parent->m_SceneObject->m_ActiveInHierarchy);
    // Children depend on this flag alone among those above them, so if it stays the same theirs do
    // too. When a parent is switched off, a child that was already inactive ends the descent
    // there.
    if (std::exchange(m_ActiveInHierarchy, active) == active) {
        return;
    }
    affected.insert(affected.end(), m_Components.begin(), m_Components.end());
    for (Transform* child : m_Transform->m_Children) {
        child->m_SceneObject->UpdateActiveFlags(affected);
    }
}

void SceneObject::SetLayer(int layer) {
    Layers::Check(layer);
    m_Layer = layer;
}

Ref<Component> SceneObject::AddComponent(const Reflect::Type& type) {
    return AddComponent(type.New<Component>());
}

Ref<Component> SceneObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) {
        throw Base::ArgumentNullException("There is no component to add.");
    }
    if (!IsInert()) {
        // Requirements go in first, so they are present when the new component is reconciled. On
        // an inert object this waits for Wake.
        component->AddRequiredComponents(*this);
    }
    // Adding the requirements may have run hooks that destroyed this object.
    if (!IsAlive()) {
        Detail::ThrowMissingObject(typeid(this), true);
    }
    auto* transform = dynamic_cast<Transform*>(component.get());
    // A plain Transform, or one of the type already present, adds nothing: the present transform
    // is returned and the new one is discarded.
    if (transform != nullptr &&
        (typeid(*transform) == typeid(Transform) || typeid(*transform) == typeid(*m_Transform))) {
        return m_Transform;
    }
    // Adopt takes the ownership, so the plain pointer is kept for the steps after it.
    Component* added = component.get();
    Adopt(std::move(component));
    added->m_SceneObject = this;
    if (transform != nullptr) {
        ReplaceTransform(*transform);
    } else {
        m_Components.push_back(added);
    }
    added->Reconcile();
    return added;
}

Ref<Component> SceneObject::GetOrAddComponent(const Reflect::Type& type) {
    const Ref<Component> present = GetComponent(type);
    return present ? present : AddComponent(type);
}

void SceneObject::ReplaceTransform(Transform& replacement) {
    Transform& old = *m_Transform;
    const Vector3 position = old.LocalPosition();
    // The replacement takes over the same slot, which keeps the order among the siblings.
    if (std::vector<Transform*>* siblings = old.Siblings()) {
        *std::find(siblings->rbegin(), siblings->rend(), &old) = &replacement;
    }
    m_Components.front() = m_Transform = &replacement;
    // The links are moved, not copied, so the old transform has no parent or children left when it
    // is torn down below.
    replacement.m_Parent = std::exchange(old.m_Parent, nullptr);
    replacement.m_Children = std::exchange(old.m_Children, {});
    for (Transform* child : replacement.m_Children) {
        child->m_Parent = &replacement;
    }
    replacement.m_LocalRotation = old.m_LocalRotation;
    replacement.m_LocalScale = old.m_LocalScale;
    replacement.MarkChanged();
    // In this order a new rectangle counts the position from its anchors, and so starts out centred on its parent.
    replacement.SetLocalPosition(position);
    replacement.OnReparented();
    for (const Ref<Transform>& child : replacement.Children()) {
        child->OnReparented();
    }
    if (ObjectTable::BeginDestroy(old)) {
        old.TearDown();
    }
    ObjectTable::Retire(old);
}

void SceneObject::TearDown() {
    // An object being destroyed counts as inactive, so this switches off the subtree and
    // reconciles its components before the destroy hooks run.
    RefreshActivity();
    std::vector<SceneObject*> doomed;
    RunDestroyHooks(doomed);

    // Read after the hooks, which may have moved the object, and before Unlink detaches it.
    const Transform* parent = m_Transform->m_Parent;
    m_Transform->Unlink();
    // Retiring waits until the hooks of the whole subtree have run, so that they can still reach
    // each other's objects.
    for (SceneObject* object : doomed) {
        for (Component* component : object->m_Components) {
            ObjectTable::Retire(*component);
        }
        ObjectTable::Retire(*object);
    }
    if (parent != nullptr) {
        parent->m_SceneObject->NotifyChildrenChanged();
    }
}

void SceneObject::RunDestroyHooks(std::vector<SceneObject*>& doomed) {
    doomed.push_back(this);
    // The size is read again each time, so a component that a hook adds is torn down as well.
    for (size_t i = 0; i < m_Components.size(); ++i) {
        if (ObjectTable::BeginDestroy(*m_Components[i])) {
            m_Components[i]->TearDown();
        }
    }
    // Copied because hooks may relink children while the loop below runs. Each child's parent is
    // checked again before it is destroyed.
    std::vector<SceneObject*> children;
    for (const Transform* child : m_Transform->m_Children) {
        children.push_back(child->m_SceneObject);
    }
    for (SceneObject* child : children) {
        // A hook may have moved it to safety.
        if (child->m_Transform->m_Parent == m_Transform && ObjectTable::BeginDestroy(*child)) {
            child->RunDestroyHooks(doomed);
        }
    }
}

void SceneObject::Notify(const std::function<void(Component&)>& hook) {
    if (!m_ActiveInHierarchy) {
        return;
    }
    // Walks a copy, since a hook may add components. The active flag is tested before each one, so
    // a hook that deactivates the object silences the rest.
    for (Component* component : std::vector(m_Components)) {
        if (m_ActiveInHierarchy && component->m_Created && !component->IsBeingDestroyed()) {
            LogExceptions([&] { hook(*component); });
        }
    }
}

void SceneObject::NotifyBelow(void (Component::*hook)()) {
    if (!m_ActiveInHierarchy) {
        return;
    }
    Notify([&hook](Component& component) { (component.*hook)(); });
    // The children are copied for the same reason. An inactive child returns at once, and so its
    // subtree is not told.
    for (const Transform* child : std::vector(m_Transform->m_Children)) {
        child->m_SceneObject->NotifyBelow(hook);
    }
}

void SceneObject::NotifyParentChanging() {
    NotifyBelow(&Component::OnBeforeParentChanged);
}

void SceneObject::NotifyParentChanged() {
    NotifyBelow(&Component::OnParentChanged);
}

void SceneObject::NotifyChildrenChanged() {
    Notify(&Component::OnChildrenChanged);
}

void SceneObject::NotifyRectSizeChanged() {
    Notify(&Component::OnRectSizeChanged);
}

void SceneObject::NotifyVisibilityChanged(bool visible) {
    // An object also stops being visible by being deactivated, and its components must hear of that.
    for (Component* component : std::vector(m_Components)) {
        if (component->m_Created && !component->IsBeingDestroyed()) {
            LogExceptions([&] { component->OnVisibilityChanged(visible); });
        }
    }
}

void SceneObject::NotifyTriggerEnter(Component& other) {
    Notify([&](Component& component) { component.OnTriggerEnter(other); });
}

void SceneObject::NotifyTriggerStay(Component& other) {
    Notify([&](Component& component) { component.OnTriggerStay(other); });
}

void SceneObject::NotifyTriggerExit(Component& other) {
    Notify([&](Component& component) { component.OnTriggerExit(other); });
}

bool SceneObject::SendMessage(std::string_view name, const Base::Value& argument) {
    bool taken = false;
    // `|=` does not stop at the first taker, so later components are offered the message too. On
    // an inactive object nobody is asked and the result is false.
    Notify([&](Component& component) { taken |= component.OnMessage(name, argument); });
    return taken;
}

namespace {

/// `GetComponent<T>()` for callers by name.
Ref<Component> GetComponentOf(SceneObject& object, std::span<const std::type_info* const> types) {
    // Only the first type is read, which relies on the method being registered below with one type
    // argument.
    const Reflect::Type* type = Reflect::Find(*types[0]);
    if (type == nullptr) {
        throw Base::ArgumentException("GetComponent needs a registered component type.");
    }
    return object.GetComponent(*type);
}

} // namespace

// ActiveSelf is registered with a getter alone; callers by name change it through the SetActive
// method.
void SceneObject::RegisterType() {
    Reflect::Class<SceneObject>("Engine.SceneObject")
        .Base<Object>()
        .Property("ActiveSelf", &SceneObject::ActiveSelf)
        .Property("ActiveInHierarchy", &SceneObject::ActiveInHierarchy)
        .Property("Layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property("Transform", &SceneObject::GetTransform)
        .Method("SetActive", &SceneObject::SetActive)
        .Method("Find", &SceneObject::Find)
        .InstanceGenericMethod("GetComponent", 1, &GetComponentOf);
}

} // namespace Engine
