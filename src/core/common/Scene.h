// Unless an operation says otherwise, a missing object throws NullReferenceException.
#pragma once

#include "base/TypeName.h"
#include "core/scene/GameObjectExtensions.h"

#include <string>
#include <string_view>

namespace Engine {
class Camera;
class Material;
} // namespace Engine

namespace KVN::Common {

/// At any depth. Each level tries its direct children before it descends into the first of them.
[[nodiscard]] TransformRef FindTransformInChild(const TransformRef& root, std::string_view name);
[[nodiscard]] SceneObjectRef FindObjInChild(const SceneObjectRef& root, std::string_view name);
/// The descendant at that path or, if `fuzzy`, with each name at any depth below the one before, which earns a debug
/// warning that gives the full path. A missing root logs an error.
[[nodiscard]] TransformRef FindChildByPath(const TransformRef& root, std::string_view path, bool fuzzy = true);
/// The same search without the warning.
[[nodiscard]] TransformRef FindChildQuietly(const TransformRef& root, std::string_view path, bool fuzzy = true);

/// The root's own component if it has one, else that of the descendant of that name.
template <class T>
[[nodiscard]] Engine::Ref<T> FindComponentInObjChild(const SceneObjectRef& root, std::string_view childName,
                                                     bool doCheck = true) {
    if (const Engine::Ref<T> own = root->GetComponent<T>()) {
        return own;
    }
    if (const SceneObjectRef child = FindObjInChild(root, childName)) {
        return child->GetComponent<T>();
    }
    if (doCheck) {
        KVN_WARNING("对象 {0} 的子对象中，没有找到名为 {1} 的 {2} 控件.", root->Name(), childName,
                    Base::ShortTypeName(typeid(T)));
    }
    return nullptr;
}

/// Visits the direct children. A missing object logs an error.
void TraverseChildren(const SceneObjectRef& root, const SceneObjectHandler& handler);
/// "Root/Panel/Button", or "/Panel/Button" below the top Root. Empty for no target.
[[nodiscard]] std::string GetHierarchyPath(const TransformRef& target, const TransformRef& top = nullptr);

template <class T>
Engine::Ref<T> CheckAddComponent(const SceneObjectRef& obj) {
    return obj->GetOrAddComponent<T>();
}

[[nodiscard]] bool IsDestroyed(const Engine::Ref<Engine::Component>& component) noexcept;
/// Both take effect at the end of the frame.
void DestroyAllChild(const TransformRef& transform);
/// Spares what the engine itself runs: the transform, cameras, renderers, colliders, animators, sound, video and
/// canvases.
void DestroyAllMonoBehaviours(const SceneObjectRef& obj);
void ResetTransform(const TransformRef& transform);

/// The object and all below it, active or not.
void TraverseSetLayer(const SceneObjectRef& obj, int layer);
/// Passes over inactive descendants, and does nothing for a missing object. An unknown name throws.
void SetLayer(const SceneObjectRef& obj, std::string_view layerName, bool recursive = true);

/// For the renderers below `root`, not its own, that have the material `org` or, in the second form, any material.
void ReplaceMaterial(const TransformRef& root, const Engine::Ref<Engine::Material>& org,
                     const Engine::Ref<Engine::Material>& newMat);
void ReplaceMaterial(const TransformRef& root, const Engine::Ref<Engine::Material>& newMat);
/// Says whether there was an animator on or below the object.
bool TryPlayGameObjectAni(const SceneObjectRef& obj, std::string_view stateName);

/// False without a camera.
[[nodiscard]] bool IsInView(Engine::Vector3 worldPos, const Engine::Ref<Engine::Camera>& c);
/// How an orthographic camera must move for the world to follow a drag of that many pixels.
[[nodiscard]] Engine::Vector2 ConvertPixelOffsetToWorldOffset(Engine::Vector2 pixelOffset,
                                                              const Engine::Ref<Engine::Camera>& camera);
/// The point at height `y` that shows there; not finite where the view runs level.
[[nodiscard]] Engine::Vector3 ScreenPointToWorldXZPlane(const Engine::Ref<Engine::Camera>& camera,
                                                        Engine::Vector2 screenPos, float y = 0);

} // namespace KVN::Common
