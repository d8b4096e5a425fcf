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

} // namespace Engine::Entities
