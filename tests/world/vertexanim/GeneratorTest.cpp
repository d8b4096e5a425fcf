/*
 * Turns template assets into prefab entities and checks the resulting group, the shared blobs, the
 * name ids and the refusal of broken assets. The name ids live in a table outside the world that
 * lasts from VertexAnimMgr::Init to DeInit, so the fixture brackets each test with that pair.
 * Blobs are counted per template root and dropped on unload, while instances go on using theirs.
 */
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include "platform/entities/Components.h"
#include "support/engine/EngineTest.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"

#include <limits>

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;
using ::testing::ElementsAre;
using G = VertexAnimationEntityGenerator;

class Generator : public Testing::EngineTest {
protected:
    Generator() {
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
    }
    ~Generator() override { VertexAnimMgr::DeInit(); }

    // When the asset is broken the exception passes straight through, which is what the failure
    // tests rely on.
    Entity Build(const EcsBakedEntityTemplateData& data) {
        Entity root;
        G::GenerateTemplateByArche(data, m_World, root);
        return root;
    }

    // As a member it is constructed before the constructor's body and destroyed after the
    // destructor's, so it still exists while DeInit runs.
    World m_World;
};

TEST_F(Generator, BuildsTheTemplateGroupInOrderWithSharedBlobs) {
    const auto data = Testing::MakeTemplate();
    const Entity root = Build(*data);
    EXPECT_EQ(G::GetAnimStateId("idle"), 0);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(root).stateId, 0);
    // The current state is -1 while the next one is already 0: a fresh template has merely
    // requested its first state and not entered it.
    EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(root).stateId, -1);
    EXPECT_EQ(m_World.GetComponent<DataAnimator>(root).speed, 1.0f);
    EXPECT_TRUE(m_World.HasComponent<Prefab>(root));

    const auto& group = m_World.GetComponent<Buffer<LinkedEntityGroup>>(root);
    // Four entities: the root, the child for the custom bone, and one render child each for Body
    // and Weapon, in the order of the asset's objects.
    ASSERT_EQ(group.size(), 4u);
    EXPECT_EQ(group[0].Value, root);
    EXPECT_TRUE(m_World.HasComponent<DataCpuDrivenCustomBone>(group[1].Value));
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(group[3].Value).Position, Engine::Vector3(0, 1, 0));
    EXPECT_EQ(m_World.GetComponent<MaterialMeshInfo>(group[3].Value).Mesh, 1);

    const auto& clips = *m_World.GetComponent<AnimationInfoBlobRef>(root).data;
    // 31 frames have 30 intervals between them, so the step is 1 / (31 - 1) and not 1 / 31.
    EXPECT_FLOAT_EQ(clips.animations[0].timeStep, 1.0f / 30);
    EXPECT_EQ(clips.animationIds, (std::vector<int32_t>{G::GetAnimInfoId("walk"), G::GetAnimInfoId("attack")}));
    const auto& states = *m_World.GetComponent<DataAnimationStateInfoBlobRef>(root).data;
    EXPECT_EQ(states.stateIds, (std::vector<int32_t>{G::GetAnimStateId("idle"), G::GetAnimStateId("walk"),
                                                     G::GetAnimStateId("attack")}));
    EXPECT_EQ(states.states[2].events[0].strValId, -1);
    EXPECT_EQ(G::GetEventName(states.states[1].events[0].strValId), "left");

    // Each render child has its own block, with the k-th record of its renderer for clip k.
    const auto& body = *m_World.GetComponent<DataMaterialInfoBlobRef>(group[2].Value).data;
    EXPECT_EQ(body.materialIds, clips.animationIds);
    // Record 1 belongs to the attack clip, the one with the upper bound of 3.
    EXPECT_EQ(body.materials[1].boundMax, Engine::Vector3(2, 3, 2));
    EXPECT_NE(m_World.GetComponent<DataMaterialInfoBlobRef>(group[2].Value).data,
              m_World.GetComponent<DataMaterialInfoBlobRef>(group[3].Value).data);
    EXPECT_EQ(G::BlobCount(root), 6);

    const auto& bones = m_World.GetComponent<Buffer<DataCpuDrivenCustomBoneElement>>(root);
    ASSERT_EQ(bones.size(), 1u);
    EXPECT_EQ(bones[0].nameId, G::GetNodeNameId("Hand"));
    EXPECT_EQ(m_World.GetComponent<NodeDataBlobRef>(root).data->nodeNames[0].View(), "Head");
}

TEST_F(Generator, NameIdsAreSharedAcrossTemplatesAndStartAgainAfterDeInit) {
    const Entity first = Build(*Testing::MakeTemplate());
    const auto data = Testing::MakeTemplate();
    // Renames one state, so that the second template mixes one new name with two already known.
    data->bakeData->animationStateInfo[0].stateName = "rest";
    const Entity second = Build(*data);
    const auto& a = m_World.GetComponent<DataAnimationStateInfoBlobRef>(first).data->stateIds;
    const auto& b = m_World.GetComponent<DataAnimationStateInfoBlobRef>(second).data->stateIds;
    EXPECT_EQ(a[1], b[1]);
    // The first template took 0, 1 and 2 for idle, walk and attack. The second reuses the ids of
    // walk and attack and gets the next free one for rest.
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(G::GetAnimStateName(b[0]), "rest");
    EXPECT_EQ(G::GetAnimStateName(77), "");
    EXPECT_EQ(G::GetParameterName(77), std::nullopt);
    EXPECT_EQ(G::GetAnimStateId(""), -1);

    // Init must follow, both for the lookups below and because the fixture's destructor calls
    // DeInit once more.
    VertexAnimMgr::DeInit();
    VertexAnimMgr::Init(nullptr);
    EXPECT_EQ(G::GetAnimStateName(0), "");
    // Asking for an unknown name allots an id. The templates had already used up several parameter
    // ids, so 0 shows that counting started afresh.
    EXPECT_EQ(G::GetParameterId("anything"), 0);
}

TEST_F(Generator, ABrokenAssetRaisesAndBuildsNothing) {
    using Edit = std::function<void(EcsBakedEntityTemplateData&)>;
    // Each edit breaks one thing in an otherwise valid asset. The indices are the first ones out
    // of range: the asset has one material, two meshes and two clips. Dropping one rotation leaves
    // 46 for 47 frames, and the extra material record is a third one for Body. A clip of one frame
    // has no interval from which to derive a time step.
    const std::vector<std::pair<std::string, Edit>> breaks = {
        {"material index", [](auto& d) { d.objs[1].materialIndex = 1; }},
        {"mesh index", [](auto& d) { d.objs[0].meshIndex = 2; }},
        {"clip index", [](auto& d) { d.bakeData->animationStateInfo[1].animationIndex = 2; }},
        {"speed", [](auto& d) { d.bakeData->animationStateInfo[0].speedInfo.reset(); }},
        {"nodes", [](auto& d) { d.nodes.reset(); }},
        {"rotations", [](auto& d) { d.bakeData->cpuDrivenCustomBoneRotations.pop_back(); }},
        {"scales", [](auto& d) { d.bakeData->cpuDrivenCustomBoneScalings.clear(); }},
        {"more records than clips",
         [](auto& d) { d.bakeData->materialInfos.push_back(d.bakeData->materialInfos.front()); }},
        {"no baked data", [](auto& d) { d.bakeData = {}; }},
        {"looping clip of zero length", [](auto& d) { d.bakeData->animationInfo[0].lengthInSeconds = 0; }},
        {"clip of one frame", [](auto& d) { d.bakeData->animationInfo[1].totalFrames = 1; }},
        {"clip of endless length",
         [](auto& d) { d.bakeData->animationInfo[1].lengthInSeconds = std::numeric_limits<float>::infinity(); }},
        {"speed that is no number",
         [](auto& d) { d.bakeData->animationStateInfo[1].speedInfo->speed = std::numeric_limits<float>::quiet_NaN(); }},
        {"speed parameter that starts endless",
         [](auto& d) {
             // The state's own speed of 1 is valid. What must be refused is the start value of the
             // parameter that drives it, so the parameter is added first for the name to resolve.
             d.bakeData->parameterInfo.push_back({"pace", 0, 1, -std::numeric_limits<float>::infinity(), 0, false});
             d.bakeData->animationStateInfo[0].speedInfo = VertexAnimation::AnimationSpeedInfo{1, "pace", true};
         }},
    };
    for (const auto& [name, edit] : breaks) {
        const auto data = Testing::MakeTemplate();
        data->SetName("Knight");
        edit(*data);
        // The matcher calls the lambda itself, so Build must be wrapped and not called here.
        EXPECT_THAT([&] { Build(*data); }, ::testing::ThrowsMessage<TemplateAssetException>(
                                               ::testing::StartsWith("The entity template asset Knight is broken: ")))
            << name;
        // Nothing half-built may remain after a failure. This also means that the next case starts
        // with an empty world.
        EXPECT_EQ(m_World.EntityCount(), 0) << name;
    }
}

// An event listed at NaN was never raised and said nothing; events out of time order were raised in list order.
TEST_F(Generator, EventsAreSortedByTimeAndOneAtNoTimeIsRefusedNamingTheTemplate) {
    const auto data = Testing::MakeTemplate();
    data->SetName("Knight");
    auto& events = data->bakeData->animationStateInfo[1].events;
    // Put in front of the existing event at 0.5, the list reads 0.9, 0.1, 0.5. Sorted it becomes
    // early, step, late.
    events.insert(events.begin(), {{"late", "", 0, 0, 0.9f}, {"early", "", 0, 0, 0.1f}});
    const Entity root = Build(*data);
    const auto& states = *m_World.GetComponent<DataAnimationStateInfoBlobRef>(root).data;
    std::vector<float> times;
    for (const AnimationEvent& event : states.states[1].events) {
        times.push_back(event.time);
    }
    EXPECT_TRUE(std::ranges::is_sorted(times));
    EXPECT_EQ(G::GetEventName(states.states[1].events.front().eventId), "early");
    EXPECT_EQ(G::GetEventName(states.states[1].events.back().eventId), "late");

    // NaN has no place in an order, since every less-than comparison with it is false, and a sort
    // cannot be relied on with it in the list. Infinity can be sorted but is refused as well.
    for (const float time : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const auto broken = Testing::MakeTemplate();
        broken->SetName("Knight");
        broken->bakeData->animationStateInfo[1].events.push_back({"never", "", 0, 0, time});
        EXPECT_THAT([&] { Build(*broken); }, ::testing::ThrowsMessage<TemplateAssetException>(::testing::HasSubstr(
                                                 "asset Knight is broken: event never of state walk lies at")));
    }
}

TEST_F(Generator, UnloadingATemplateDropsItsBlobsButInstancesKeepThem) {
    const Entity root = Build(*Testing::MakeTemplate());
    const Entity instance = m_World.Instantiate(root);
    // Copies the pointer instead of binding a reference to the root's component, which goes away
    // when the root is destroyed on the next line.
    const auto clips = m_World.GetComponent<AnimationInfoBlobRef>(root).data;
    m_World.DestroyEntity(root);
    // The root entity no longer exists at this point, so its value serves just as the key under
    // which the blobs were registered.
    G::OnTemplateUnload("path", root);
    EXPECT_EQ(G::BlobCount(root), 0);
    EXPECT_EQ(m_World.GetComponent<AnimationInfoBlobRef>(instance).data, clips);
    // Reads through the pointer to show that the data is still alive, not merely that the
    // addresses agree.
    EXPECT_EQ(clips->animations.size(), 2u);
}

} // namespace
