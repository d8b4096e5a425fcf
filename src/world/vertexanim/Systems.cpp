#include "world/vertexanim/Systems.h"

#include "platform/engine/Transform.h"
#include "platform/entities/Components.h"
#include "platform/entities/Rendering.h"
#include "platform/entities/Transforms.h"
#include "world/vertexanim/Components.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>

namespace EcsVertexAnimation {

using namespace Engine::Entities;

// Material apply.

namespace {

/// The entry of a clip in a material table. A root's render children have a table each, and the children of a chunk
/// mostly belong to roots of one template that play one clip: the answers for the last few tables are kept.
class MaterialLookup {
public:
    [[nodiscard]] const DataAnimatorMaterialElement* Find(const MaterialInfoBlob& blob, int32_t clip) noexcept {
        for (const Entry& entry : m_Entries) {
            if (entry.Blob == &blob && entry.Clip == clip) {
                return entry.Material;
            }
        }
        const int32_t position = BlobUtils::IndexOf(blob.materialIds, clip);
        Entry& entry = m_Entries[m_Next++ % m_Entries.size()];
        entry = {&blob, clip, position < 0 ? nullptr : &blob.materials[size_t(position)]};
        return entry.Material;
    }

private:
    struct Entry {
        const MaterialInfoBlob* Blob = nullptr;
        int32_t Clip = -1;
        const DataAnimatorMaterialElement* Material = nullptr;
    };
    std::array<Entry, 4> m_Entries{};
    size_t m_Next = 0;
};

/// Writes `value` over `slot` unless the two hold the same bits (a plain comparison would keep a -0 for a 0).
void KeepOrWrite(Engine::Vector3& slot, const Engine::Vector3& value) noexcept {
    if (std::memcmp(&slot, &value, sizeof(Engine::Vector3)) != 0) {
        slot = value;
    }
}

/// The children's roots and their places as a chunk job last found them, kept from one chunk of a work item to the
/// next: consecutive chunks of children hold the children of consecutive roots, so the first root of a chunk is found
/// next to the last one of the chunk before instead of through the entity table. Valid while the job runs, since no
/// structural change is made meanwhile.
struct RootCursor {
    Entity Root = Entity::Null();
    EntityPlace Place;
    const Chunk* RootChunk = nullptr;
};

/// The material apply's chunk work. Each work item runs a copy of its own, so that what it keeps serves one thread.
struct MaterialPass {
    const World* world;
    ComponentLookup<DataAnimatorShader> shaders;
    RootCursor cursor;
    // The root chunk's shader array, and the last root's shader or null.
    const DataAnimatorShader* rootShaders = nullptr;
    const DataAnimatorShader* shader = nullptr;
    MaterialLookup materials;

    void operator()(const ChunkView& chunk) noexcept {
        if (!chunk.Has<DataMaterialInfoBlobRef>()) {
            return;
        }
        // A chunk none of whose entities is drawn has nothing to show.
        bool anyDrawn = false;
        for (int32_t i = 0; i < chunk.Count() && !anyDrawn; ++i) {
            anyDrawn = chunk.IsEnabled<MaterialMeshInfo>(i);
        }
        if (!anyDrawn) {
            return;
        }
        const auto parents = chunk.Read<Parent>();
        const auto infos = chunk.Read<DataMaterialInfoBlobRef>();
        const auto mins = chunk.Get<DataMaterialBoundMin>();
        const auto maxs = chunk.Get<DataMaterialBoundMax>();
        const auto rows = chunk.Get<DataMaterialAnimMapY>();
        // The render children of one root lie side by side, and so do their roots: look each root up once, next to
        // the last. Kept in locals while the chunk is walked, so that the stores below cannot touch them.
        const ComponentLookup<DataAnimatorShader> lookup = shaders;
        RootCursor at = cursor;
        const DataAnimatorShader* arrays = rootShaders;
        const DataAnimatorShader* current = shader;
        MaterialLookup found = materials;
        for (int32_t i = 0, count = chunk.Count(); i < count; ++i) {
            const size_t k = size_t(i);
            if (parents[k].Value != at.Root) {
                at.Root = parents[k].Value;
                at.Place = world->PlaceOf(at.Root, at.Place);
                if (at.Place.Chunk != at.RootChunk) {
                    at.RootChunk = at.Place.Chunk;
                    arrays = lookup.TryGetArray(at.RootChunk);
                }
                current = arrays ? arrays + at.Place.Index : nullptr;
            }
            if (!current || !infos[k].data) {
                continue;
            }
            const DataAnimatorMaterialElement* material = found.Find(*infos[k].data, current->animationInfoId);
            if (!material) {
                continue;
            }
            // A root that plays on in its clip keeps its children's bounds: an unchanged bound is left unwritten,
            // sparing its memory a write-back every frame.
            KeepOrWrite(mins[k].value, material->boundMin);
            KeepOrWrite(maxs[k].value, material->boundMax);
            rows[k].value = material->sampleOffset + current->normalizedTime * material->endFrameRatio;
        }
        shaders = lookup;
        cursor = at;
        rootShaders = arrays;
        shader = current;
        materials = found;
    }
};

} // namespace

void SystemAnimatorMaterialApply::OnCreate() {
    UpdateAfter<SystemAnimator>();
    m_SetMaterialInfoQuery = &GetQuery(World::Query()
                                           .With<Parent>()
                                           .WithRW<DataMaterialBoundMin, DataMaterialBoundMax, DataMaterialAnimMapY>()
                                           .WithPresent<MaterialMeshInfo>()
                                           .FilterWriteGroup());
    RequireForUpdate(*m_SetMaterialInfoQuery);
}

void SystemAnimatorMaterialApply::OnUpdate() {
    MaterialPass pass{&GetWorld(), ComponentLookup<DataAnimatorShader>(&GetWorld())};
    static_assert(std::is_nothrow_copy_constructible_v<MaterialPass>, "Each work item needs a cursor of its own.");
    Dependency = m_SetMaterialInfoQuery->ScheduleParallel(
        pass, Dependency, JobAccess().Read<DataAnimatorShader, DataMaterialInfoBlobRef>());
}

// Event delivery.

void SystemAnimatorEventHandle::OnCreate() {
    UpdateAfter<SystemAnimator>();
    m_Present = &GetQuery(
        World::Query().WithPresent<Buffer<DataAnimatorEventBufferElement>>().WithPresent<DataAnimatorEventRegister>());
    m_Query = &GetQuery(
        World::Query().WithPresentRW<Buffer<DataAnimatorEventBufferElement>>().With<DataAnimatorEventRegister>());
}

void SystemAnimatorEventHandle::OnUpdate() {
    if (m_Present->IsEmptyIgnoreFilter()) {
        return;
    }
    m_Entities.clear();
    m_Query->ForEachChunk([&](const ChunkView& chunk) {
        chunk.ForEach([&](int32_t i) { m_Entities.push_back(chunk.Entities()[size_t(i)]); });
    });
    World& world = GetWorld();
    std::vector<DataAnimatorEventBufferElement> raised;
    // Listeners may destroy entities, unregister or change state: each entity is looked at afresh, and its events are
    // taken out of its buffer before any listener runs, so that none is delivered twice.
    for (const Entity entity : m_Entities) {
        if (!world.HasComponent<DataAnimatorEventRegister>(entity) ||
            !world.IsComponentEnabled<DataAnimatorEventRegister>(entity)) {
            continue;
        }
        auto& buffer = world.GetBuffer<DataAnimatorEventBufferElement>(entity);
        if (buffer.empty()) {
            continue;
        }
        raised.assign(buffer.begin(), buffer.end());
        buffer.clear();
        const DataAnimatorEventRegister listeners = world.GetComponent<DataAnimatorEventRegister>(entity);
        for (const DataAnimatorEventBufferElement& event : raised) {
            const std::string name = VertexAnimationEntityGenerator::GetEventName(event.funcId);
            if (!listeners.intEventCallback.Empty()) {
                listeners.intEventCallback.Invoke(name, event.intVal);
            }
            if (!listeners.stringEventCallback.Empty()) {
                listeners.stringEventCallback.Invoke(name,
                                                     VertexAnimationEntityGenerator::GetEventName(event.stringValId));
            }
            if (!listeners.floatEventCallback.Empty()) {
                listeners.floatEventCallback.Invoke(name, event.floatVal);
            }
        }
    }
}

// Attachment.

void SystemAttach::OnCreate() {
    UpdateAfter<LocalToWorldSystem>();
    m_Query = &GetQuery(World::Query().With<DataAttach>().WithRW<LocalTransform>());
    RequireForUpdate(GetQuery(World::Query().With<DataAttach>()));
}

void SystemAttach::OnUpdate() {
    World& world = GetWorld();
    const ComponentLookup<LocalTransform> transforms(&world);
    m_Query->ForEachChunk([&](const ChunkView& chunk) {
        const auto attach = chunk.Read<DataAttach>();
        const auto locals = chunk.Get<LocalTransform>();
        for (int32_t i = 0; i < chunk.Count(); ++i) {
            const LocalTransform* target = transforms.TryGet(attach[size_t(i)].attachEntity);
            if (target) {
                locals[size_t(i)].Position = target->Position;
                locals[size_t(i)].Rotation = target->Rotation;
            }
        }
    });
}

void SystemAttachObject::OnCreate() {
    UpdateAfter<LocalToWorldSystem>();
    m_Query = &GetQuery(World::Query().WithRW<DataAttachObject>().With<LocalToWorld>());
    RequireForUpdate(*m_Query);
}

void SystemAttachObject::OnUpdate() {
    World& world = GetWorld();
    m_Query->ForEachChunk([&](const ChunkView& chunk) {
        const auto attached = chunk.Read<DataAttachObject>();
        const auto matrices = chunk.Read<LocalToWorld>();
        for (int32_t i = 0; i < chunk.Count(); ++i) {
            const DataAttachObject& attach = attached[size_t(i)];
            // Gone with its parent too: nothing could reach it any more, and it would pin its object for good.
            if (attach.parent.IsNull() || !world.Exists(attach.parent) || !attach.transform) {
                m_Commands.DestroyEntity(chunk.Entities()[size_t(i)]);
                continue;
            }
            const LocalToWorld& matrix = matrices[size_t(i)];
            const Engine::Vector3 position = matrix.Position();
            const Engine::Vector3 scale = matrix.Scale();
            if (std::isnan(position.x) || std::isnan(scale.x)) {
                continue;
            }
            attach.transform->SetPosition({position.x, attach.keepGround ? 0.0f : position.y, position.z});
            // A root of scale 0 (as made, until the game sets one) leaves the matrix no rotation to read.
            attach.transform->SetRotation(WorldRotationOf(world, chunk.Entities()[size_t(i)], matrix));
            attach.transform->SetLocalScale(scale);
        }
    });
    m_Commands.Playback(world);
}

// CPU-driven bones.

namespace {

/// The bone pass's chunk work. Each work item runs a copy of its own, so that what it keeps serves one thread.
struct BonePass {
    const World* world;
    ComponentLookup<CpuDrivenCustomBoneBlobRef> bones;
    ComponentLookup<AnimationInfoBlobRef> clips;
    ComponentLookup<DataAnimatorState> states;
    RootCursor cursor;
    // The root chunk's arrays.
    const CpuDrivenCustomBoneBlobRef* poseRefs = nullptr;
    const AnimationInfoBlobRef* tables = nullptr;
    const DataAnimatorState* rootStates = nullptr;
    // The current root's poses, or null when it has none to give; its first pose index and its frame.
    const NodeDataElement* data = nullptr;
    int64_t poseCount = 0;
    int64_t start = 0;
    int64_t frame = 0;
    // The last tables and clip that a root named, and the last frame of that clip: neighbouring roots mostly share
    // them, and the blobs cannot change while the job runs.
    const CpuDrivenCustomBoneBlob* lastPoses = nullptr;
    const AnimationInfoBlob* lastTable = nullptr;
    int32_t lastClip = -1;
    int64_t lastFrame = 0;

    void operator()(const ChunkView& chunk) noexcept {
        const auto bone = chunk.Read<DataCpuDrivenCustomBone>();
        const auto parents = chunk.Read<Parent>();
        const auto locals = chunk.Get<LocalTransform>();
        if (locals.empty()) {
            return;
        }
        // Kept in a copy while the chunk is walked, so that the stores below cannot touch it.
        BonePass own = *this;
        own.Walk(bone, parents, locals);
        *this = own;
    }

    // The bones of one root lie side by side, and so do their roots: look each root up once, next to the last.
    void Walk(std::span<const DataCpuDrivenCustomBone> bone, std::span<const Parent> parents,
              std::span<LocalTransform> locals) noexcept {
        for (size_t i = 0, count = locals.size(); i < count; ++i) {
            const Entity root = parents[i].Value;
            if (root != cursor.Root) {
                cursor.Root = root;
                cursor.Place = world->PlaceOf(root, cursor.Place);
                data = nullptr;
                if (cursor.Place.Chunk != cursor.RootChunk) {
                    cursor.RootChunk = cursor.Place.Chunk;
                    poseRefs = bones.TryGetArray(cursor.RootChunk);
                    tables = clips.TryGetArray(cursor.RootChunk);
                    rootStates = states.TryGetArray(cursor.RootChunk);
                }
                if (!poseRefs || !tables || !rootStates) {
                    continue;
                }
                const size_t at = size_t(cursor.Place.Index);
                const CpuDrivenCustomBoneBlob* poseBlob = poseRefs[at].data.get();
                const AnimationInfoBlob* tableBlob = tables[at].data.get();
                if (!poseBlob || !tableBlob) {
                    continue;
                }
                const DataAnimatorState& state = rootStates[at];
                if (poseBlob != lastPoses || tableBlob != lastTable || state.animIndex != lastClip) {
                    const auto& animations = tableBlob->animations;
                    if (state.animIndex < 0 || size_t(state.animIndex) >= animations.size()) {
                        continue;
                    }
                    const DataAnimationInfoElement& clip = animations[size_t(state.animIndex)];
                    lastPoses = poseBlob;
                    lastTable = tableBlob;
                    lastClip = state.animIndex;
                    lastFrame = std::max(clip.totalFrames - 1, 0);
                    start = clip.cpuDrivenStartOffset;
                    poseCount = int64_t(poseBlob->data.size());
                }
                // The frame of a clip that has just matched a transition is unwrapped: keep it inside this clip.
                frame = std::clamp<int64_t>(state.currentFrame, 0, lastFrame);
                data = poseBlob->data.data();
            }
            if (!data) {
                continue;
            }
            const int64_t index = int64_t(bone[i].boneIndex) + int64_t(bone[i].boneCount) * frame + start;
            if (index < 0 || index >= poseCount) {
                continue;
            }
            const NodeDataElement& pose = data[size_t(index)];
            locals[i] = {pose.pos, pose.scale, pose.rotation};
        }
    }
};

} // namespace

void SystemCpuDrivenCustomBone::OnCreate() {
    UpdateAfter<SystemAnimator>();
    UpdateBefore<LocalToWorldSystem>();
    m_Query = &GetQuery(World::Query().WithRW<DataCpuDrivenCustomBone>().With<Parent>());
    RequireForUpdate(*m_Query);
}

void SystemCpuDrivenCustomBone::OnUpdate() {
    World& world = GetWorld();
    BonePass pass{&world, ComponentLookup<CpuDrivenCustomBoneBlobRef>(&world),
                  ComponentLookup<AnimationInfoBlobRef>(&world), ComponentLookup<DataAnimatorState>(&world)};
    static_assert(std::is_nothrow_copy_constructible_v<BonePass>, "Each work item needs a cursor of its own.");
    Dependency =
        m_Query->ScheduleParallel(pass, Dependency,
                                  JobAccess()
                                      .Read<CpuDrivenCustomBoneBlobRef, AnimationInfoBlobRef, DataAnimatorState>()
                                      .Write<LocalTransform>());
}

// Visibility.

void SystemRenderActive::OnCreate() {
    m_Query = &GetQuery(World::Query().WithPresentRW<MaterialMeshInfo>());
    RequireForUpdate(*m_Query);
}

void SystemRenderActive::OnUpdate() {
    const ComponentLookup<Parent> parents(&GetWorld());
    const ComponentLookup<DataActive> active(&GetWorld());
    constexpr int MaxDepth = 64;
    m_Query
        ->ScheduleParallel(
            [parentLookup = parents, activeLookup = active](const ChunkView& chunk) noexcept {
                const auto parents = parentLookup;
                const auto active = activeLookup;
                for (int32_t i = 0; i < chunk.Count(); ++i) {
                    bool visible = true;
                    Entity e = chunk.Entities()[size_t(i)];
                    for (int depth = 0; depth < MaxDepth && !e.IsNull(); ++depth) {
                        if (active.HasComponent(e) && !active.IsEnabled(e)) {
                            visible = false;
                            break;
                        }
                        const Parent* parent = parents.TryGet(e);
                        e = parent ? parent->Value : Entity::Null();
                    }
                    if (chunk.IsEnabled<MaterialMeshInfo>(i) != visible) {
                        chunk.SetEnabled<MaterialMeshInfo>(i, visible);
                    }
                }
            },
            {}, JobAccess().Read<Parent, DataActive>())
        .Complete();
}

} // namespace EcsVertexAnimation
