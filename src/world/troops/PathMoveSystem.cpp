/*
 * Places each troop at the point of its timed path that the game's clock calls for. The position
 * is worked out afresh from the start time and the nodes' times on each update, so uneven frames
 * add up to no drift. OnUpdate reads the clock once and hands it by value to a parallel job, which
 * touches only the transform, move record and path of the troop at hand.
 */
#include "world/troops/TroopSystems.h"
#include "world/vertexanim/Facing.h"

#include "platform/entities/Components.h"
#include "world/troops/MoveSupport.h"
#include "world/troops/TroopLogic.h"
#include "world/troops/TroopMath.h"

#include <algorithm>

// Troops moving along their paths.
namespace TroopCore::System {

using namespace Engine::Entities;
using namespace ComponentData;
using namespace MoveSupport;

void SystemTroopMove::OnCreate() {
    m_Query =
        &GetQuery(World::Query().WithRW<LocalTransform, DataTroopMove>().With<Buffer<DataTroopMovePathElement>>());
    RequireForUpdate(*m_Query);
}

void SystemTroopMove::OnUpdate() {
    const int64_t curTime = TroopLogic::Time();
    Dependency = m_Query->ScheduleParallel(
        [curTime](const ChunkView& chunk) noexcept {
            const auto transforms = chunk.Get<LocalTransform>();
            const auto moves = chunk.Get<DataTroopMove>();
            const auto paths = chunk.Read<Buffer<DataTroopMovePathElement>>();
            chunk.ForEach([&](int32_t i) {
                const size_t k = size_t(i);
                const Buffer<DataTroopMovePathElement>& path = paths[k];
                LocalTransform& transform = transforms[k];
                DataTroopMove& move = moves[k];
                const size_t n = path.size();
                if (n == 0) {
                    return;
                }
                if (n == 1) {
                    transform.Position = path[0].pathNode;
                    move.curStep = 0;
                    move.isMoveEnd = true;
                    return;
                }
                // Wrapped, so that clocks far apart give a wrong time rather than undefined behaviour.
                int64_t elapsed = int64_t(uint64_t(curTime) - uint64_t(move.startTs));
                elapsed = std::max<int64_t>(elapsed, 0);
                // These defaults stand when the elapsed time is past the last node, which puts the
                // troop on that node. Otherwise the first segment whose end time is not yet passed
                // is taken, so node times must not decrease. With times 0, 100 and 300 and 150
                // elapsed, target is 2 and t is 50 / 200 = 0.25.
                size_t target = n - 1;
                float t = 1;
                for (size_t s = 0;; ++s) {
                    if (int64_t(path[s + 1].costTime) >= elapsed) {
                        target = s + 1;
                        const int64_t span = int64_t(path[s + 1].costTime) - int64_t(path[s].costTime);
                        // A segment of no duration is over as soon as it is reached.
                        t = span == 0 ? 1.0f : float(elapsed - int64_t(path[s].costTime)) / float(span);
                        break;
                    }
                    if (s + 2 >= n) {
                        break;
                    }
                }
                const Vector3 segment = path[target].pathNode - path[target - 1].pathNode;
                Vector3 heading;
                if (target < n - 1) {
                    const Vector3 next = Engine::Math::Normalized(path[target + 1].pathNode - path[target].pathNode);
                    // Turns from this segment's direction at t = 0 to the next one's at t = 1. The
                    // segment keeps its full length while next has length 1, so on a long segment
                    // the turn comes late.
                    heading = segment + t * (next - segment);
                } else {
                    heading = Engine::Math::Normalized(segment);
                }
                move.curStep = int32_t(target);
                if (t >= 1 && target == n - 1) {
                    move.isMoveEnd = true;
                }
                transform.Position = t >= 1 ? path[target].pathNode : path[target - 1].pathNode + t * segment;
                // The dot product is a squared length, so a heading shorter than 0.01 keeps the
                // old rotation.
                if (glm::dot(heading, heading) > 0.0001f) {
                    if (const auto look = EcsVertexAnimation::FacingRotation(heading)) {
                        transform.Rotation = *look;
                    }
                }
            });
        },
        Dependency);
}

} // namespace TroopCore::System
