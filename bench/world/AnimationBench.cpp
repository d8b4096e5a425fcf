/*
 * Measures a frame of the vertex animation systems over a crowd of 10,000 entities, on one thread,
 * on all workers, and against a crowd a tenth the size. For the first two the baseline is Plain,
 * which does the same arithmetic over arrays with tables taken from the same template. Crowd and
 * Plain both warm up in their constructors and then advance by one fixed step per call. The order
 * of the locals in each benchmark matters: Plain starts and ends its own animation manager, so it
 * comes before the AnimationManager, and the crowds come after it.
 */
#include "platform/engine/Object.h"
#include "platform/entities/Components.h"
#include "platform/entities/System.h"
#include "platform/render/Mesh.h"
#include "support/Bench.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Systems.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <cmath>

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;

constexpr float FrameStep = 1.0f / 30;
constexpr int Soldiers = 10000;

// A soldier: walk (looping, 1 s, 31 frames, one event) and attack (0.5 s, back to walk), two meshes, two bones.
Engine::Ref<EcsBakedEntityTemplateData> MakeSoldier() {
    using namespace VertexAnimation;
    auto bake = Engine::Create<BakedAnimationData>();
    // The last number of the attack is where its bone poses begin: the walk fills 31 frames * 2
    // bones = 62 entries before it.
    bake->animationInfo = {{"", "walk", 1.0f, true, 31, 0}, {"", "attack", 0.5f, false, 16, 62}};
    // Body and Weapon get equal values, which lets Plain use one material table for both meshes.
    for (const char* renderer : {"Body", "Weapon"}) {
        bake->materialInfos.push_back({renderer, {-1, 0, -1}, {2, 2, 2}, 0.0f, 0.5f});
        bake->materialInfos.push_back({renderer, {-1, 0, -1}, {2, 3, 2}, 0.5f, 0.25f});
    }
    // This state is named "idle" but plays clip 0, the walk. The attack's transition leads back to
    // it by that name, so the two strings must match.
    AnimationStateInfo walk{"idle", 0, {}, {{"step", "", 0, 0, 0.5f}}, AnimationSpeedInfo{}};
    AnimationStateInfo attack{"attack", 1, {{"attack", "idle", {}, false, false, 0, 0, 0}}, {}, AnimationSpeedInfo{}};
    bake->animationStateInfo = {walk, attack};
    bake->cpuDrivenCustomBoneNames = {"Hand", "Head"};
    // One pose per bone and frame, the bones of a frame side by side: (31 + 16) * 2 = 94 entries.
    // The last one read for the attack is 1 + 2 * 15 + 62 = 93.
    for (int entry = 0; entry < (31 + 16) * 2; ++entry) {
        bake->cpuDrivenCustomBoneTranslations.push_back({float(entry), 1, 0});
        bake->cpuDrivenCustomBoneRotations.push_back({1, 0, 0, 0});
        bake->cpuDrivenCustomBoneScalings.push_back({1, 1, 1});
    }
    auto data = Engine::Create<EcsBakedEntityTemplateData>();
    data->bakeData = bake;
    data->materials = {Engine::Ref<Engine::Material>()};
    data->meshes = {Engine::Mesh::Create()};
    data->objs = {{{0, 0, 0}, {1, 0, 0, 0}, 1, 0, 0, "Body", true}, {{0, 1, 0}, {1, 0, 0, 0}, 1, 0, 0, "Weapon", true}};
    return data;
}

/// The animation manager, for the crowds made while it lives. Make a Plain before it: a Plain starts and ends one of
/// its own.
struct AnimationManager {
    AnimationManager() {
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
    }
    ~AnimationManager() { VertexAnimMgr::DeInit(); }
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;
};

// A world with the three animation systems and `count` soldiers made from one template. It needs a
// living AnimationManager.
struct Crowd {
    World world;
    explicit Crowd(int count) {
        world.CreateSystem<SystemAnimator>();
        world.CreateSystem<SystemAnimatorMaterialApply>();
        world.CreateSystem<SystemCpuDrivenCustomBone>();
        const auto data = MakeSoldier();
        Entity root;
        VertexAnimationEntityGenerator::GenerateTemplateByArche(*data, world, root);
        for (int i = 0; i < count; ++i) {
            const Entity e = world.Instantiate(root);
            // Seven speeds from 1.0 to 1.3 spread the soldiers over the clip, so that they do not
            // all wrap in the same frame. Plain uses the same formula; change both together, or
            // the two sides no longer do the same work.
            world.SetComponent(e, DataAnimator{1.0f + float(i % 7) * 0.05f});
        }
        // Warm: every entity has entered its state and its buffers have their room.
        for (int i = 0; i < 60; ++i) {
            Step();
        }
    }
    void Step() {
        world.Update(FrameStep);
        // Waits for the jobs within the step. Otherwise their work would slip out of the timed
        // call and into the baseline's.
        world.CompleteAllJobs();
    }
};

// Every allocation counts, on whichever thread a job runs; those of the baseline do not.
template <class Baseline>
void RunCrowd(benchmark::State& state, Crowd& crowd, int count, Baseline baseline) {
    // Set before the count starts: a counter's first write allocates.
    state.counters["entities"] = count;
    // Read after any Workers limit has been set, so it reports the count in force for this
    // benchmark.
    state.counters["workers"] = JobScheduler::WorkerCount();
    Bench::TimeInTurn(state, [&] { crowd.Step(); }, baseline, Bench::Nothing{}, Bench::Nothing{}, Bench::Threads::All);
}

// Limits the job workers for one benchmark and lifts the limit after it.
class Workers {
public:
    // A limit of 0 leaves the jobs to the completing thread, and -1 lifts the limit. Make this
    // before the crowd, so that the warm-up runs under the same limit as the timed steps.
    explicit Workers(int32_t limit) { JobScheduler::SetWorkerLimit(limit); }
    ~Workers() { JobScheduler::SetWorkerLimit(-1); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
};

// The same per-entity arithmetic over plain arrays, on one thread: advance, events, material values, bone poses.
struct Plain {
    struct Soldier {
        DataAnimatorShader shader;
        DataAnimatorState state;
        DataAnimatorNextState next;
        float speed;
        std::vector<DataAnimatorEventBufferElement> events;
        std::vector<DataParameterInfoElement> parameters;
    };
    std::vector<Soldier> soldiers;
    // These four arrays hold two entries per soldier, at s * 2 and s * 2 + 1: one per mesh, or one
    // per bone in `bones`.
    std::vector<DataMaterialAnimMapY> rows;
    std::vector<DataMaterialBoundMin> mins;
    std::vector<DataMaterialBoundMax> maxs;
    std::vector<LocalTransform> bones;
    AnimationStateInfoBlob states;
    AnimationInfoBlob clips;
    MaterialInfoBlob materials;
    CpuDrivenCustomBoneBlob poses;

    explicit Plain(int count) {
        // Used only to have the generator build the tables. They are copied into members, because
        // this world ends with the constructor.
        World world;
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
        Entity root;
        VertexAnimationEntityGenerator::GenerateTemplateByArche(*MakeSoldier(), world, root);
        states = *world.GetComponent<DataAnimationStateInfoBlobRef>(root).data;
        clips = *world.GetComponent<AnimationInfoBlobRef>(root).data;
        poses = *world.GetComponent<CpuDrivenCustomBoneBlobRef>(root).data;
        // The material table is taken from the fourth entity of the linked group, not from the
        // root like the others.
        materials =
            *world.GetComponent<DataMaterialInfoBlobRef>(world.GetBuffer<LinkedEntityGroup>(root)[3].Value).data;
        VertexAnimMgr::DeInit();
        for (int i = 0; i < count; ++i) {
            soldiers.push_back({{0, states.states[0].animationInfoId},
                                {states.stateIds[0], 0, 0, 0, 0},
                                {-1, 0},
                                1.0f + float(i % 7) * 0.05f,
                                {},
                                {}});
            // Room made ahead keeps the timed steps free of allocation: clearing a vector keeps
            // its capacity, and the walk has a single event.
            soldiers.back().events.reserve(4);
        }
        // StepRange writes by index and never appends, so the arrays must have their full size
        // before the first step.
        rows.resize(size_t(count) * 2);
        mins.resize(rows.size());
        maxs.resize(rows.size());
        bones.resize(size_t(count) * 2);
        // 60 steps of 1/30 s are two seconds, the same warm-up as the crowd's.
        for (int i = 0; i < 60; ++i) {
            Step();
        }
    }

    void Step() { StepRange(0, soldiers.size()); }

    // Split as the crowd's jobs split their chunks: a few items per thread, each a run of soldiers.
    void StepInParallel() {
        // With 7 workers there are (7 + 1) * 3 = 24 items. Of 10,000 soldiers, item 0 takes 0 to
        // 416 and item 23 takes 9583 to 10,000, ends excluded. Each end is the next item's begin,
        // so no soldier is missed or shared, and the items write to separate slots without a lock.
        const int32_t items = (JobScheduler::WorkerCount() + 1) * 3;
        JobScheduler::Schedule(items, [this, items](int32_t item) noexcept {
            const size_t count = soldiers.size();
            StepRange(count * size_t(item) / size_t(items), count * size_t(item + 1) / size_t(items));
        }).Complete();
    }

    // Advances the soldiers from `begin` up to but not including `end` by one frame. The ids they
    // hold must be in the tables, since the positions found are used as indices directly. The
    // state id is written back unchanged, so the soldiers stay in the state they began in.
    void StepRange(size_t begin, size_t end) {
        for (size_t s = begin; s < end; ++s) {
            Soldier& soldier = soldiers[s];
            const int32_t position = BlobUtils::IndexOf(states.stateIds, soldier.state.stateId);
            const AnimationStateElementBlob& state = states.states[size_t(position)];
            const int32_t a = BlobUtils::IndexOf(clips.animationIds, state.animationInfoId);
            const DataAnimationInfoElement& clip = clips.animations[size_t(a)];
            const float t = soldier.state.currentTime;
            float t2 = t + soldier.speed * FrameStep * state.speedInfo.speed;
            soldier.events.clear();
            for (const AnimationEvent& event : state.events) {
                // Open at the start and closed at the end, so an event on the border of two frames
                // is raised once. An event at 0.5 s fires in the step from 0.48 to 0.52 and not in
                // the next. This runs before the wrap below, while t2 is still greater than t.
                if (t < event.time && event.time <= t2) {
                    soldier.events.push_back({event.eventId, event.strValId, event.intVal, event.floatVal});
                }
            }
            int32_t frame = int32_t(t2 / clip.timeStep);
            float nt = t2 / clip.lengthInSeconds;
            // Wraps at the last frame: with 31 frames, at frame 30. Subtracting the length keeps
            // the time that ran over, so 1.02 s becomes 0.02 s, and frame and nt are derived again
            // to match. One subtraction is enough because a step is far shorter than a clip.
            if (frame >= clip.totalFrames - 1) {
                t2 -= clip.lengthInSeconds;
                frame = int32_t(t2 / clip.timeStep);
                nt = t2 / clip.lengthInSeconds;
            }
            // fmod keeps the normalized time below 1, whatever nt came to.
            soldier.shader = {std::fmod(nt, 1.0f), state.animationInfoId};
            soldier.state = {soldier.state.stateId, t2, frame, nt, a};
            for (size_t m = 0; m < 2; ++m) {
                const int32_t k = BlobUtils::IndexOf(materials.materialIds, soldier.shader.animationInfoId);
                const DataAnimatorMaterialElement& material = materials.materials[size_t(k)];
                mins[s * 2 + m].value = material.boundMin;
                maxs[s * 2 + m].value = material.boundMax;
                // With an offset of 0.5 and a ratio of 0.25, halfway through the clip gives 0.5 +
                // 0.5 * 0.25 = 0.625.
                rows[s * 2 + m].value = material.sampleOffset + soldier.shader.normalizedTime * material.endFrameRatio;
            }
            for (int32_t b = 0; b < 2; ++b) {
                // Bone 1 in frame 10 is entry 1 + 20 + 0 = 21 in the walk, and 83 in the attack,
                // whose offset is 62.
                const int64_t index = b + 2 * int64_t(frame) + clip.cpuDrivenStartOffset;
                const NodeDataElement& pose = poses.data[size_t(index)];
                bones[s * 2 + size_t(b)] = {pose.pos, pose.scale, pose.rotation};
            }
        }
    }
};

// On one thread each: the crowd with no worker taking its jobs, so that the thread that completes them runs them all;
// against the same arithmetic in one loop over plain arrays.
void AnimationSystemsOnOneThread(benchmark::State& state) {
    // Made first and so destroyed last: the limit holds for the crowd's whole life.
    const Workers none(0);
    Plain plain(Soldiers);
    const AnimationManager manager;
    Crowd crowd(Soldiers);
    RunCrowd(state, crowd, Soldiers, [&] {
        plain.Step();
        // Makes the results count as used, so that the compiler cannot drop the loop that writes
        // them.
        benchmark::DoNotOptimize(plain.rows.data());
    });
}
BENCHMARK(AnimationSystemsOnOneThread)->Unit(benchmark::kMicrosecond)->UseManualTime();

// On every worker and the completing thread, both sides.
void AnimationSystemsInParallel(benchmark::State& state) {
    Plain plain(Soldiers);
    const AnimationManager manager;
    Crowd crowd(Soldiers);
    RunCrowd(state, crowd, Soldiers, [&] {
        plain.StepInParallel();
        benchmark::DoNotOptimize(plain.rows.data());
    });
}
BENCHMARK(AnimationSystemsInParallel)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Ten times the entities: at most twelve times the time.
void AnimationSystemsScaling(benchmark::State& state) {
    const AnimationManager manager;
    Crowd crowd(Soldiers);
    // Growth in step with the number of entities gives a ratio near 10. The ratio is only printed;
    // it does not affect the exit status.
    Crowd tenth(Soldiers / 10);
    RunCrowd(state, crowd, Soldiers, [&] { tenth.Step(); });
}
BENCHMARK(AnimationSystemsScaling)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
