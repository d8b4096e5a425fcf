#pragma once

#include "core/scene/GameObjectExtensions.h"

namespace KVN {

/// Gives its object a capsule and a box trigger, both off until one is chosen, and turns their contacts into callbacks.
class TriggerHandler final : public Engine::Component {
public:
    /// The bits of a trigger type.
    static constexpr int Capsule = 1;
    static constexpr int Box = 2;

    /// Each is given the other collider's object.
    SceneObjectHandler onTriggerEnter;
    SceneObjectHandler onTriggerStay;
    SceneObjectHandler onTriggerExit;
    /// The shapes chosen so far.
    int useTriggerType = 0;

    /// Adds those of the shapes that the object lacks, as triggers that are switched off.
    void AddMissingColliders(int triggerType);
    /// These three do nothing when the object lacks the shape.
    void SetBoxColliderSize(float x, float y, float z);
    void SetCapsuleColliderRadius(float radius);
    void SetCapsuleColliderHeight(float height);
    /// Switches those shapes on. Choosing just one destroys the other.
    void SetUseTriggerType(int triggerType);
    void SetColliderEnable(bool enable);

    static void RegisterType();

private:
    void OnCreate() override { AddMissingColliders(Capsule | Box); }
    void OnTriggerEnter(Component& other) override;
    void OnTriggerStay(Component& other) override;
    void OnTriggerExit(Component& other) override;
};

} // namespace KVN
