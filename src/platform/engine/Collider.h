#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Engine {

/// A convex volume. At each fixed step, the objects of two enabled colliders that overlap get the trigger hooks if
/// either is a trigger. A contact also ends when one of them is disabled; a destroyed one just drops out.
class Collider : public Component {
public:
    static void RegisterType();

    bool IsTrigger = false;
    /// In the object's space.
    Vector3 Center{0};

    /// In world space. A point inside is its own closest.
    [[nodiscard]] Vector3 ClosestPoint(Vector3 point) const;
    [[nodiscard]] bool Overlaps(const Collider& other) const;

    /// Every shape is a turned box, grown by a radius: a capsule's box is a line.
    struct Volume {
        Vector3 Center;
        glm::mat3 Axes;
        Vector3 Extents;
        float Radius = 0;
    };
    [[nodiscard]] Volume WorldVolume() const;

protected:
    /// Sets the extents and the radius for the object's scale.
    virtual void Measure(Vector3 scale, Volume& volume) const = 0;

    void OnEnable() override;
    void OnDisable() override;
};

class BoxCollider final : public Collider {
public:
    static void RegisterType();

    Vector3 Size{1};

private:
    void Measure(Vector3 scale, Volume& volume) const override;
};

/// Stands along its object's y axis.
class CapsuleCollider final : public Collider {
public:
    static void RegisterType();

    float Radius = 0.5f;
    /// With both caps.
    float Height = 1;

private:
    void Measure(Vector3 scale, Volume& volume) const override;
};

} // namespace Engine
