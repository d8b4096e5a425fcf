/*
 * Manages a capsule and a box trigger on one object, and relays their contacts to callbacks.
 * Creation adds the shapes switched off; SetUseTriggerType then records the chosen bits and
 * switches colliders on through SetColliderEnable. The recorded bits decide which shapes may be
 * on, so enabling while no bit is set leaves both off.
 */
#include "core/scene/TriggerHandler.h"

#include "base/reflect/Class.h"
#include "core/scene/EventRelays.h"
#include "platform/engine/Collider.h"

namespace KVN {
namespace {

using Engine::BoxCollider;
using Engine::CapsuleCollider;

template <class Shape>
void AddTriggerIfMissing(Engine::SceneObject& owner) {
    // A collider that is already there keeps its own settings, whether or not it is enabled or a
    // trigger.
    if (!owner.GetComponent<Shape>()) {
        const auto collider = owner.AddComponent<Shape>();
        collider->SetEnabled(false);
        collider->IsTrigger = true;
    }
}

} // namespace

// The type is a set of bits: 3 asks for both shapes, and a value with neither bit adds nothing.
void TriggerHandler::AddMissingColliders(int triggerType) {
    if (triggerType & Capsule) {
        AddTriggerIfMissing<CapsuleCollider>(*GetSceneObject());
    }
    if (triggerType & Box) {
        AddTriggerIfMissing<BoxCollider>(*GetSceneObject());
    }
}

void TriggerHandler::SetBoxColliderSize(float x, float y, float z) {
    if (const auto box = GetComponent<BoxCollider>()) {
        box->Size = {x, y, z};
    }
}

void TriggerHandler::SetCapsuleColliderRadius(float radius) {
    if (const auto capsule = GetComponent<CapsuleCollider>()) {
        capsule->Radius = radius;
    }
}

void TriggerHandler::SetCapsuleColliderHeight(float height) {
    if (const auto capsule = GetComponent<CapsuleCollider>()) {
        capsule->Height = height;
    }
}

void TriggerHandler::SetUseTriggerType(int triggerType) {
    // Recorded before the call below, which reads these bits: from 0, choosing Box gives 2, so the
    // box goes on and the capsule stays off.
    useTriggerType |= triggerType;
    SetColliderEnable(true);
    // At once: a collider that lingered to the end of the frame could be chosen again, and then vanish.
    if (triggerType == Box) {
        Engine::DestroyImmediate(GetComponent<CapsuleCollider>());
    } else if (triggerType == Capsule) {
        Engine::DestroyImmediate(GetComponent<BoxCollider>());
    }
}

// Sets both shapes on each call instead of only adding to what is on: with bits of 2, enabling
// also switches the capsule off.
void TriggerHandler::SetColliderEnable(bool enable) {
    if (const auto capsule = GetComponent<CapsuleCollider>()) {
        capsule->SetEnabled(enable && (useTriggerType & Capsule));
    }
    if (const auto box = GetComponent<BoxCollider>()) {
        box->SetEnabled(enable && (useTriggerType & Box));
    }
}

void TriggerHandler::OnTriggerEnter(Component& other) {
    Relay(onTriggerEnter, other.GetSceneObject());
}

void TriggerHandler::OnTriggerStay(Component& other) {
    Relay(onTriggerStay, other.GetSceneObject());
}

void TriggerHandler::OnTriggerExit(Component& other) {
    Relay(onTriggerExit, other.GetSceneObject());
}

void TriggerHandler::RegisterType() {
    Reflect::Class<TriggerHandler>().Base<Component>().Field("useTriggerType", &TriggerHandler::useTriggerType);
}

} // namespace KVN
