/*
 * Turns baked vertex-animation data into a template made of one animator root with bone and
 * renderer children below it. Generation first checks the whole input, then builds the root, its
 * blobs and the children, so refused data leaves no entities behind. Names become small integer
 * ids through tables shared by the build and by later lookups, which is why both sides agree on a
 * number. The tables, the archetype caches and the holds on the blobs live in one process-wide
 * state without a lock, so calls must not overlap. Unloading a template drops its holds, and
 * DeInit drops everyone's and restarts the ids.
 */
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include "platform/entities/Components.h"
#include "platform/entities/Rendering.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

namespace EcsVertexAnimation {

namespace {

using namespace Engine::Entities;
using VertexAnimation::BakedAnimationData;

// Gives out ids from 0 in order of first request: asking for "idle", "run", "idle" yields 0, 1, 0.
// An id therefore depends on load order and is good only until Clear; it must not be saved.
class NameTable {
public:
    // Without `reverse` the id-to-name map stays empty and Name returns null for every id.
    explicit NameTable(bool reverse) : m_Reverse(reverse) {}

    int32_t Get(std::string_view name) {
        // An absent name is never entered. Real ids start at 0, so -1 cannot collide with one.
        if (name.empty()) {
            return -1;
        }
        if (!m_Ids) {
            m_Ids.emplace();
        }
        // The lookup copies the view into a string each time, so code that asks often does better
        // to keep the id.
        if (const auto found = m_Ids->find(std::string(name)); found != m_Ids->end()) {
            return found->second;
        }
        const int32_t id = m_Next++;
        m_Ids->emplace(std::string(name), id);
        if (m_Reverse) {
            m_Names.emplace(id, std::string(name));
        }
        return id;
    }
    // The pointer leads into the map. Adding names leaves it valid, Clear does not.
    [[nodiscard]] const std::string* Name(int32_t id) const {
        const auto found = m_Names.find(id);
        return found == m_Names.end() ? nullptr : &found->second;
    }
    // Numbering restarts at 0, so an id kept from before may come to mean another name.
    void Clear() {
        m_Ids.reset();
        m_Names.clear();
        m_Next = 0;
    }

private:
    bool m_Reverse;
    std::optional<std::unordered_map<std::string, int32_t>> m_Ids;
    std::unordered_map<int32_t, std::string> m_Names;
    int32_t m_Next = 0;
};

// The archetype of one kind in one world; a world that has gone is forgotten when its address comes back.
struct ArchetypeCache {
    struct Entry {
        std::weak_ptr<const void> Alive;
        Archetype* Type;
    };
    std::map<const World*, Entry> Entries;

    // `make` runs only when the world has no live entry. The token is tested before the stored
    // pointer is used, since that pointer belongs to a world that may be gone.
    template <class Make>
    Archetype& Get(World& world, Make make) {
        auto found = Entries.find(&world);
        if (found == Entries.end() || found->second.Alive.expired()) {
            Archetype& archetype = make();
            // Assigning through the index overwrites an expired entry as well as adding a new one.
            Entries[&world] = {world.AliveToken(), &archetype};
            return archetype;
        }
        return *found->second.Type;
    }
};

struct GeneratorState {
    NameTable AnimInfo{false};
    NameTable AnimState{true};
    NameTable Event{true};
    NameTable Parameter{true};
    NameTable NodeName{false};
    std::string DefaultStateName = "idle";
    // Holds per template root. `std::any` lets blobs of different types sit in one list, and
    // erasing the list releases them together.
    std::unordered_map<Entity, std::vector<std::any>> BlobData;
    bool UseRealTimeShadow = false;
    ArchetypeCache Animator;
    ArchetypeCache Render;
    ArchetypeCache CpuBone;
    ArchetypeCache AttachObject;
};

// Built at the first call, so it does not depend on the order in which other static objects are
// initialised.
GeneratorState& State() {
    static GeneratorState state;
    return state;
}

// Every refusal names the template, so that the game programmer knows which of many assets to mend.
[[noreturn]] void Broken(const std::string& name, const std::string& what) {
    throw TemplateAssetException("The entity template asset " + name + " is broken: " + what + ".");
}

// Every index the build follows, checked before anything is made.
void Check(const EcsBakedEntityTemplateData& data) {
    // The bake's prefab name stands in for an empty template name, but only when there is a bake
    // to read it from.
    const std::string& name = !data.Name().empty() || !data.bakeData ? data.Name() : data.bakeData->prefabName;
    if (!data.bakeData) {
        Broken(name, "it has no baked animation data");
    }
    const BakedAnimationData& bake = *data.bakeData;
    const size_t clips = bake.animationInfo.size();
    for (const auto& state : bake.animationStateInfo) {
        if (!state.speedInfo) {
            Broken(name, "state " + state.stateName + " has no speed");
        }
        // An empty string means no fault; other text becomes the reason in the exception.
        if (const std::string fault = bake.SpeedFault(state); !fault.empty()) {
            Broken(name, "state " + state.stateName + ": " + fault);
        }
        for (const auto& event : state.events) {
            // BuildStates sorts events by time, and a NaN has no place in an ordering, so the sort
            // would be undefined.
            if (!std::isfinite(event.time)) {
                Broken(name, "event " + event.functionName + " of state " + state.stateName + " lies at " +
                                 std::to_string(event.time) + " s, which is no time");
            }
        }
        if (state.animationIndex < 0 || size_t(state.animationIndex) >= clips) {
            Broken(name, "state " + state.stateName + " names a clip outside the clip table");
        }
        // The clip time is divided by the length and by the time per frame.
        const auto& clip = bake.animationInfo[size_t(state.animationIndex)];
        // Written as `!(length > 0)` so that NaN is refused too, which `length <= 0` would let
        // through. Two frames are the least because BuildClips divides by totalFrames - 1.
        if (clip.totalFrames < 2 || !(clip.lengthInSeconds > 0) || !std::isfinite(clip.lengthInSeconds)) {
            Broken(name, "clip " + clip.clipName + " of state " + state.stateName + " has " +
                             std::to_string(clip.totalFrames) + " frames over " + std::to_string(clip.lengthInSeconds) +
                             " s");
        }
    }
    // The build walks the translations and reads the other two lists at the same index. Surplus
    // rotations or scales are ignored.
    const size_t poses = bake.cpuDrivenCustomBoneTranslations.size();
    if (bake.cpuDrivenCustomBoneRotations.size() < poses || bake.cpuDrivenCustomBoneScalings.size() < poses) {
        Broken(name, "the bone rotations or scales are fewer than the bone translations");
    }
    if (!data.nodes) {
        Broken(name, "it has no node list");
    }
    for (const auto& object : data.objs) {
        if (object.materialIndex < 0 || size_t(object.materialIndex) >= data.materials.size()) {
            Broken(name, "an object's material index lies outside the materials");
        }
        if (object.meshIndex < 0 || size_t(object.meshIndex) >= data.meshes.size()) {
            Broken(name, "an object's mesh index lies outside the meshes");
        }
        // BuildMaterials pairs a renderer's n-th record with the n-th clip. With 3 clips a fourth
        // record would read past the table; fewer records are fine.
        size_t records = 0;
        for (const auto& info : bake.materialInfos) {
            records += info.meshRendererName == object.meshRenderName ? 1 : 0;
        }
        if (records > clips) {
            Broken(name, "renderer " + object.meshRenderName + " has more material records than there are clips");
        }
    }
}

// Moves the blob into a counted block, files one reference under the root and returns another for
// the component.
template <class T>
BlobRef<T> Register(Entity root, T blob) {
    BlobRef<T> ref = BlobRef<T>::Make(std::move(blob));
    // The template's own hold, dropped when it is unloaded; its instances hold the block on their own.
    State().BlobData[root].emplace_back(ref);
    return ref;
}

// `stateIds` and `states` run in parallel, so an index found in the first is the index in the
// second. Relies on Check having accepted the clip indices and speeds, which are followed here
// untested.
AnimationStateInfoBlob BuildStates(const BakedAnimationData& bake) {
    using G = VertexAnimationEntityGenerator;
    AnimationStateInfoBlob blob;
    for (const auto& baked : bake.animationStateInfo) {
        blob.stateIds.push_back(G::GetAnimStateId(baked.stateName));
        AnimationStateElementBlob& state = blob.states.emplace_back();
        // Stores the clip's id, not its index. BuildClips draws from the same table, so this value
        // can be looked up in `animationIds`.
        state.animationInfoId = G::GetAnimInfoId(bake.animationInfo[size_t(baked.animationIndex)].clipName);
        for (const auto& transition : baked.transitions) {
            AnimationStateTransitionBlob& t = state.transitions.emplace_back();
            // The target may come later in the list. If "a" leads to "b", "b" gets its id here and
            // finds the same one when its own turn comes.
            t.toStateId = G::GetAnimStateId(transition.toStateName);
            state.transitionIds.push_back(t.toStateId);
            t.hasExitTime = transition.hasExitTime;
            t.fixedDuration = transition.fixedDuration;
            t.exitTime = transition.exitTime;
            t.transitionDuration = transition.transitionDuration;
            t.transitionOffset = transition.transitionOffset;
            for (const auto& condition : transition.conditions) {
                t.conditions.push_back({condition.mode, G::GetParameterId(condition.parameter), condition.threshold});
            }
        }
        for (const auto& event : baked.events) {
            // String parameters share the event table, so GetEventName turns both back into text;
            // an empty parameter becomes -1 and comes back as an empty string.
            const int32_t eventId = G::GetEventId(event.functionName);
            state.events.push_back(
                {eventId, event.time, G::GetEventId(event.stringParameter), event.floatParameter, event.intParameter});
        }
        // Raised in time order, whatever order the asset lists them in; those at one time keep the asset's order.
        std::ranges::stable_sort(state.events, {}, &AnimationEvent::time);
        const auto& speed = *baked.speedInfo;
        state.speedInfo = {speed.speed, G::GetParameterId(speed.speedParameter), speed.speedParameterActive};
    }
    return blob;
}

AnimationInfoBlob BuildClips(const BakedAnimationData& bake) {
    AnimationInfoBlob blob;
    for (const auto& clip : bake.animationInfo) {
        blob.animationIds.push_back(VertexAnimationEntityGenerator::GetAnimInfoId(clip.clipName));
        // Frames are the ends of the intervals between them: 31 frames over 1 s give 30 intervals
        // of 1/30 s.
        const float frames = float(clip.totalFrames - 1);
        blob.animations.push_back({clip.lengthInSeconds, clip.loop, clip.totalFrames, clip.cpuDrivenAnimStartOffset,
                                   clip.lengthInSeconds / frames});
    }
    return blob;
}

// A record carries no clip name here, so its rank among the renderer's records decides the clip.
// With clips walk, run and records A, B, A, B, renderer B gets its first record for walk and its
// second for run. The asset's order must therefore be kept.
MaterialInfoBlob BuildMaterials(const BakedAnimationData& bake, const std::string& rendererName) {
    MaterialInfoBlob blob;
    size_t k = 0;
    for (const auto& info : bake.materialInfos) {
        if (info.meshRendererName != rendererName) {
            continue;
        }
        blob.materialIds.push_back(VertexAnimationEntityGenerator::GetAnimInfoId(bake.animationInfo[k].clipName));
        blob.materials.push_back({info.boundMin, info.boundRange, info.sampleOffset, info.endFrameRatio});
        // Advances on matching records only; counting skipped ones would shift the pairing.
        ++k;
    }
    return blob;
}

} // namespace

// Forgets archetypes alone. Name ids and blob holds survive, and the next request makes the
// archetype again.
void VertexAnimationEntityGenerator::Init() {
    GeneratorState& state = State();
    state.Animator.Entries.clear();
    state.Render.Entries.clear();
    state.CpuBone.Entries.clear();
    state.AttachObject.Entries.clear();
}

// Ids handed out earlier lose their meaning, so whatever stores them has to go first. Entities are
// not destroyed, and the shadow setting is kept.
void VertexAnimationEntityGenerator::DeInit() {
    GeneratorState& state = State();
    Init();
    state.BlobData.clear();
    state.AnimInfo.Clear();
    state.AnimState.Clear();
    state.Event.Clear();
    state.Parameter.Clear();
    state.NodeName.Clear();
}

// Read while a template is generated; those already built keep the value they were given.
void VertexAnimationEntityGenerator::SetUseRealTimeShadow(bool use) noexcept {
    State().UseRealTimeShadow = use;
}

const std::string& VertexAnimationEntityGenerator::DefaultStateName() {
    return State().DefaultStateName;
}

Archetype& VertexAnimationEntityGenerator::GetAnimatorArchetype(World& world) {
    return State().Animator.Get(world, [&]() -> Archetype& {
        return world.CreateArchetype<
            Prefab, LocalTransform, LocalToWorld, DataActive, DataAnimatorShader, DataAnimatorState,
            DataAnimatorNextState, DataAnimator, DataAnimationStateInfoBlobRef, AnimationInfoBlobRef,
            Buffer<DataParameterInfoElement>, NodeDataBlobRef, Buffer<DataAnimatorEventBufferElement>,
            Buffer<LinkedEntityGroup>, Buffer<DataCpuDrivenCustomBoneElement>, CpuDrivenCustomBoneBlobRef>();
    });
}

// The renderer's own components come with the child: its world matrix, what it is drawn with and how.
Archetype& VertexAnimationEntityGenerator::GetRenderArchetype(World& world) {
    return State().Render.Get(world, [&]() -> Archetype& {
        return world.CreateArchetype<LocalTransform, Prefab, Parent, DataMaterialInfoBlobRef, DataMaterialBoundMin,
                                     DataMaterialBoundMax, DataMaterialAnimMapY, DataVertexAnimMaterialInfo,
                                     LocalToWorld, RenderFilterSettings, RenderMeshArray, MaterialMeshInfo>();
    });
}

Archetype& VertexAnimationEntityGenerator::GetCpuBoneArchetype(World& world) {
    return State().CpuBone.Get(world, [&]() -> Archetype& {
        return world.CreateArchetype<LocalTransform, LocalToWorld, Prefab, DataCpuDrivenCustomBone, Parent>();
    });
}

// The one type here without `Prefab`: these entities do not belong to a template.
Archetype& VertexAnimationEntityGenerator::GetArchetypeAttachObj(World& world) {
    return State().AttachObject.Get(world, [&]() -> Archetype& {
        return world.CreateArchetype<LocalTransform, LocalToWorld, Parent, DataAttachObject>();
    });
}

// `result` is null if Check refuses the data. It is set as soon as the root exists, so if a later
// step throws, the caller still has the entity to clean up.
void VertexAnimationEntityGenerator::GenerateTemplateByArche(const EcsBakedEntityTemplateData& templateData,
                                                             World& world, Entity& result) {
    result = Entity::Null();
    Check(templateData);
    const BakedAnimationData& bake = *templateData.bakeData;
    Archetype& rootType = GetAnimatorArchetype(world);

    RenderFilterSettings filter;
    filter.CastShadows = State().UseRealTimeShadow;
    filter.ReceiveShadows = false;
    filter.UseLightProbes = false;
    // One set of arrays serves all render children, which is why their material and mesh indices
    // count through the whole template.
    auto arrays = std::make_shared<RenderMeshArray::Arrays>();
    arrays->Materials = templateData.materials;
    arrays->Meshes = templateData.meshes;
    const RenderMeshArray meshArray{std::move(arrays)};

    const Entity root = world.CreateEntity(rootType);
    result = root;
    // The animator starts with -1, which no named state has, and the default state waits as the
    // next one.
    world.SetComponent(root, DataAnimatorState{-1, 0, 0, 0, 0});
    world.SetComponent(root, DataAnimatorNextState{GetAnimStateId(State().DefaultStateName), 0});
    world.SetComponent(root, DataAnimator{1.0f});
    // The root comes first in its own group; bones and then renderers follow as they are made. The
    // buffer is fetched anew for each entry instead of being held while entities are created.
    world.GetBuffer<LinkedEntityGroup>(root).push_back({root});

    world.SetComponent(root, DataAnimationStateInfoBlobRef{Register(root, BuildStates(bake))});
    world.SetComponent(root, AnimationInfoBlobRef{Register(root, BuildClips(bake))});
    for (const auto& parameter : bake.parameterInfo) {
        world.GetBuffer<DataParameterInfoElement>(root).push_back({GetParameterId(parameter.name), parameter.type,
                                                                   parameter.defaultFloat, parameter.defaultInt,
                                                                   parameter.defaultBool});
    }

    // Without translations no bones are made, even if names are listed, and the blob reference
    // stays as created.
    if (!bake.cpuDrivenCustomBoneTranslations.empty()) {
        CpuDrivenCustomBoneBlob bones;
        // Poses and bones are counted separately: this loop follows the translations, the next one
        // the names. Scale is taken as uniform from x, so (2, 3, 4) becomes 2.
        for (size_t i = 0; i < bake.cpuDrivenCustomBoneTranslations.size(); ++i) {
            bones.data.push_back({bake.cpuDrivenCustomBoneTranslations[i], bake.cpuDrivenCustomBoneRotations[i],
                                  bake.cpuDrivenCustomBoneScalings[i].x});
        }
        const int32_t count = int32_t(bake.cpuDrivenCustomBoneNames.size());
        for (int32_t i = 0; i < count; ++i) {
            const Entity bone = world.CreateEntity(GetCpuBoneArchetype(world));
            world.SetComponent(bone, Parent{root});
            // Each bone knows its place and the total: three bones get {0, 3}, {1, 3}, {2, 3}. Its
            // element in the root's buffer has the same index.
            world.SetComponent(bone, DataCpuDrivenCustomBone{i, count});
            world.GetBuffer<LinkedEntityGroup>(root).push_back({bone});
            world.GetBuffer<DataCpuDrivenCustomBoneElement>(root).push_back(
                {GetNodeNameId(bake.cpuDrivenCustomBoneNames[size_t(i)]), bone});
        }
        world.SetComponent(root, CpuDrivenCustomBoneBlobRef{Register(root, std::move(bones))});
    }

    // Static nodes keep their names as text, parallel to their data. An empty list still yields a
    // blob.
    NodeDataBlob nodes;
    for (const auto& node : *templateData.nodes) {
        nodes.nodes.push_back({node.pos, node.rotation, node.scale});
        nodes.nodeNames.emplace_back(node.name);
    }
    world.SetComponent(root, NodeDataBlobRef{Register(root, std::move(nodes))});

    for (const auto& object : templateData.objs) {
        const Entity child = world.CreateEntity(GetRenderArchetype(world));
        world.SetComponent(child, LocalTransform{object.localPosition, object.localScale, object.localRotation});
        world.SetComponent(child, Parent{root});
        world.SetComponent(child, DataMaterialInfoBlobRef{Register(root, BuildMaterials(bake, object.meshRenderName))});
        world.SetComponent(child, DataVertexAnimMaterialInfo{object.materialIndex});
        // An empty material slot is tolerated. The keyword is set on the template's own material,
        // not on a copy for this child.
        if (const auto& material = templateData.materials[size_t(object.materialIndex)]) {
            material->EnableKeyword("USE_ALPHA_STEP");
        }
        world.GetBuffer<LinkedEntityGroup>(root).push_back({child});
        world.SetComponent(child, filter);
        world.SetComponent(child, meshArray);
        world.SetComponent(child, MaterialMeshInfo{object.materialIndex, object.meshIndex, 0});
    }
}

// Asking for an id also enters the name, here and in the getters below, so a valid id does not
// prove that a template has such an item.
int32_t VertexAnimationEntityGenerator::GetAnimInfoId(std::string_view name) {
    return State().AnimInfo.Get(name);
}
int32_t VertexAnimationEntityGenerator::GetAnimStateId(std::string_view name) {
    return State().AnimState.Get(name);
}
int32_t VertexAnimationEntityGenerator::GetEventId(std::string_view name) {
    return State().Event.Get(name);
}
int32_t VertexAnimationEntityGenerator::GetParameterId(std::string_view name) {
    return State().Parameter.Get(name);
}
int32_t VertexAnimationEntityGenerator::GetNodeNameId(std::string_view name) {
    return State().NodeName.Get(name);
}

// An unknown id and -1 both give an empty string, which is unambiguous because empty names are
// never entered.
std::string VertexAnimationEntityGenerator::GetAnimStateName(int32_t id) {
    const std::string* name = State().AnimState.Name(id);
    return name ? *name : std::string();
}

std::optional<std::string> VertexAnimationEntityGenerator::GetParameterName(int32_t id) {
    const std::string* name = State().Parameter.Name(id);
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

std::string VertexAnimationEntityGenerator::GetEventName(int32_t id) {
    const std::string* name = State().Event.Name(id);
    return name ? *name : std::string();
}

// Must be given the root, since the holds are filed under it; another entity changes nothing. The
// entity itself is not destroyed here.
void VertexAnimationEntityGenerator::OnTemplateUnload(const std::string&, Entity entity) {
    State().BlobData.erase(entity);
}

// States, clips and nodes make three, bones add one and each object one: a template with bones and
// two objects has 6.
int32_t VertexAnimationEntityGenerator::BlobCount(Entity templateEntity) {
    const auto found = State().BlobData.find(templateEntity);
    return found == State().BlobData.end() ? 0 : int32_t(found->second.size());
}

} // namespace EcsVertexAnimation
