/*
 * Gives game code null-tolerant access to transforms, trigger colliders, renderers and audio.
 * Transform calls take a Node, so a transform and a scene object are handled alike, and the
 * setters share one helper that makes the null check. Trigger set-up has an order: a callback must
 * be set first, since that is what adds the TriggerHandler, and the size calls then find it and
 * choose the shape. The remaining calls act on components found on or below the object.
 */
#include "ui/helpers/EngineGameObjectWrap.h"

#include "core/scene/TriggerHandler.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Renderer.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/ScrollRectFilter.h"

namespace KVN::Utils {
namespace {

using Engine::Quaternion;
using Engine::Ref;
using Engine::Transform;
using Engine::Vector3;

// The real part comes first here, unlike the x, y, z, w order that the float overloads take.
const Quaternion Identity{1, 0, 0, 0};

// T is deduced from both the setter and the value, so the two must agree exactly in type.
template <class T>
void Write(const TransformRef& node, void (Transform::*setter)(T), T value) {
    if (node) {
        (*node.*setter)(value);
    }
}

// The slot is a pointer to member that selects which of the handler's callbacks is replaced; an
// earlier callback in that slot is lost. The handler Ref is dereferenced before the slot is
// applied, as unary * binds tighter than .* does.
void SetCallback(const SceneObjectRef& go, SceneObjectHandler TriggerHandler::* slot, SceneObjectHandler callback) {
    if (go) {
        *go->GetOrAddComponent<TriggerHandler>().*slot = std::move(callback);
    }
}

// Only looks the handler up and never adds one, so the calls built on it cannot create a trigger
// as a side effect.
Ref<TriggerHandler> HandlerOf(const SceneObjectRef& go) {
    return go ? go->GetComponent<TriggerHandler>() : nullptr;
}

// A missing object gives an empty list, which lets callers loop without a check of their own.
template <class T>
std::vector<Ref<T>> ComponentsBelow(const SceneObjectRef& go) {
    return go ? go->GetComponentsInChildren<T>() : std::vector<Ref<T>>();
}

} // namespace

void EngineGameObjectWrap::SetForward(Node go, Vector3 value) {
    Write(go, &Transform::SetForward, value);
}

// Falls back to a unit direction, since a zero vector would point nowhere.
Vector3 EngineGameObjectWrap::GetForward(Node go) {
    return go ? go->Forward() : Engine::Math::Forward;
}

void EngineGameObjectWrap::SetLocalScale(Node go, Vector3 value) {
    Write(go, &Transform::SetLocalScale, value);
}

// A missing target reads as scale 0, not 1, so a caller that multiplies by the result gets zero.
Vector3 EngineGameObjectWrap::GetLocalScale(Node go) {
    return go ? go->LocalScale() : Vector3(0);
}

void EngineGameObjectWrap::SetPosition(Node go, Vector3 value) {
    Write(go, &Transform::SetPosition, value);
}

Vector3 EngineGameObjectWrap::GetPosition(Node go) {
    return go ? go->Position() : Vector3(0);
}

void EngineGameObjectWrap::SetLocalPosition(Node go, Vector3 value) {
    Write(go, &Transform::SetLocalPosition, value);
}

Vector3 EngineGameObjectWrap::GetLocalPosition(Node go) {
    return go ? go->LocalPosition() : Vector3(0);
}

void EngineGameObjectWrap::SetEulerAngles(Node go, Vector3 value) {
    Write(go, &Transform::SetEulerAngles, value);
}

Vector3 EngineGameObjectWrap::GetEulerAngles(Node go) {
    return go ? go->EulerAngles() : Vector3(0);
}

void EngineGameObjectWrap::SetLocalEulerAngles(Node go, Vector3 value) {
    Write(go, &Transform::SetLocalEulerAngles, value);
}

Vector3 EngineGameObjectWrap::GetLocalEulerAngles(Node go) {
    return go ? go->LocalEulerAngles() : Vector3(0);
}

void EngineGameObjectWrap::SetLocalRotation(Node go, Quaternion value) {
    Write(go, &Transform::SetLocalRotation, value);
}

Quaternion EngineGameObjectWrap::GetLocalRotation(Node go) {
    return go ? go->LocalRotation() : Identity;
}

void EngineGameObjectWrap::SetRotation(Node go, Quaternion value) {
    Write(go, &Transform::SetRotation, value);
}

Quaternion EngineGameObjectWrap::GetRotation(Node go) {
    return go ? go->Rotation() : Identity;
}

// The flag counts only when there is a parent: SetParent(go, nullptr, false) still passes true.
void EngineGameObjectWrap::SetParent(Node go, Node parent, bool worldPositionStays) {
    if (go) {
        go->SetParent(parent.Get(), worldPositionStays || !parent);
    }
}

SceneObjectRef EngineGameObjectWrap::GetParent(Node go) {
    return go ? ObjectOf(go->Parent()) : nullptr;
}

// The getters read world values, which hold for a copy without a parent. The source's scale is not
// passed along.
SceneObjectRef EngineGameObjectWrap::CloneGameObjectSetTransform(const SceneObjectRef& go) {
    return go ? Engine::Instantiate(go, GetPosition(go), GetRotation(go)) : nullptr;
}

void EngineGameObjectWrap::SetOnTriggerEnter(const SceneObjectRef& go, SceneObjectHandler callback) {
    SetCallback(go, &TriggerHandler::onTriggerEnter, std::move(callback));
}

void EngineGameObjectWrap::SetOnTriggerStay(const SceneObjectRef& go, SceneObjectHandler callback) {
    SetCallback(go, &TriggerHandler::onTriggerStay, std::move(callback));
}

void EngineGameObjectWrap::SetOnTriggerExit(const SceneObjectRef& go, SceneObjectHandler callback) {
    SetCallback(go, &TriggerHandler::onTriggerExit, std::move(callback));
}

// Enabling again does not bring the callbacks back; they have to be set anew.
void EngineGameObjectWrap::SetTriggerEnable(const SceneObjectRef& go, bool enable) {
    const Ref<TriggerHandler> handler = HandlerOf(go);
    if (!handler) {
        return;
    }
    handler->SetColliderEnable(enable);
    if (!enable) {
        handler->onTriggerEnter = handler->onTriggerStay = handler->onTriggerExit = nullptr;
    }
}

// The collider is added before it is sized, and the box is selected last, so the shape has its
// size by the time it comes into use.
void EngineGameObjectWrap::SetTriggerBoxColliderSize(const SceneObjectRef& go, float x, float y, float z) {
    if (const Ref<TriggerHandler> handler = HandlerOf(go)) {
        handler->AddMissingColliders(TriggerHandler::Box);
        handler->SetBoxColliderSize(x, y, z);
        handler->SetUseTriggerType(TriggerHandler::Box);
    }
}

// Keeps the same order as the box. Called after it, this changes the trigger over to the capsule.
void EngineGameObjectWrap::SetTriggerCapsuleColliderRadiusHeight(const SceneObjectRef& go, float radius, float height) {
    if (const Ref<TriggerHandler> handler = HandlerOf(go)) {
        handler->AddMissingColliders(TriggerHandler::Capsule);
        handler->SetCapsuleColliderRadius(radius);
        handler->SetCapsuleColliderHeight(height);
        handler->SetUseTriggerType(TriggerHandler::Capsule);
    }
}

void EngineGameObjectWrap::SetRenderEnable(const SceneObjectRef& go, bool enable) {
    for (const auto& renderer : ComponentsBelow<Engine::Renderer>(go)) {
        renderer->SetEnabled(enable);
    }
}

void EngineGameObjectWrap::PauseAudio(const SceneObjectRef& go, bool isPause) {
    for (const auto& source : ComponentsBelow<Engine::AudioSource>(go)) {
        if (isPause) {
            source->Pause();
        } else {
            source->Resume();
        }
    }
}

// A missing collider gives the origin, which looks the same as a real closest point there; callers
// that care must check the collider first.
Vector3 EngineGameObjectWrap::GetClosestPoint(const Ref<Engine::Collider>& collider, Vector3 pos) {
    return collider ? collider->ClosestPoint(pos) : Vector3(0);
}

// When either object is missing, the listener keeps the filter it had. When both exist but the
// second has no ScrollRectFilter, the earlier filter is replaced by null.
void EngineGameObjectWrap::SetEventTriggerInScrollRectFilter(const SceneObjectRef& filterObject,
                                                             const SceneObjectRef& scrollRectObject) {
    if (!filterObject || !scrollRectObject) {
        return;
    }
    if (const auto listener = filterObject->GetComponent<EventTriggerListener>()) {
        listener->SRFilter = scrollRectObject->GetComponent<ScrollRectFilter>();
    }
}

} // namespace KVN::Utils
