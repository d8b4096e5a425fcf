#include "world/vertexanim/Systems.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/entities/Components.h"
#include "platform/entities/Transforms.h"
#include "support/engine/EngineTest.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"
#include "world/vertexanim/VertexAnimationEntity.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;
using ::testing::ElementsAre;
using G = VertexAnimationEntityGenerator;

class Systems : public Testing::EngineTest {
protected:
    Systems() {
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
        Testing::AddAnimationSystems(m_World);
    }
    ~Systems() override { VertexAnimMgr::DeInit(); }

    // An instance of the test character, edited before its template is built.
    Entity Spawn(const std::function<void(VertexAnimation::BakedAnimationData&)>& edit = {}) {
        const auto data = Testing::MakeTemplate();
        if (edit) {
            edit(*data->bakeData);
        }
        Entity root;
        G::GenerateTemplateByArche(*data, m_World, root);
        const Entity instance = m_World.Instantiate(root);
        m_World.SetComponent(instance, LocalTransform{{0, 0, 0}, 1, {1, 0, 0, 0}});
        return instance;
    }
    // Puts the entity into a state at a time, as if it had been playing.
    void Place(Entity e, const char* state, float time) {
        const auto& states = *m_World.GetComponent<DataAnimationStateInfoBlobRef>(e).data;
        const int32_t id = G::GetAnimStateId(state);
        const int32_t clip = states.states[size_t(BlobUtils::IndexOf(states.stateIds, id))].animationInfoId;
        const auto& clips = *m_World.GetComponent<AnimationInfoBlobRef>(e).data;
        m_World.SetComponent(e, DataAnimatorState{id, time, 0, 0, BlobUtils::IndexOf(clips.animationIds, clip)});
        m_World.SetComponent(e, DataAnimatorNextState{-1, 0});
        m_World.SetComponent(e, DataAnimatorShader{0, clip});
    }
    std::vector<std::string> Raised(Entity e) {
        std::vector<std::string> names;
        for (const auto& event : m_World.GetComponent<Buffer<DataAnimatorEventBufferElement>>(e)) {
            names.push_back(G::GetEventName(event.funcId));
        }
        return names;
    }

    World m_World;
};

TEST_F(Systems, ANewEntityStartsItsDefaultStateOnTheFirstUpdate) {
    const Entity e = Spawn();
    m_World.Update(0.1f);
    const auto& state = m_World.GetComponent<DataAnimatorState>(e);
    EXPECT_EQ(state.stateId, G::GetAnimStateId("idle"));
    EXPECT_FLOAT_EQ(state.currentTime, 0.1f);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(e).stateId, -1);

    // A request that the table lacks falls back to its first state.
    Place(e, "walk", 0.2f);
    m_World.SetComponent(e, DataAnimatorNextState{G::GetAnimStateId("fly"), 0});
    m_World.Update(0.1f);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(e).stateId, G::GetAnimStateId("idle"));

    // Falling back from another clip's state, the first state's own clip plays.
    Place(e, "attack", 0.2f);
    m_World.SetComponent(e, DataAnimatorNextState{G::GetAnimStateId("fly"), 0});
    m_World.Update(0.1f);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(e).stateId, G::GetAnimStateId("idle"));
    EXPECT_EQ(m_World.GetComponent<DataAnimatorShader>(e).animationInfoId, G::GetAnimInfoId("walk"));
    EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(e).animIndex, 0);
}

TEST_F(Systems, AClipAtItsEndWrapsParksOrRequestsItsTransition) {
    struct Case {
        bool loop;
        bool transition;
        float time, frame, normalized, shader;
        bool requested;
    };
    const Case cases[] = {
        {true, false, 0.05f, 1, 0.05f, 0.05f, false},
        {false, false, 1.0f, 30, 1.0f, 1.0f, false},
        {true, true, 1.05f, 31, 1.05f, 0.05f, true},
        {false, true, 1.05f, 31, 1.05f, 1.0f, true},
    };
    for (const Case& c : cases) {
        const Entity e = Spawn([&](auto& bake) {
            bake.animationInfo[0].loop = c.loop;
            if (c.transition) {
                bake.animationStateInfo[1].transitions.push_back({"walk", "attack", {}, false, false, 0, 0, 0});
            }
        });
        Place(e, "walk", 0.95f);
        m_World.Update(0.1f);
        const auto& state = m_World.GetComponent<DataAnimatorState>(e);
        EXPECT_NEAR(state.currentTime, c.time, 1e-5f) << c.loop << c.transition;
        EXPECT_EQ(state.currentFrame, int32_t(c.frame)) << c.loop << c.transition;
        EXPECT_NEAR(state.normalizedTime, c.normalized, 1e-5f);
        EXPECT_NEAR(m_World.GetComponent<DataAnimatorShader>(e).normalizedTime, c.shader, 1e-5f);
        EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(e).stateId,
                  c.requested ? G::GetAnimStateId("attack") : -1);
        if (c.requested) {
            m_World.Update(0.1f);
            EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(e).stateId, G::GetAnimStateId("attack"));
        }
        m_World.DestroyEntity(e);
    }
}

// The generator refuses a template it cannot play, but tables built by other means reach the animator as they are: a
// clip without length or frames, or a state of a speed that is no number, used to give a NaN shader time. Such a
// state's roots are left as they are, and the others play on.
TEST_F(Systems, ARootWhoseTablesCannotBePlayedIsLeftAsItIs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<std::string, std::function<void(AnimationStateInfoBlob&, AnimationInfoBlob&)>>> breaks =
        {
            {"length 0", [](auto&, AnimationInfoBlob& clips) { clips.animations[0].lengthInSeconds = 0; }},
            {"length NaN", [&](auto&, AnimationInfoBlob& clips) { clips.animations[0].lengthInSeconds = nan; }},
            {"length infinite",
             [&](auto&, AnimationInfoBlob& clips) { clips.animations[0].lengthInSeconds = infinity; }},
            {"one frame", [](auto&, AnimationInfoBlob& clips) { clips.animations[0].totalFrames = 1; }},
            {"speed NaN",
             [&](AnimationStateInfoBlob& states, auto&) {
                 for (auto& state : states.states) {
                     state.speedInfo.speed = nan;
                 }
             }},
            {"clip past the table", [](auto&, AnimationInfoBlob& clips) { clips.animations.resize(1); }},
            {"speed parameter NaN",
             [](AnimationStateInfoBlob& states, auto&) {
                 for (auto& state : states.states) {
                     state.speedInfo.parameterActive = true;
                     state.speedInfo.speedParameterId = 977;
                 }
             }},
        };
    for (const auto& [name, broken] : breaks) {
        const Entity e = Spawn();
        const Entity sound = Spawn();
        Place(e, "walk", 0.25f);
        Place(sound, "walk", 0.25f);
        AnimationStateInfoBlob states = *m_World.GetComponent<DataAnimationStateInfoBlobRef>(e).data;
        AnimationInfoBlob clips = *m_World.GetComponent<AnimationInfoBlobRef>(e).data;
        broken(states, clips);
        // "walk" plays the first clip; the table past its end lacks the second one, which "attack" plays.
        if (name == "clip past the table") {
            Place(e, "attack", 0.25f);
        }
        // The game set the state's speed parameter to a value that is no number.
        if (name == "speed parameter NaN") {
            m_World.GetBuffer<DataParameterInfoElement>(e).push_back({977, 0, nan, 0, false});
        }
        m_World.SetComponent(e, DataAnimationStateInfoBlobRef{BlobRef<AnimationStateInfoBlob>::Make(states)});
        m_World.SetComponent(e, AnimationInfoBlobRef{BlobRef<AnimationInfoBlob>::Make(clips)});
        const DataAnimatorState before = m_World.GetComponent<DataAnimatorState>(e);
        for (int frame = 0; frame < 3; ++frame) {
            m_World.Update(0.1f);
        }
        const auto& shader = m_World.GetComponent<DataAnimatorShader>(e);
        const auto& state = m_World.GetComponent<DataAnimatorState>(e);
        // A speed parameter the game set to no number holds the time, which the shader then shows.
        const bool held = name == "speed parameter NaN";
        EXPECT_EQ(shader.normalizedTime, held ? 0.25f : 0) << name;
        EXPECT_EQ(state.currentTime, before.currentTime) << name;
        EXPECT_EQ(state.normalizedTime, held ? 0.25f : before.normalizedTime) << name;
        EXPECT_NEAR(m_World.GetComponent<DataAnimatorState>(sound).currentTime, 0.55f, 1e-5f) << name;
        m_World.DestroyEntity(e);
        m_World.DestroyEntity(sound);
    }
}

// One NaN (a speed factor from a table's float, or one update of NaN seconds) made the shader time NaN for good.
TEST_F(Systems, ASpeedOrFrameTimeThatIsNoNumberNeverMakesATimeThatIsNone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The frame times that are no number are World::Update's to refuse; the rows after them reach the animator's
    // own guard with a frame time the world takes: a product past every float, and a huge but finite advance on a
    // clip of 1 s and on a looping one of 0.5 s (whose normalized time would overflow).
    struct Slip {
        std::string name;
        float speed, deltaTime, clipLength;
    };
    const std::vector<Slip> slips = {{"speed NaN", nan, 0.1f, 1},
                                     {"speed infinite", infinity, 0.1f, 1},
                                     {"speed -infinite", -infinity, 0.1f, 1},
                                     {"frame time NaN", 1, nan, 1},
                                     {"frame time infinite", 1, infinity, 1},
                                     {"huge", 3e38f, 3e38f, 1},
                                     {"huge frame time", 10, 3e38f, 1},
                                     {"huge finite advance", 3e38f, 1, 1},
                                     {"huge finite advance, short loop", 3e38f, 1, 0.5f},
                                     {"huge finite advance backwards, short loop", -3e38f, 1, 0.5f}};
    for (const auto& [name, speed, deltaTime, clipLength] : slips) {
        const Entity e = Spawn([&](auto& bake) { bake.animationInfo[0].lengthInSeconds = clipLength; });
        Place(e, "walk", 0.25f);
        m_World.SetComponent(e, DataAnimator{speed});
        m_World.Update(deltaTime);
        EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(e).currentTime, 0.25f) << name;
        m_World.SetComponent(e, DataAnimator{1});
        for (int update = 0; update < 20; ++update) {
            m_World.Update(0.01f);
        }
        const auto& state = m_World.GetComponent<DataAnimatorState>(e);
        const auto& shader = m_World.GetComponent<DataAnimatorShader>(e);
        EXPECT_TRUE(std::isfinite(shader.normalizedTime) && std::isfinite(state.currentTime) &&
                    std::isfinite(state.normalizedTime))
            << name;
        EXPECT_NEAR(state.currentTime, 0.45f, 1e-4f) << name;
        m_World.DestroyEntity(e);
    }
    // A state asked for while the speed stays no number is entered all the same, at its start.
    const Entity e = Spawn();
    Place(e, "walk", 0.25f);
    m_World.SetComponent(e, DataAnimator{nan});
    const int32_t attack = G::GetAnimStateId("attack");
    m_World.SetComponent(e, DataAnimatorNextState{attack, 0});
    m_World.Update(0.1f);
    const auto& state = m_World.GetComponent<DataAnimatorState>(e);
    EXPECT_EQ(state.stateId, attack);
    EXPECT_EQ(state.currentTime, 0);
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(e).stateId, -1);
    const auto& states = *m_World.GetComponent<DataAnimationStateInfoBlobRef>(e).data;
    EXPECT_EQ(m_World.GetComponent<DataAnimatorShader>(e).animationInfoId,
              states.states[size_t(BlobUtils::IndexOf(states.stateIds, attack))].animationInfoId);
}

TEST_F(Systems, ClipEventsArriveOncePerPassOnABoundaryAtTheStartAndAcrossAWrap) {
    const Entity e = Spawn([](auto& bake) {
        bake.animationStateInfo[1].events.push_back({"start", "", 0, 0, 0.0f});
        // A transition back to the playing state is no transition: the loop still wraps.
        bake.animationStateInfo[1].transitions.push_back({"walk", "walk", {}, false, false, 0, 0, 0});
    });
    Place(e, "idle", 0);
    m_World.SetComponent(e, DataAnimatorNextState{G::GetAnimStateId("walk"), 0});
    // The state's first advance raises its start; an update ending exactly on an event raises it. Events come in
    // time order, though "start" is listed after "step".
    m_World.Update(0.5f);
    EXPECT_THAT(Raised(e), ElementsAre("start", "step"));
    m_World.Update(0.1f);
    EXPECT_THAT(Raised(e), ElementsAre());
    // 1.05 wraps to 0.05: the start of the clip was passed again.
    m_World.Update(0.45f);
    EXPECT_THAT(Raised(e), ElementsAre("start"));
    EXPECT_NEAR(m_World.GetComponent<DataAnimatorState>(e).currentTime, 0.05f, 1e-5f);
    m_World.Update(0.5f);
    EXPECT_THAT(Raised(e), ElementsAre("step"));
    // 0.55 → 1.55 wraps to 0.55: both events lie in the wrapped part, and each comes once.
    m_World.Update(1.0f);
    EXPECT_THAT(Raised(e), ElementsAre("start", "step"));
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(e).stateId, -1);

    // A parked clip raises nothing more.
    const Entity once = Spawn([](auto& bake) { bake.animationStateInfo[2].transitions.clear(); });
    Place(once, "attack", 0.2f);
    m_World.Update(0.5f);
    EXPECT_THAT(Raised(once), ElementsAre("hit"));
    m_World.Update(0.5f);
    EXPECT_THAT(Raised(once), ElementsAre());
}

TEST_F(Systems, EventsReachTheirListenersOnceAlsoWhenTheEntityStops) {
    const Entity e = Spawn();
    const Entity other = Spawn();
    std::vector<std::string> heard;
    DataAnimatorEventRegister listeners;
    listeners.floatEventCallback.Add(&heard, [&](const std::string& name, float value) {
        heard.push_back(name + "=" + std::to_string(int(value * 10)));
    });
    listeners.stringEventCallback.Add(&heard, [&](const std::string& name, const std::string& text) {
        heard.push_back(name + ":" + text);
        // A listener may destroy what is being served.
        m_World.DestroyEntity(other);
    });
    m_World.AddComponent(e, listeners);
    m_World.AddComponent(other, listeners);
    Place(e, "walk", 0.4f);
    Place(other, "walk", 0.4f);
    m_World.Update(0.2f);
    EXPECT_THAT(heard, ElementsAre("step:left", "step=5"));

    m_World.SetComponentEnabled<DataActive>(e, false);
    m_World.Update(0.2f);
    m_World.Update(0.2f);
    EXPECT_EQ(heard.size(), 2u);

    // A disabled register hears nothing.
    m_World.SetComponentEnabled<DataActive>(e, true);
    m_World.SetComponentEnabled<DataAnimatorEventRegister>(e, false);
    Place(e, "walk", 0.4f);
    m_World.Update(0.2f);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Systems, MaterialValuesFollowTheClipPosition) {
    const Entity e = Spawn();
    Place(e, "attack", 0.25f);
    m_World.Update(0);
    const Entity body = m_World.GetComponent<Buffer<LinkedEntityGroup>>(e)[2].Value;
    // Attack: sample offset 0.5, frame ratio 0.25, half way.
    EXPECT_FLOAT_EQ(m_World.GetComponent<DataMaterialAnimMapY>(body).value, 0.5f + 0.5f * 0.25f);
    EXPECT_EQ(m_World.GetComponent<DataMaterialBoundMax>(body).value, Engine::Vector3(2, 3, 2));

    // A clip the mesh has no entry for keeps the last values.
    m_World.SetComponent(e, DataAnimatorShader{0.9f, 12345});
    m_World.GetSystem<SystemAnimator>()->SetEnabled(false);
    m_World.Update(0);
    EXPECT_FLOAT_EQ(m_World.GetComponent<DataMaterialAnimMapY>(body).value, 0.625f);
}

// Chunk jobs keep their last table lookups for the next entities: roots of many templates, two of each side by side and
// in turn on two clips, must each still read their own tables.
TEST_F(Systems, RootsOfManyTemplatesSideBySideEachReadTheirOwnTables) {
    struct Root {
        Entity Entity;
        float Offset;
        bool Attacks;
    };
    std::vector<Root> roots;
    for (int k = 0; k < 6; ++k) {
        const auto data = Testing::MakeTemplate();
        for (auto& info : data->bakeData->materialInfos) {
            info.sampleOffset += float(k);
        }
        Entity prefab;
        G::GenerateTemplateByArche(*data, m_World, prefab);
        for (int copy = 0; copy < 2; ++copy) {
            const Entity e = m_World.Instantiate(prefab);
            const bool attacks = (k + copy) % 2 == 1;
            Place(e, attacks ? "attack" : "walk", 0.25f);
            roots.push_back({e, float(k), attacks});
        }
    }
    m_World.Update(0);
    for (const Root& root : roots) {
        const float position = m_World.GetComponent<DataAnimatorShader>(root.Entity).normalizedTime;
        EXPECT_EQ(m_World.GetComponent<DataAnimatorState>(root.Entity).stateId,
                  G::GetAnimStateId(root.Attacks ? "attack" : "walk"));
        for (const size_t child : {2, 3}) {
            const Entity render = m_World.GetComponent<Buffer<LinkedEntityGroup>>(root.Entity)[child].Value;
            const float expected = root.Attacks ? 0.5f + root.Offset + position * 0.25f : root.Offset + position * 0.5f;
            EXPECT_FLOAT_EQ(m_World.GetComponent<DataMaterialAnimMapY>(render).value, expected)
                << root.Offset << root.Attacks << child;
        }
    }
}

// A render child whose row another system computes, such as a frozen statue of the soldier.
struct FrozenAnimMapY {
    using WriteGroups = std::tuple<DataMaterialAnimMapY>;
};

TEST_F(Systems, MaterialApplyLeavesRenderChildrenThatAnotherSystemComputes) {
    const Entity e = Spawn();
    Place(e, "attack", 0.25f);
    const auto& group = m_World.GetComponent<Buffer<LinkedEntityGroup>>(e);
    const Entity body = group[2].Value, weapon = group[3].Value;
    m_World.AddComponent(weapon, FrozenAnimMapY{});
    m_World.SetComponent(weapon, DataMaterialAnimMapY{0.125f});
    m_World.Update(0);
    EXPECT_FLOAT_EQ(m_World.GetComponent<DataMaterialAnimMapY>(body).value, 0.625f);
    EXPECT_FLOAT_EQ(m_World.GetComponent<DataMaterialAnimMapY>(weapon).value, 0.125f);
}

TEST_F(Systems, BonesTakeTheirPoseFromTheRootsFrameKeptInsideTheClip) {
    const Entity e = Spawn();
    const Entity bone = m_World.GetComponent<Buffer<LinkedEntityGroup>>(e)[1].Value;
    Place(e, "walk", 0.1f);
    m_World.GetSystem<SystemAnimator>()->SetEnabled(false);
    m_World.GetComponentRW<DataAnimatorState>(e).currentFrame = 5;
    m_World.Update(0);
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(bone).Position, Engine::Vector3(5, 1, 0));
    // Past the end of walk would read attack's first pose; the last walk frame is shown instead.
    m_World.GetComponentRW<DataAnimatorState>(e).currentFrame = 31;
    m_World.Update(0);
    EXPECT_EQ(m_World.GetComponent<LocalTransform>(bone).Position, Engine::Vector3(30, 1, 0));
}

// Neighbouring roots that share their tables but play other clips, or play one clip from other tables: each bone
// reads its own root's.
TEST_F(Systems, BonesOfRootsSideBySideEachReadTheirOwnClipAndTables) {
    m_World.GetSystem<SystemAnimator>()->SetEnabled(false);
    struct Expected {
        Entity Bone;
        Engine::Vector3 Position;
    };
    std::vector<Expected> expected;
    for (int k = 0; k < 2; ++k) {
        const auto data = Testing::MakeTemplate();
        for (auto& translation : data->bakeData->cpuDrivenCustomBoneTranslations) {
            translation.y = float(k + 1);
        }
        Entity prefab;
        G::GenerateTemplateByArche(*data, m_World, prefab);
        for (int copy = 0; copy < 4; ++copy) {
            const Entity e = m_World.Instantiate(prefab);
            const bool attacks = copy % 2 == 1;
            Place(e, attacks ? "attack" : "walk", 0);
            m_World.GetComponentRW<DataAnimatorState>(e).currentFrame = 20;
            // Attack's poses follow walk's 31; its 16 frames keep frame 20 at its last.
            expected.push_back({m_World.GetComponent<Buffer<LinkedEntityGroup>>(e)[1].Value,
                                Engine::Vector3(attacks ? 31 + 15 : 20, float(k + 1), 0)});
        }
    }
    m_World.Update(0);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_World.GetComponent<LocalTransform>(expected[i].Bone).Position, expected[i].Position) << i;
    }
}

TEST_F(Systems, AProxyFollowsItsParentAndGoesWhenTheParentOrObjectDoes) {
    const Entity e = Spawn();
    const Entity bone = m_World.GetComponent<Buffer<LinkedEntityGroup>>(e)[1].Value;
    const auto flag = Engine::SceneObject::Create("Flag");
    const auto banner = Engine::SceneObject::Create("Banner");
    Archetype& proxyType = G::GetArchetypeAttachObj(m_World);
    const Entity onBone = m_World.CreateEntity(proxyType);
    m_World.SetComponent(onBone, LocalTransform{{0, 0, 0}, 1, {1, 0, 0, 0}});
    m_World.SetComponent(onBone, Parent{bone});
    m_World.SetComponent(onBone, DataAttachObject{bone, flag->GetTransform(), true, false});
    const Entity onRoot = m_World.CreateEntity(proxyType);
    m_World.SetComponent(onRoot, LocalTransform{{0, 4, 0}, 3, {1, 0, 0, 0}});
    m_World.SetComponent(onRoot, Parent{e});
    m_World.SetComponent(onRoot, DataAttachObject{e, banner->GetTransform(), false, false});

    Place(e, "walk", 0.1f);
    m_World.GetSystem<SystemAnimator>()->SetEnabled(false);
    for (const int frame : {3, 7}) {
        m_World.GetComponentRW<DataAnimatorState>(e).currentFrame = frame;
        m_World.Update(0);
        // The bone stands at (frame, 1, 0); keepGround puts the flag on the ground.
        EXPECT_EQ(flag->GetTransform()->Position(), Engine::Vector3(float(frame), 0, 0));
    }
    EXPECT_EQ(banner->GetTransform()->Position(), Engine::Vector3(0, 4, 0));
    EXPECT_NEAR(banner->GetTransform()->LocalScale().x, 3, 1e-5f);

    Engine::DestroyImmediate(banner.Get());
    m_World.DestroyEntity(e);
    m_World.Update(0);
    EXPECT_FALSE(m_World.Exists(onRoot));
    EXPECT_FALSE(m_World.Exists(onBone));
}

TEST_F(Systems, ARootOfScaleZeroGivesItsAttachedObjectARealRotation) {
    // A root is made with scale 0 and keeps it until the game sets one.
    const Entity e = Spawn();
    m_World.SetComponent(e, LocalTransform{{1, 0, 0}, 0, Engine::Quaternion(Engine::Vector3(0, 1.2f, 0))});
    const auto flag = Engine::SceneObject::Create("Flag");
    const Entity proxy = m_World.CreateEntity(G::GetArchetypeAttachObj(m_World));
    m_World.SetComponent(proxy, LocalTransform{{0, 0, 0}, 1, {1, 0, 0, 0}});
    m_World.SetComponent(proxy, Parent{e});
    m_World.SetComponent(proxy, DataAttachObject{e, flag->GetTransform(), false, false});
    m_World.Update(0);
    const Engine::Quaternion turned(Engine::Vector3(0, 1.2f, 0));
    const Engine::Quaternion matrixRotation = m_World.GetComponent<LocalToWorld>(e).Rotation();
    EXPECT_TRUE(std::isfinite(matrixRotation.w) && std::isfinite(matrixRotation.x) && std::isfinite(matrixRotation.y) &&
                std::isfinite(matrixRotation.z));
    EXPECT_NEAR(glm::length(matrixRotation), 1, 1e-5f);
    // The object takes the root's rotation, unscaled, although the matrix has none left to read.
    EXPECT_NEAR(std::abs(glm::dot(flag->GetTransform()->Rotation(), turned)), 1, 1e-5f);
    // A scale again gives the rotation back.
    m_World.GetComponentRW<LocalTransform>(e).Scale = 2;
    m_World.Update(0);
    EXPECT_NEAR(std::abs(glm::dot(m_World.GetComponent<LocalToWorld>(e).Rotation(),
                                  Engine::Quaternion(Engine::Vector3(0, 1.2f, 0)))),
                1, 1e-5f);
}

TEST_F(Systems, HidingTheRootHidesItsRenderChildren) {
    const Entity e = Spawn();
    const Entity body = m_World.GetComponent<Buffer<LinkedEntityGroup>>(e)[2].Value;
    m_World.Update(0);
    EXPECT_TRUE(m_World.IsComponentEnabled<MaterialMeshInfo>(body));
    m_World.SetComponentEnabled<DataActive>(e, false);
    m_World.Update(0);
    EXPECT_FALSE(m_World.IsComponentEnabled<MaterialMeshInfo>(body));
    m_World.SetComponentEnabled<DataActive>(e, true);
    m_World.Update(0);
    EXPECT_TRUE(m_World.IsComponentEnabled<MaterialMeshInfo>(body));
}

} // namespace
