#pragma once

#include "platform/engine/Math.h"
#include "platform/entities/ComponentType.h"

namespace Engine::Entities {

/// Marks the entities of a template: queries skip them and they serve only as sources of instantiation.
struct Prefab {};

/// One entry of an entity's linked group: the entities instantiated and destroyed together with it, itself first.
struct LinkedEntityGroup {
    Entity Value;
    void RemapEntities(const EntityRemap& remap) noexcept { Value = remap(Value); }
};

/// Position, uniform scale and rotation, relative to the parent when there is one.
struct LocalTransform {
    Vector3 Position{0, 0, 0};
    float Scale = 0;
    Quaternion Rotation{0, 0, 0, 0};

    [[nodiscard]] static LocalTransform FromPositionRotationScale(Vector3 position, Quaternion rotation,
                                                                  float scale) noexcept {
        return {position, scale, rotation};
    }
    [[nodiscard]] Matrix4 ToMatrix() const noexcept;
};

/// The entity whose frame a child's LocalTransform is in.
struct Parent {
    Entity Value;
    void RemapEntities(const EntityRemap& remap) noexcept { Value = remap(Value); }
};

/// The world matrix, computed from the local transforms and parent links by LocalToWorldSystem.
struct LocalToWorld {
    Matrix4 Value{1.0f};

    [[nodiscard]] Vector3 Position() const noexcept { return Vector3(Value[3]); }
    [[nodiscard]] Quaternion Rotation() const noexcept;
    /// The lengths of the three axis columns.
    [[nodiscard]] Vector3 Scale() const noexcept;
};

} // namespace Engine::Entities
