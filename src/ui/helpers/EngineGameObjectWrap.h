#pragma once

#include "core/scene/GameObjectExtensions.h"

namespace Engine {
class Collider;
}

namespace KVN::Utils {

/// Scene operations for game code that tolerate a missing or destroyed target: a setter then does nothing, and a getter
/// answers zero, the identity rotation or, for the forward direction, +z.
class EngineGameObjectWrap {
    using Vector3 = Engine::Vector3;
    using Quaternion = Engine::Quaternion;

public:
    /// A transform, given as itself or as its scene object.
    struct Node : TransformRef {
        Node(std::nullptr_t) noexcept {}
        Node(Engine::Transform* transform) noexcept : TransformRef(transform) {}
        Node(Engine::SceneObject* object) noexcept : TransformRef(object ? object->GetTransform() : nullptr) {}
        template <class T>
        Node(const Engine::Ref<T>& target) noexcept : Node(target.Get()) {}
    };

    static void SetForward(Node go, Vector3 value);
    static void SetForward(Node go, float x, float y, float z) { SetForward(go, {x, y, z}); }
    [[nodiscard]] static Vector3 GetForward(Node go);

    static void SetLocalScale(Node go, Vector3 value);
    static void SetLocalScale(Node go, float x, float y, float z) { SetLocalScale(go, {x, y, z}); }
    [[nodiscard]] static Vector3 GetLocalScale(Node go);

    static void SetPosition(Node go, Vector3 value);
    static void SetPosition(Node go, float x, float y, float z) { SetPosition(go, {x, y, z}); }
    [[nodiscard]] static Vector3 GetPosition(Node go);

    static void SetLocalPosition(Node go, Vector3 value);
    static void SetLocalPosition(Node go, float x, float y, float z) { SetLocalPosition(go, {x, y, z}); }
    [[nodiscard]] static Vector3 GetLocalPosition(Node go);

    static void SetEulerAngles(Node go, Vector3 value);
    static void SetEulerAngles(Node go, float x, float y, float z) { SetEulerAngles(go, {x, y, z}); }
    [[nodiscard]] static Vector3 GetEulerAngles(Node go);

    static void SetLocalEulerAngles(Node go, Vector3 value);
    static void SetLocalEulerAngles(Node go, float x, float y, float z) { SetLocalEulerAngles(go, {x, y, z}); }
    [[nodiscard]] static Vector3 GetLocalEulerAngles(Node go);

    static void SetLocalRotation(Node go, Quaternion value);
    static void SetLocalRotation(Node go, float x, float y, float z, float w) {
        SetLocalRotation(go, Engine::Math::QuaternionXyzw(x, y, z, w));
    }
    [[nodiscard]] static Quaternion GetLocalRotation(Node go);

    static void SetRotation(Node go, Quaternion value);
    /// Sets the rotation; shipped game code calls it by this name.
    static void GetRotation(Node go, float x, float y, float z, float w) {
        SetRotation(go, Engine::Math::QuaternionXyzw(x, y, z, w));
    }
    [[nodiscard]] static Quaternion GetRotation(Node go);

    /// Without a parent the target becomes a root, and always keeps its place in the world.
    static void SetParent(Node go, Node parent, bool worldPositionStays);
    [[nodiscard]] static SceneObjectRef GetParent(Node go);
    /// A copy at the root of the scene, with the source's world position and rotation.
    static SceneObjectRef CloneGameObjectSetTransform(const SceneObjectRef& go);

    /// Each adds a TriggerHandler when there is none. Nothing is heard until a shape has been given a size.
    static void SetOnTriggerEnter(const SceneObjectRef& go, SceneObjectHandler callback);
    static void SetOnTriggerStay(const SceneObjectRef& go, SceneObjectHandler callback);
    static void SetOnTriggerExit(const SceneObjectRef& go, SceneObjectHandler callback);
    /// These three do nothing without a TriggerHandler. Switching off also forgets the callbacks.
    static void SetTriggerEnable(const SceneObjectRef& go, bool enable);
    /// Each makes its shape the only one, and switches it on.
    static void SetTriggerBoxColliderSize(const SceneObjectRef& go, float x, float y, float z);
    static void SetTriggerCapsuleColliderRadiusHeight(const SceneObjectRef& go, float radius, float height);

    /// Both reach the object and its active descendants.
    static void SetRenderEnable(const SceneObjectRef& go, bool enable);
    static void PauseAudio(const SceneObjectRef& go, bool isPause);
    [[nodiscard]] static Vector3 GetClosestPoint(const Engine::Ref<Engine::Collider>& collider, Vector3 pos);

    /// Gives the listener on the first object the ScrollRectFilter of the second, or none if that has none.
    static void SetEventTriggerInScrollRectFilter(const SceneObjectRef& filterObject,
                                                  const SceneObjectRef& scrollRectObject);
};

} // namespace KVN::Utils
