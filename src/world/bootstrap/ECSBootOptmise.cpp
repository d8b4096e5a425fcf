/*
 * Holds the table of component type names per library and hands it, with the write group names, to
 * the entity type registry as its scan scope. Initialize does the handing over, once per run, and
 * has to come before the registry registers its first type. Both tables are constant data that the
 * rest of the program can read but not change.
 */
#include "world/bootstrap/ECSBootOptmise.h"

#include "platform/entities/TypeScanScope.h"

#include <mutex>

namespace ECSBootOptmise {

// Kept in step with the build: the world test that builds every system and template fails, printing the types the
// registry registered, when this table lacks one. No type of the program takes part in write groups yet.
const std::map<std::string, std::vector<std::string>, std::less<>> ECSBootOptmise::types = {
    {"kvn_platform",
     {
         "Engine.Entities.Prefab",
         "Engine.Entities.LinkedEntityGroup",
         "Engine.Entities.LocalTransform",
         "Engine.Entities.Parent",
         "Engine.Entities.LocalToWorld",
         "Engine.Entities.RenderMeshArray",
         "Engine.Entities.MaterialMeshInfo",
         "Engine.Entities.RenderFilterSettings",
     }},
    {"kvn_world",
     {
         "EcsVertexAnimation.AnimationInfoBlobRef",
         "EcsVertexAnimation.CpuDrivenCustomBoneBlobRef",
         "EcsVertexAnimation.DataActive",
         "EcsVertexAnimation.DataAnimationStateInfoBlobRef",
         "EcsVertexAnimation.DataAnimator",
         "EcsVertexAnimation.DataAnimatorEventBufferElement",
         "EcsVertexAnimation.DataAnimatorEventRegister",
         "EcsVertexAnimation.DataAnimatorNextState",
         "EcsVertexAnimation.DataAnimatorShader",
         "EcsVertexAnimation.DataAnimatorState",
         "EcsVertexAnimation.DataAttach",
         "EcsVertexAnimation.DataAttachObject",
         "EcsVertexAnimation.DataCpuDrivenCustomBone",
         "EcsVertexAnimation.DataCpuDrivenCustomBoneElement",
         "EcsVertexAnimation.DataMaterialAnimMapY",
         "EcsVertexAnimation.DataMaterialBoundMax",
         "EcsVertexAnimation.DataMaterialBoundMin",
         "EcsVertexAnimation.DataMaterialInfoBlobRef",
         "EcsVertexAnimation.DataParameterInfoElement",
         "EcsVertexAnimation.DataVertexAnimMaterialInfo",
         "EcsVertexAnimation.NodeDataBlobRef",
         "TroopCore.DataRotate",
         "TroopCore.ComponentData.DataTroopMove",
         "TroopCore.ComponentData.DataTroopMovePathElement",
         "TroopCore.DataTroopScale",
         "TroopCore.DataTroopState",
         "TroopCore.DataTroopUnits",
         "TroopCore.ComponentData.DataUnit",
         "TroopCore.DataUnitAim",
         "TroopCore.DataUnitBattleTarget",
         "TroopCore.DataUnitCast",
         "TroopCore.DataUnitDead",
         "TroopCore.ComponentData.DataUnitIdle",
         "TroopCore.ComponentData.DataUnitModel",
         "TroopCore.ComponentData.DataUnitMove",
         "TroopCore.DataUnitNextAnimState",
         "TroopCore.DataUnitNextState",
         "TroopCore.DataUnitSearchMove",
         "Tarnwick.CampSetData",
         "Tarnwick.DeActiveTag",
         "Tarnwick.ExplosionData",
         "Tarnwick.HeathData",
         "Tarnwick.MapUnitData",
         "Tarnwick.MoveForwardData",
         "Tarnwick.TranslationData",
     }},
};

// Handed over even while empty, so the registry is given both parts of the scope in one call. The
// std::less<> in the type lets a lookup take a string view or a literal without making a
// std::string.
const std::set<std::string, std::less<>> ECSBootOptmise::writeGroupTypes = {};

void ECSBootOptmise::Initialize() {
    // A function-local flag, so the first of several threads to arrive makes the call and the
    // others wait until it has returned. Should it throw, the flag stays unset and the next caller
    // tries again.
    static std::once_flag s_Once;
    // Both tables are filled while this file's statics are initialised, so Initialize must not be
    // called from a static initialiser of another file, which may run earlier. The iterator pair
    // lets the scope hold the libraries in a container of its own type.
    std::call_once(
        s_Once, [] { Engine::Entities::TypeRegistry::SetScanScope({{types.begin(), types.end()}, writeGroupTypes}); });
}

} // namespace ECSBootOptmise
