/*
 * Builds the small animated character shared by the tests and adds the animation systems to a
 * world. MakeTemplate wraps the result of MakeBake with meshes, materials, render objects and
 * nodes, whose indices and renderer names must agree with the bake. Each call creates new data, so
 * a test may alter its copy without affecting another.
 */
#pragma once

#include "platform/engine/Object.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/Transforms.h"
#include "platform/render/Mesh.h"
#include "world/vertexanim/Components.h"
#include "world/vertexanim/Systems.h"

#include <string>
#include <vector>

namespace Testing {

/// A small character: two clips (walk looping over 1 s in 31 frames, attack once over 0.5 s in 16), states "idle",
/// "walk" and "attack", two renderers, one bone "Hand" and one node "Head".
inline Engine::Ref<VertexAnimation::BakedAnimationData> MakeBake() {
    using namespace VertexAnimation;
    auto bake = Engine::Create<BakedAnimationData>();
    // Both clips are sampled 30 times a second: 31 frames span 30 steps over 1 s, and 16 frames
    // span 15 steps over 0.5 s. Attack's last number, 31, is the length of walk, whose frames come
    // before it.
    bake->animationInfo = {{"g0", "walk", 1.0f, true, 31, 0}, {"g1", "attack", 0.5f, false, 16, 31}};
    // The records of a renderer follow the order of the clips, the first for walk and the second
    // for attack. Attack has the taller upper bound, so a test can tell them apart.
    for (const char* renderer : {"Body", "Weapon"}) {
        bake->materialInfos.push_back({renderer, {-1, 0, -1}, {2, 2, 2}, 0.0f, 0.5f});
        bake->materialInfos.push_back({renderer, {-1, 0, -1}, {2, 3, 2}, 0.5f, 0.25f});
    }
    // Idle and walk share clip 0, so a state index and a clip index are not interchangeable here.
    AnimationStateInfo idle{"idle", 0, {}, {}, AnimationSpeedInfo{}};
    AnimationStateInfo walk{"walk", 0, {}, {{"step", "left", 0.5f, 1, 0.5f}}, AnimationSpeedInfo{}};
    AnimationStateInfo attack{"attack", 1, {}, {{"hit", "", 2.0f, 7, 0.25f}}, AnimationSpeedInfo{}};
    attack.transitions.push_back({"attack", "idle", {}, false, false, 0, 0, 0});
    bake->animationStateInfo = {idle, walk, attack};
    bake->parameterInfo = {{"speed", 0, 1, 1.0f, 0, false}, {"count", 0, 3, 0, 4, false}, {"fire", 0, 9, 0, 0, false}};
    bake->cpuDrivenCustomBoneNames = {"Hand"};
    // One entry per frame across both clips, 47 in all. The x coordinate is the frame's number, so
    // a sampled position tells which frame it came from: attack begins at x = 31.
    for (int frame = 0; frame < 31 + 16; ++frame) {
        bake->cpuDrivenCustomBoneTranslations.push_back({float(frame), 1, 0});
        bake->cpuDrivenCustomBoneRotations.push_back({1, 0, 0, 0});
        bake->cpuDrivenCustomBoneScalings.push_back({1, 1, 1});
    }
    return bake;
}

inline Engine::Ref<EcsVertexAnimation::EcsBakedEntityTemplateData> MakeTemplate() {
    using namespace EcsVertexAnimation;
    auto data = Engine::Create<EcsBakedEntityTemplateData>();
    data->bakeData = MakeBake();
    // The reference is empty, but the list still has one entry, which makes material index 0 valid
    // for both objects and 1 out of range.
    data->materials = {Engine::Ref<Engine::Material>()};
    data->meshes = {Engine::Mesh::Create(), Engine::Mesh::Create()};
    data->objs = {{{0, 0, 0}, {1, 0, 0, 0}, 1, 0, 0, "Body", true}, {{0, 1, 0}, {1, 0, 0, 0}, 1, 1, 0, "Weapon", true}};
    data->nodes = std::vector<EcsBakedNode>{{"Head", {0, 2, 0}, {1, 0, 0, 0}, 1}};
    return data;
}

/// Every vertex-animation system in its place, as a game would create them; with `draw`, the drawing too.
inline void AddAnimationSystems(Engine::Entities::World& world, bool draw = false) {
    using namespace EcsVertexAnimation;
    world.CreateSystem<SystemAnimator>();
    world.CreateSystem<SystemAnimatorEventHandle>();
    world.CreateSystem<SystemAnimatorMaterialApply>();
    world.CreateSystem<SystemCpuDrivenCustomBone>();
    world.CreateSystem<Engine::Entities::LocalToWorldSystem>();
    world.CreateSystem<SystemAttach>();
    world.CreateSystem<SystemAttachObject>();
    world.CreateSystem<SystemRenderActive>();
    if (draw) {
        // Registers the three material components whose values differ from entity to entity, so
        // that they reach drawing as overrides of the material's own values.
        auto& graphics = world.CreateSystem<Engine::Entities::EntitiesGraphicsSystem>();
        graphics.AddOverride<DataMaterialAnimMapY>();
        graphics.AddOverride<DataMaterialBoundMin>();
        graphics.AddOverride<DataMaterialBoundMax>();
    }
}

} // namespace Testing
