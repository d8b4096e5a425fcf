/*
 * Wraps common work on the scene hierarchy: finding a descendant, switching it on or off, and
 * listing, moving or destroying direct children. Lookups end in ObjectOf, so a failed search comes
 * out as a null object, which TrySetActive accepts. Moving and visiting children go through
 * ForEachChild, which works on a list taken beforehand.
 */
#include "core/scene/GameObjectExtensions.h"

#include "core/common/Scene.h"
#include "core/pools/Pool.h"
#include "platform/ui/canvas/RectTransform.h"

namespace KVN {

SceneObjectRef ObjectOf(const TransformRef& node) noexcept {
    return node ? node->GetSceneObject() : nullptr;
}

namespace GameObjectExtensions {

Engine::Ref<Engine::RectTransform> RectTransform(const SceneObjectRef& obj) {
    return obj->GetTransform().As<Engine::RectTransform>();
}

SceneObjectRef FindByFullPath(const SceneObjectRef& obj, std::string_view path) {
    return ObjectOf(obj->GetTransform()->Find(path));
}

SceneObjectRef Find(const SceneObjectRef& obj, std::string_view path) {
    // The null test lets a missing object reach FindChildQuietly instead of throwing here.
    return ObjectOf(Common::FindChildQuietly(obj ? obj->GetTransform() : nullptr, path));
}

SceneObjectRef FirstChild(const SceneObjectRef& obj) {
    const TransformRef node = obj->GetTransform();
    return node->ChildCount() > 0 ? ObjectOf(node->GetChild(0)) : nullptr;
}

SceneObjectRef TrySetActive(const SceneObjectRef& obj, bool active) {
    // ActiveSelf is the object's own flag, so an object that is on beneath an inactive parent is
    // not set again.
    if (obj && obj->ActiveSelf() != active) {
        obj->SetActive(active);
    }
    return obj;
}

SceneObjectRef SetActive(const SceneObjectRef& obj, std::string_view path, bool active) {
    return TrySetActive(FindByFullPath(obj, path), active);
}

void DestroyAllChildren(const SceneObjectRef& obj) {
    if (!obj) {
        return;
    }
    const TransformRef node = obj->GetTransform();
    // The children stay attached until the frame ends, so ChildCount still includes them right
    // after this returns. Three children are taken as 2, 1, 0.
    for (int index = node->ChildCount() - 1; index >= 0; --index) {
        Engine::Destroy(ObjectOf(node->GetChild(index)));
    }
}

void GetChildren(const SceneObjectRef& obj, std::vector<SceneObjectRef>& children) {
    if (!obj) {
        return D::Error("Null gameObject");
    }
    for (const Engine::Transform* child : obj->GetTransform()->ChildView()) {
        children.push_back(child->GetSceneObject());
    }
}

namespace {

void ForEachChild(const SceneObjectRef& obj, const SceneObjectHandler& handler) {
    // The handler may reparent or destroy children, as the one in TransferChildren does, which
    // would upset a walk over the live hierarchy.
    const auto children = Utility::ListPool<SceneObjectRef>::Borrow();
    GetChildren(obj, *children);
    for (const SceneObjectRef& child : *children) {
        // Tested for each child in turn, because an earlier handler call may have destroyed a
        // later child.
        if (handler && child) {
            handler(child);
        }
    }
}

} // namespace

void TransferChildren(const SceneObjectRef& obj, const SceneObjectRef& target) {
    if (!target) {
        return D::Error("Null target game object");
    }
    ForEachChild(obj,
                 [&](const SceneObjectRef& child) { child->GetTransform()->SetParent(target->GetTransform(), false); });
}

void TraverseChildren(const SceneObjectRef& obj, const SceneObjectHandler& handler) {
    if (!obj) {
        return D::Error("Null game object instance");
    }
    ForEachChild(obj, handler);
}

} // namespace GameObjectExtensions
} // namespace KVN
