/*
 * Composes world transforms by following an entity's parent links upwards and multiplying in each
 * ancestor's local transform. The system runs this per chunk in a job whose handle goes into
 * Dependency, while the two rotation functions read the world directly and so belong on the main
 * thread.
 */
#include "platform/entities/Transforms.h"

namespace Engine::Entities {

Matrix4 ComputeWorldMatrix(const ComponentLookup<LocalTransform>& transforms, const ComponentLookup<Parent>& parents,
                           Entity e) noexcept {
    constexpr int MaxDepth = 64;
    Matrix4 matrix(1.0f);
    // The cap also ends the walk when parent links form a cycle, which would never reach a null
    // entity.
    for (int depth = 0; depth < MaxDepth && !e.IsNull(); ++depth) {
        if (const LocalTransform* local = transforms.TryGet(e)) {
            // The ancestor goes on the left: a child C under P gives C, then P * C, so a point
            // passes through C's transform first.
            matrix = local->ToMatrix() * matrix;
        }
        const Parent* parent = parents.TryGet(e);
        e = parent ? parent->Value : Entity::Null();
    }
    return matrix;
}

Quaternion ComputeWorldRotation(World& world, Entity e) {
    constexpr int MaxDepth = 64;
    Quaternion rotation(1, 0, 0, 0);
    for (int depth = 0; depth < MaxDepth && world.Exists(e); ++depth) {
        if (world.HasComponent<LocalTransform>(e)) {
            const Quaternion local = world.GetComponent<LocalTransform>(e).Rotation;
            if (glm::dot(local, local) > 0) {
                rotation = glm::normalize(local) * rotation;
            }
        }
        e = world.HasComponent<Parent>(e) ? world.GetComponent<Parent>(e).Value : Entity::Null();
    }
    return rotation;
}

Quaternion WorldRotationOf(World& world, Entity e, const LocalToWorld& matrix) {
    const Vector3 scale = matrix.Scale();
    if (scale.x > 0 && scale.y > 0 && scale.z > 0) {
        return matrix.Rotation();
    }
    return ComputeWorldRotation(world, e);
}

void LocalToWorldSystem::OnCreate() {
    m_Query = &GetQuery(World::Query().WithRW<LocalToWorld>().With<LocalTransform>());
    RequireForUpdate(*m_Query);
}

void LocalToWorldSystem::OnUpdate() {
    const ComponentLookup<LocalTransform> transforms(&GetWorld());
    const ComponentLookup<Parent> parents(&GetWorld());
    // The query does not name Parent, so it is declared here, and LocalTransform is read through a
    // lookup as well, on entities of other chunks.
    Dependency = m_Query->ScheduleParallel(
        [transformLookup = transforms, parentLookup = parents](const ChunkView& chunk) noexcept {
            const auto transforms = transformLookup;
            const auto parents = parentLookup;
            const auto entities = chunk.Entities();
            const auto matrices = chunk.Get<LocalToWorld>();
            const auto locals = chunk.Read<LocalTransform>();
            const auto links = chunk.Read<Parent>();
            for (int32_t i = 0; i < chunk.Count(); ++i) {
                // Without a Parent column the chunk holds only roots, whose local matrix is
                // already their world matrix.
                matrices[size_t(i)].Value = links.empty()
                                                ? locals[size_t(i)].ToMatrix()
                                                : ComputeWorldMatrix(transforms, parents, entities[size_t(i)]);
            }
        },
        Dependency, JobAccess().Read<LocalTransform, Parent>());
}

} // namespace Engine::Entities
