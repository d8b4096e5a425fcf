/*
 * Searches, walks and changes the scene tree, and converts between screen and world positions. The
 * lookups go from an exact path to a looser search by name, and the path builder turns a node back
 * into text for the warning about loose paths. Layer and material changes are applied through
 * shared helpers that visit the nodes below a given one. Several functions use their object
 * unchecked, so callers must pass one that exists.
 */
#include "core/common/Scene.h"

#include "base/text/Strings.h"
#include "core/scene/CameraTools.h"
#include "core/text/StringBuilderCache.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/canvas/CanvasRenderer.h"
#include "platform/video/VideoPlayer.h"

namespace KVN::Common {
namespace {

using Engine::Ref;
using Engine::Transform;

// The recursion climbs to the top first and adds names on its way back. `top` itself is left out
// but its slash is not: c under b under `top` gives "/b/c". Without a `top` the path starts at the
// scene root's name, with no slash in front.
void AppendPath(std::string& path, const TransformRef& node, const TransformRef& top) {
    if (!node || node == top) {
        return;
    }
    if (node->Parent()) {
        AppendPath(path, node->Parent(), top);
        path += '/';
    }
    path += node->Name();
}

template <class... Kinds>
bool IsOneOf(const Engine::Component* component) {
    // The cast also matches types derived from the listed ones.
    return (dynamic_cast<const Kinds*>(component) || ...);
}

// Whatever is not listed counts as a script. An engine component type that should survive
// DestroyAllMonoBehaviours has to be added here, unless it derives from a listed one.
bool IsScript(const Engine::Component* component) {
    using namespace Engine;
    return !IsOneOf<Transform, Camera, Renderer, MeshFilter, Collider, Animator, AudioSource, VideoPlayer, Canvas,
                    CanvasGroup, CanvasRenderer>(component);
}

void SetLayerBelow(const SceneObjectRef& obj, int layer, bool includeInactive) {
    for (const TransformRef& node : obj->GetComponentsInChildren<Transform>(includeInactive)) {
        node->GetSceneObject()->SetLayer(layer);
    }
}

template <class Filter>
void ReplaceMaterialWhere(const TransformRef& root, const Ref<Engine::Material>& replacement, Filter matches) {
    // Only the nodes below `root` are changed, not its own renderer. A renderer without a material
    // is passed over, even when the filter accepts everything.
    for (Transform* child : root->ChildView()) {
        const auto renderer = child->GetComponent<Engine::Renderer>();
        if (renderer && renderer->SharedMaterial() && matches(renderer->SharedMaterial())) {
            renderer->SetSharedMaterial(replacement);
        }
        ReplaceMaterialWhere(child, replacement, matches);
    }
}

} // namespace

TransformRef FindTransformInChild(const TransformRef& root, std::string_view name) {
    if (const TransformRef direct = root->Find(name)) {
        return direct;
    }
    // The search goes depth first: a match deep under the first child wins over a shallower one
    // under the second. Only a direct hit from `root` comes before both.
    for (Transform* child : root->ChildView()) {
        if (const TransformRef found = FindTransformInChild(child, name)) {
            return found;
        }
    }
    return nullptr;
}

SceneObjectRef FindObjInChild(const SceneObjectRef& root, std::string_view name) {
    return ObjectOf(FindTransformInChild(root->GetTransform(), name));
}

TransformRef FindChildQuietly(const TransformRef& root, std::string_view path, bool fuzzy) {
    if (!root) {
        D::Error("Null root node");
        return nullptr;
    }
    if (const TransformRef exact = root->Find(path)) {
        return exact;
    }
    TransformRef node = root;
    for (const std::string& name : Base::Split(path, '/')) {
        // Each name is looked up from the node found before it. With `fuzzy` it may lie at any
        // depth below that node, so "a/c" also finds a/b/c.
        node = fuzzy ? FindTransformInChild(node, name) : node->Find(name);
        if (!node) {
            break;
        }
    }
    return node;
}

TransformRef FindChildByPath(const TransformRef& root, std::string_view path, bool fuzzy) {
    const TransformRef node = FindChildQuietly(root, path, fuzzy);
    // The exact lookup is repeated to tell whether the node was found by the looser search. A
    // found node also implies that `root` is not null.
    if (D::I() && node && !root->Find(path)) {
        KVN_WARNING("Please Use FullPath to GetChildByPath: root = {0}, path = {1}, fullPath = {2}", root->Name(), path,
                    Base::TrimStart(GetHierarchyPath(node, root), "/"));
    }
    return node;
}

void TraverseChildren(const SceneObjectRef& root, const SceneObjectHandler& handler) {
    if (!root) {
        return D::Error("Null root gameObject");
    }
    GameObjectExtensions::TraverseChildren(root, handler);
}

std::string GetHierarchyPath(const TransformRef& target, const TransformRef& top) {
    const StringBuilderCache::Builder path = StringBuilderCache::Acquire();
    AppendPath(*path, target, top);
    // The text is taken and the builder given back in one call, so `path` must not be used after
    // it.
    return StringBuilderCache::GetContentAndRelease(path);
}

bool IsDestroyed(const Ref<Engine::Component>& component) noexcept {
    return !component || !component->GetSceneObject();
}

void DestroyAllChild(const TransformRef& transform) {
    for (Transform* child : transform->ChildView()) {
        Engine::Destroy(child->GetSceneObject());
    }
}

void DestroyAllMonoBehaviours(const SceneObjectRef& obj) {
    // Looks at this object's own components; those of its children stay.
    for (Engine::Component* component : obj->Components()) {
        if (IsScript(component)) {
            Engine::Destroy(component);
        }
    }
}

// Everything is local, so the node ends up exactly on its parent. The quaternion (0, 0, 0, 1) is
// no rotation.
void ResetTransform(const TransformRef& transform) {
    transform->SetLocalScale(Engine::Vector3(1));
    transform->SetLocalPosition(Engine::Vector3(0));
    transform->SetLocalRotation(Engine::Math::QuaternionXyzw(0, 0, 0, 1));
}

void TraverseSetLayer(const SceneObjectRef& obj, int layer) {
    SetLayerBelow(obj, layer, true);
}

void SetLayer(const SceneObjectRef& obj, std::string_view layerName, bool recursive) {
    if (!obj) {
        return;
    }
    const int layer = Engine::Layers::Find(layerName);
    obj->SetLayer(layer);
    if (recursive) {
        // Inactive children keep their layer here, unlike in TraverseSetLayer. The object itself
        // was set above, whether active or not.
        SetLayerBelow(obj, layer, false);
    }
}

void ReplaceMaterial(const TransformRef& root, const Ref<Engine::Material>& org, const Ref<Engine::Material>& newMat) {
    ReplaceMaterialWhere(root, newMat, [&](const Ref<Engine::Material>& material) { return material == org; });
}

void ReplaceMaterial(const TransformRef& root, const Ref<Engine::Material>& newMat) {
    ReplaceMaterialWhere(root, newMat, [](const Ref<Engine::Material>&) { return true; });
}

// The result tells only that an animator was found, not that it knows the state.
bool TryPlayGameObjectAni(const SceneObjectRef& obj, std::string_view stateName) {
    const auto animator = obj->GetComponentInChildren<Engine::Animator>();
    if (!animator) {
        return false;
    }
    animator->Play(stateName);
    return true;
}

bool IsInView(Engine::Vector3 worldPos, const Ref<Engine::Camera>& c) {
    return c && CameraTools::IsInCameraView(worldPos, c);
}

Engine::Vector2 ConvertPixelOffsetToWorldOffset(Engine::Vector2 pixelOffset, const Ref<Engine::Camera>& camera) {
    // The orthographic size is half the height of the view, so the factor is world units per
    // pixel. A size of 5 on 1000 pixels makes 0.01, and an offset of (100, 50) gives (-1, -0.5),
    // with both signs turned.
    return -pixelOffset * (2 * camera->OrthographicSize / static_cast<float>(camera->PixelHeight()));
}

Engine::Vector3 ScreenPointToWorldXZPlane(const Ref<Engine::Camera>& camera, Engine::Vector2 screenPos, float y) {
    const Engine::Ray ray = camera->ScreenPointToRay(screenPos);
    // The division gives how far along the ray the plane lies: from height 10 with a direction of
    // -0.5 to the plane at 0 it is 20. The ray must not run parallel to the plane, as its y would
    // then be zero.
    const Engine::Vector3 point = ray.PointAt((y - ray.Origin.y) / ray.Direction.y);
    // `y` is returned as it was passed, free of the rounding in the computed point.
    return {point.x, y, point.z};
}

} // namespace KVN::Common
