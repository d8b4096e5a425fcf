#pragma once

#include "platform/engine/Math.h"
#include "platform/entities/World.h"
#include "world/troops/TroopComponents.h"
#include "world/vertexanim/Components.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TroopCore {

/// The rules and values that the troop systems take from the game code.
class ITroopLogic {
public:
    virtual ~ITroopLogic() = default;

    /// Adds the obstacles that units must steer around; `res` arrives empty each update.
    virtual void GetEntityObstacles(std::vector<System::Obstacle>& res) = 0;
    /// Degrees per second.
    [[nodiscard]] virtual float TurnRoundSpeedAngelPerSecond() const = 0;
    /// The factor on a unit's speed while it runs to catch up with its slot.
    [[nodiscard]] virtual float ScaleSpeedRun() const = 0;
    /// State names of the units' baked animation.
    [[nodiscard]] virtual std::string AnimStateIdle() const = 0;
    [[nodiscard]] virtual std::string AnimStateMove() const = 0;
    /// Unit state codes.
    [[nodiscard]] virtual int32_t UnitStateDead() const = 0;
    [[nodiscard]] virtual int32_t UnitStateAim() const = 0;
    [[nodiscard]] virtual int32_t UnitStateNormalAttack() const = 0;
    [[nodiscard]] virtual int32_t UnitStateSearch() const = 0;
    /// The game's clock, in the unit of path times.
    [[nodiscard]] virtual int64_t Time() const = 0;
    /// The ground the map camera shows: its x runs along world x, its y along world z.
    [[nodiscard]] virtual Engine::Rect MapViewport() const = 0;
    [[nodiscard]] virtual int32_t CurrLod() const = 0;
    /// At and above this level of detail every troop is hidden.
    [[nodiscard]] virtual int32_t CullLod() const = 0;
};

/// Holds the game code's ITroopLogic and the troop constants. Main thread: the systems read it in their update and
/// hand the values to their jobs.
class TroopLogic {
public:
    static constexpr float ReachedThreshold = 0.001f;
    static constexpr float RotateDegreeeThreshold = 3.0f;
    static constexpr float FallBehindDistance = 1.0f;
    static constexpr float MinMoveSpeedNormal = 0.4f;

    /// Replaces the registered implementation; null unregisters. The caller keeps it alive while registered.
    static void RegisterImp(ITroopLogic* logicImp) noexcept;
    [[nodiscard]] static ITroopLogic* Registered() noexcept;

    // Each of these throws InvalidOperationException when no implementation is registered.
    [[nodiscard]] static float TurnRoundSpeedAngelPerSecond();
    [[nodiscard]] static float ScaleSpeedRun();
    [[nodiscard]] static std::string AnimStateIdle();
    [[nodiscard]] static std::string AnimStateMove();
    [[nodiscard]] static int32_t UnitStateDead();
    [[nodiscard]] static int32_t UnitStateAim();
    [[nodiscard]] static int32_t UnitStateNormalAttack();
    [[nodiscard]] static int32_t UnitStateSearch();
    [[nodiscard]] static int64_t Time();
    [[nodiscard]] static Engine::Rect MapViewport();
    [[nodiscard]] static int32_t CurrLod();
    [[nodiscard]] static int32_t CullLod();

    /// Leaves `res` as it is when none is registered.
    static void GetEntityObstacles(std::vector<System::Obstacle>& res);

    /// The gap that the source's attack still has to close before it reaches the target's body; 0 or less is in
    /// reach. `distVector` runs from source to target and `dist` is its length.
    static float CalcBattleUnitDistance(Vector3 sourcePos, Vector3 targetPos,
                                        const ComponentData::DataUnitModel& sourceModel,
                                        const ComponentData::DataUnitModel& targetModel, Vector3& distVector,
                                        float& dist) noexcept;

private:
    static ITroopLogic& Imp();
};

/// Changes a unit's baked animation from inside a job.
class EcsAnimUtils {
public:
    /// Sets the requested state of the entity's animator, keeping its start offset; false, and nothing changed, when
    /// the entity has no animator next-state component. The lookup must be made for writing.
    static bool ChangeAnimationState(
        const Engine::Entities::ComponentLookup<EcsVertexAnimation::DataAnimatorNextState>& nextStateLoopUp,
        Entity entity, int32_t tarStateId) noexcept;
    /// Sets the integer value of every animator parameter with this id; false when the entity has no parameters. The
    /// lookup must be made for writing.
    static bool AdjustAnimatorIntVal(
        const Engine::Entities::ComponentLookup<Engine::Entities::Buffer<EcsVertexAnimation::DataParameterInfoElement>>&
            parameters,
        Entity entity, int32_t tarValId, int32_t tarVal) noexcept;
};

} // namespace TroopCore
