/*
 * Connects the troop systems to the single ITroopLogic that the game code registers, and holds the
 * reach rule and the animator writes that they share. The getters go through Imp on each call and
 * cache nothing, so a newly registered implementation answers from the next call on.
 */
#include "world/troops/TroopLogic.h"

#include "base/Exception.h"

#include <cmath>

namespace TroopCore {

namespace {
// Not owned: nothing here deletes it. It is a plain pointer with no lock, so it must not be
// replaced while another thread may read it.
ITroopLogic* s_TroopLogic = nullptr;
}

void TroopLogic::RegisterImp(ITroopLogic* logicImp) noexcept {
    s_TroopLogic = logicImp;
}

ITroopLogic* TroopLogic::Registered() noexcept {
    return s_TroopLogic;
}

ITroopLogic& TroopLogic::Imp() {
    if (!s_TroopLogic) {
        throw Base::InvalidOperationException("No troop logic is registered; call TroopLogic::RegisterImp first.");
    }
    return *s_TroopLogic;
}

float TroopLogic::TurnRoundSpeedAngelPerSecond() {
    return Imp().TurnRoundSpeedAngelPerSecond();
}
float TroopLogic::ScaleSpeedRun() {
    return Imp().ScaleSpeedRun();
}
std::string TroopLogic::AnimStateIdle() {
    return Imp().AnimStateIdle();
}
std::string TroopLogic::AnimStateMove() {
    return Imp().AnimStateMove();
}
int32_t TroopLogic::UnitStateDead() {
    return Imp().UnitStateDead();
}
int32_t TroopLogic::UnitStateAim() {
    return Imp().UnitStateAim();
}
int32_t TroopLogic::UnitStateNormalAttack() {
    return Imp().UnitStateNormalAttack();
}
int32_t TroopLogic::UnitStateSearch() {
    return Imp().UnitStateSearch();
}
int64_t TroopLogic::Time() {
    return Imp().Time();
}
Engine::Rect TroopLogic::MapViewport() {
    return Imp().MapViewport();
}
int32_t TroopLogic::CurrLod() {
    return Imp().CurrLod();
}
int32_t TroopLogic::CullLod() {
    return Imp().CullLod();
}

// Tests the pointer itself instead of going through Imp, which would throw: having no logic simply
// means no obstacles.
void TroopLogic::GetEntityObstacles(std::vector<System::Obstacle>& res) {
    if (s_TroopLogic) {
        s_TroopLogic->GetEntityObstacles(res);
    }
}

float TroopLogic::CalcBattleUnitDistance(Vector3 sourcePos, Vector3 targetPos,
                                         const ComponentData::DataUnitModel& sourceModel,
                                         const ComponentData::DataUnitModel& targetModel, Vector3& distVector,
                                         float& dist) noexcept {
    distVector = targetPos - sourcePos;
    dist = std::sqrt(distVector.x * distVector.x + distVector.y * distVector.y + distVector.z * distVector.z);
    // Not symmetric: the source counts with its attack radius, the target with its body radius. At
    // distance 5 with radii 1.5 and 0.5, the gap is 3.
    return dist - sourceModel.attackRadius - targetModel.modelRadius;
}

bool EcsAnimUtils::ChangeAnimationState(
    const Engine::Entities::ComponentLookup<EcsVertexAnimation::DataAnimatorNextState>& nextStateLoopUp, Entity entity,
    int32_t tarStateId) noexcept {
    EcsVertexAnimation::DataAnimatorNextState* next = nextStateLoopUp.TryGetRW(entity);
    if (!next) {
        // RequestAnimation relies on this false to put the request into the unit's own slot
        // instead.
        return false;
    }
    next->stateId = tarStateId;
    return true;
}

bool EcsAnimUtils::AdjustAnimatorIntVal(
    const Engine::Entities::ComponentLookup<Engine::Entities::Buffer<EcsVertexAnimation::DataParameterInfoElement>>&
        parameters,
    Entity entity, int32_t tarValId, int32_t tarVal) noexcept {
    auto* buffer = parameters.TryGetRW(entity);
    if (!buffer) {
        return false;
    }
    for (EcsVertexAnimation::DataParameterInfoElement& element : *buffer) {
        if (element.id == tarValId) {
            element.defaultInt = tarVal;
        }
    }
    // True means that the entity has parameters, not that one of them had this id.
    return true;
}

} // namespace TroopCore
