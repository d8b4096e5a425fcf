#pragma once

#include "core/log/D.h"
#include "platform/engine/SceneObject.h"

#include <functional>
#include <string_view>
#include <vector>

namespace Engine {
class RectTransform;
}

namespace KVN {

using SceneObjectRef = Engine::Ref<Engine::SceneObject>;
using TransformRef = Engine::Ref<Engine::Transform>;
using SceneObjectHandler = std::function<void(const SceneObjectRef&)>;

/// The object of a transform; none for none.
[[nodiscard]] SceneObjectRef ObjectOf(const TransformRef& node) noexcept;

/// Unless an operation says otherwise, a missing object throws NullReferenceException.
namespace GameObjectExtensions {

/// Its transform, if that is a UI rectangle.
[[nodiscard]] Engine::Ref<Engine::RectTransform> RectTransform(const SceneObjectRef& obj);

/// The descendant at exactly that "a/b" path.
[[nodiscard]] SceneObjectRef FindByFullPath(const SceneObjectRef& obj, std::string_view path);
/// Failing the exact path, looks for each name at any depth below the one before. A missing object logs an error.
[[nodiscard]] SceneObjectRef Find(const SceneObjectRef& obj, std::string_view path);
[[nodiscard]] SceneObjectRef FirstChild(const SceneObjectRef& obj);

template <class T>
Engine::Ref<T> AddOrGetComponent(const SceneObjectRef& obj) {
    return obj->GetOrAddComponent<T>();
}

/// The component of the descendant at that exact path, or of the object for no path. A missing child logs an error.
template <class T>
[[nodiscard]] Engine::Ref<T> FindComponent(const SceneObjectRef& obj, std::string_view path = {}) {
    const SceneObjectRef child = FindByFullPath(obj, path);
    if (!child) {
        D::Error("Child not found: {0}", path);
        return nullptr;
    }
    return child->GetComponent<T>();
}

/// Both pass over a target that is missing, and answer the target.
SceneObjectRef TrySetActive(const SceneObjectRef& obj, bool active);
SceneObjectRef SetActive(const SceneObjectRef& obj, std::string_view path, bool active);

/// At the end of the frame, the last child first. Does nothing for a missing object.
void DestroyAllChildren(const SceneObjectRef& obj);

// These three log an error for a missing object.

/// Appends the direct children.
void GetChildren(const SceneObjectRef& obj, std::vector<SceneObjectRef>& children);
/// The children keep their local placement.
void TransferChildren(const SceneObjectRef& obj, const SceneObjectRef& target);
/// Visits the direct children that it had at the start and that still live.
void TraverseChildren(const SceneObjectRef& obj, const SceneObjectHandler& handler);

template <class T>
void TraverseComponentsInChildren(const SceneObjectRef& obj, const std::function<void(const Engine::Ref<T>&)>& handler,
                                  bool includeInactive = false) {
    for (const Engine::Ref<T>& component : obj->GetComponentsInChildren<T>(includeInactive)) {
        if (handler && component) {
            handler(component);
        }
    }
}

} // namespace GameObjectExtensions
} // namespace KVN
