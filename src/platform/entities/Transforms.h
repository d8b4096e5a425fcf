#pragma once

#include "platform/entities/System.h"

namespace Engine::Entities {

/// Computes LocalToWorld of every entity that has it from its LocalTransform and those of its parents, in parallel
/// over chunks. A parent chain is read, never the parents' matrices, so the order of chunks does not matter.
class LocalToWorldSystem final : public SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    EntityQuery* m_Query = nullptr;
};

/// The world matrix of an entity from the local transforms on its parent chain (at most 64 deep).
[[nodiscard]] Matrix4 ComputeWorldMatrix(const ComponentLookup<LocalTransform>& transforms,
                                         const ComponentLookup<Parent>& parents, Entity e) noexcept;

/// The world rotation of an entity, composed from the local rotations on its parent chain (at most 64 deep), on the
/// main thread. It is the rotation that the world matrix holds, also where a scale of 0 on the chain has left the
/// matrix with no rotation to read. A rotation of all zeros counts as none.
[[nodiscard]] Quaternion ComputeWorldRotation(World& world, Entity e);

/// The rotation of an entity's world matrix, or, where a scale of 0 has emptied an axis of it, the rotation composed
/// from its parent chain.
[[nodiscard]] Quaternion WorldRotationOf(World& world, Entity e, const LocalToWorld& matrix);

} // namespace Engine::Entities
