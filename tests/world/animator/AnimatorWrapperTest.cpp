#include "world/animator/AnimatorWrapper.h"

#include "platform/engine/Animator.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "support/draw/DrawTest.h"
#include "world/RegisterTypes.h"
#include "world/animator/CustomAnimator.h"
#include "world/animator/EngineAnimator.h"

#include <cmath>
#include <fmt/format.h>

namespace {

using namespace VertexAnimation;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A knight: "idle" loops a 1 s walk in 31 frames; "attack" plays a 0.5 s strike once in 16 frames, with one event,
// and falls back to idle at its end; the trigger "fire" starts it from idle. Two renderers, told apart by their
// sample offsets, and one bone "Hand" whose x is its pose's index.
Engine::Ref<BakedAnimationData> MakeKnight() {
    auto bake = Engine::Create<BakedAnimationData>();
    bake->animationInfo = {{"g0", "walk", 1.0f, true, 31, 0}, {"g1", "strike", 0.5f, false, 16, 31}};
    bake->materialInfos = {{"Body", {-1, 0, -1}, {2, 2, 2}, 0.0f, 0.5f},
                           {"Weapon", {0, 0, 0}, {1, 1, 1}, 0.6f, 0.1f},
                           {"Body", {-1, 0, -1}, {2, 3, 2}, 0.5f, 0.25f},
                           {"Weapon", {0, 0, 0}, {1, 4, 1}, 0.8f, 0.2f}};
    AnimationStateInfo idle{"idle", 0, {}, {}, AnimationSpeedInfo{}};
    idle.transitions.push_back({"idle", "attack", {{1, "fire", 0}}, false, false, 0, 0, 0});
    AnimationStateInfo attack{"attack", 1, {}, {{"hit", "sword", 2.5f, 7, 0.25f}}, AnimationSpeedInfo{}};
    attack.transitions.push_back({"attack", "idle", {}, false, false, 0, 0, 0});
    bake->animationStateInfo = {idle, attack};
    bake->parameterInfo = {{"pace", AnimatorNameHash("pace"), 1, 1.0f, 0, false},
                           {"fire", AnimatorNameHash("fire"), 9, 0, 0, false},
                           {"armed", AnimatorNameHash("armed"), 4, 0, 0, false}};
    bake->cpuDrivenCustomBoneNames = {"Arm/Hand"};
    for (int pose = 0; pose < 31 + 16; ++pose) {
        bake->cpuDrivenCustomBoneTranslations.push_back({float(pose), 1, 0});
        bake->cpuDrivenCustomBoneRotations.push_back({1, 0, 0, 0});
        bake->cpuDrivenCustomBoneScalings.push_back({1, 1, 1});
    }
    return bake;
}

class AnimatorWrapperTest : public Testing::DrawTest {
protected:
    AnimatorWrapperTest() {
        // A bone follows its clip only while a renderer of the character was drawn in the frame before, so every
        // frame is drawn here, also where drawing tests otherwise draw only the last frame of a step.
        DrawsLastStepOnly = false;
        KVN::World::RegisterTypes();
        const auto camera = Spawn<Engine::Camera>();
        camera->Orthographic = true;
        camera->OrthographicSize = 5;
        camera->GetTransform()->SetPosition({0, 0, -10});
        m_Made.emplace_back(camera->GetSceneObject());
    }
    // What a test made would go on updating in the next test of the process, its listeners holding this test's
    // locals.
    ~AnimatorWrapperTest() override {
        for (const Engine::Ref<Engine::SceneObject>& made : m_Made) {
            if (made) {
                Engine::DestroyImmediate(made.Get());
            }
        }
    }

    static Engine::Ref<Engine::MeshRenderer> AddPart(Engine::Ref<Engine::SceneObject> parent, const char* name,
                                                     bool withRenderer = true) {
        auto part = Engine::SceneObject::CreateInert(name);
        part->GetTransform()->SetParent(parent->GetTransform().Get(), false);
        part->AddComponent<RendererTag>();
        if (!withRenderer) {
            return {};
        }
        part->AddComponent<Engine::MeshFilter>()->SharedMesh = Engine::Mesh::CreateQuad({-1, -1, 2, 2});
        return part->AddComponent<Engine::MeshRenderer>();
    }

    // The character as its template would make it: woken only once the wrapper has its asset.
    Engine::Ref<AnimatorWrapper> MakeCharacter(Engine::Ref<BakedAnimationData> data, bool bodyRenderer = true) {
        m_Root = Engine::SceneObject::CreateInert("Knight");
        m_Made.push_back(m_Root);
        auto wrapper = m_Root->AddComponent<AnimatorWrapper>();
        wrapper->useCustomAnimator = true;
        wrapper->SetAnimationData(data);
        m_Body = AddPart(m_Root, "Body", bodyRenderer);
        m_Weapon = AddPart(m_Root, "Weapon");
        auto arm = Engine::SceneObject::CreateInert("Arm");
        arm->GetTransform()->SetParent(m_Root->GetTransform().Get(), false);
        m_Hand = Engine::SceneObject::CreateInert("Hand");
        m_Hand->GetTransform()->SetParent(arm->GetTransform().Get(), false);
        // Another system's value on the same renderer must survive the animator's writes.
        if (m_Body) {
            Engine::PropertyBlock tint;
            tint.SetFloat("_Tint", 0.75f);
            m_Body->SetPropertyBlock(tint);
        }
        m_Root->Wake();
        return wrapper;
    }

    static void ExpectNear(Engine::Vector4 actual, Engine::Vector4 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
        EXPECT_NEAR(actual.w, expected.w, 1e-4f);
    }

    static Engine::PropertyBlock Block(const Engine::Ref<Engine::MeshRenderer>& renderer) {
        Engine::PropertyBlock block;
        renderer->GetPropertyBlock(block);
        return block;
    }

    Engine::Ref<Engine::SceneObject> m_Root, m_Hand;
    std::vector<Engine::Ref<Engine::SceneObject>> m_Made;
    Engine::Ref<Engine::MeshRenderer> m_Body, m_Weapon;
};

TEST_F(AnimatorWrapperTest, ACharacterSwitchesStateByTriggerWithItsMaterialValuesEventsAndBones) {
    Step(3);
    auto knight = MakeCharacter(MakeKnight());
    ASSERT_NE(dynamic_cast<CustomAnimator*>(knight->animator()), nullptr);
    const float created = Engine::Time::GameTime();

    // The first state's values, each renderer its own entry by position.
    ExpectNear(Block(m_Body).GetVector("_AnimationData"), {created, 100000000.0f, 1.0f, 0.5f});
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_AnimSampleOffset"), 0.0f);
    EXPECT_EQ(Block(m_Body).GetVector("_BoundMin"), Engine::Vector4(-1, 0, -1, 0));
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.6f);
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_Tint"), 0.75f);
    EXPECT_EQ(knight->GetCurrentStateName(), "idle");
    EXPECT_THAT(knight->GetAnimationNames(), ElementsAre("walk", "strike"));

    std::vector<std::string> heard;
    knight->RegisterAnimationEventCallback(
        [&](const std::string& name, const std::string& value) { heard.push_back(name + " text " + value); },
        [&](const std::string& name, int32_t value) { heard.push_back(name + " int " + std::to_string(value)); },
        [&](const std::string& name, float value) { heard.push_back(name + " float " + std::to_string(value)); });

    Step(10);
    // Drawn, so the hand has followed the walk.
    EXPECT_GT(m_Hand->GetTransform()->LocalPosition().x, 0.0f);
    EXPECT_LT(m_Hand->GetTransform()->LocalPosition().x, 31.0f);

    knight->SetTrigger("fire");
    EXPECT_EQ(knight->GetNextStateName(), "attack");
    EXPECT_FALSE(knight->parameters()[1].defaultBool) << "the transition consumes its trigger";
    EXPECT_EQ(knight->GetCurrentStateName(), "idle") << "the switch waits for the next frame";

    Step();
    const float switched = Engine::Time::GameTime();
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    ExpectNear(Block(m_Body).GetVector("_AnimationData"), {switched, switched + 0.49f, 0.5f, 0.25f});
    EXPECT_EQ(Block(m_Body).GetVector("_BoundRange"), Engine::Vector4(2, 3, 2, 0));
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.8f);
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_Tint"), 0.75f);
    EXPECT_FLOAT_EQ(Engine::Shader::Globals().GetFloat("_AnimGlobalTime"), switched);
    EXPECT_THAT(heard, IsEmpty());

    Step(2);
    const auto& machine = *dynamic_cast<CustomAnimator&>(*knight->animator()).stateMachine();
    EXPECT_GT(machine.currentState().currentFrame(), 0);
    EXPECT_EQ(m_Hand->GetTransform()->LocalPosition().x, 31.0f + float(machine.currentState().currentFrame()))
        << "the hand takes the strike's pose of the current frame";

    // The event comes once, to each listener in turn, and the strike falls back to idle at its end.
    StepFor(0.6);
    EXPECT_THAT(heard, ElementsAre("hit int 7", "hit text sword", "hit float 2.500000"));
    EXPECT_EQ(knight->GetCurrentStateName(), "idle");
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_AnimSampleOffset"), 0.0f);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(AnimatorWrapperTest, BonesHoldStillWhileNoRendererIsSeen) {
    auto knight = MakeCharacter(MakeKnight());
    m_Root->GetTransform()->SetPosition({100, 0, 0});
    StepFor(0.5);
    EXPECT_EQ(m_Hand->GetTransform()->LocalPosition(), Engine::Vector3(0, 0, 0));
    EXPECT_GT(knight->GetCurrentNormalizedTime(), 0.4f) << "the machine goes on";
    m_Root->GetTransform()->SetPosition({0, 0, 0});
    Step(3);
    EXPECT_GT(m_Hand->GetTransform()->LocalPosition().x, 10.0f);
}

// A listener that plays twice switches at once, in the middle of the state's events; the rest of that state's
// events are not fired, and nothing it held is read again.
TEST_F(AnimatorWrapperTest, AListenerMaySwitchStateWhileEventsAreDelivered) {
    auto data = MakeKnight();
    data->animationStateInfo[0].events = {{"first", "", 0, 1, 0.0f}, {"second", "", 0, 2, 0.0f}};
    auto knight = MakeCharacter(data);
    std::vector<int32_t> heard;
    knight->RegisterAnimationEventCallback({},
                                           [&](const std::string&, int32_t value) {
                                               heard.push_back(value);
                                               if (value == 1) {
                                                   knight->Play("attack");
                                                   knight->PlayInFixedTime("attack", 0.1f);
                                               }
                                           },
                                           {});
    Step();
    EXPECT_THAT(heard, ElementsAre(1));
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    EXPECT_NEAR(knight->GetCurrentNormalizedTime(), 0.2f, 1e-5f);
}

TEST_F(AnimatorWrapperTest, ALoopRestartsAtItsStartAndDropsTheTimeBeyondTheEnd) {
    auto knight = MakeCharacter(MakeKnight());
    const auto& machine = *dynamic_cast<CustomAnimator&>(*knight->animator()).stateMachine();
    Step(1, 1.02);
    EXPECT_EQ(machine.currentState().currentFrame(), 30) << "the last frame lies at the clip's length";
    EXPECT_FLOAT_EQ(machine.currentState().currentTime(), 1.02f);
    Step(1, 0.02);
    EXPECT_EQ(machine.currentState().currentFrame(), 0);
    EXPECT_EQ(machine.currentState().currentTime(), 0.0f);
}

TEST_F(AnimatorWrapperTest, PlayStartsAtItsOffsetAndAnUnknownStateChangesNothing) {
    auto knight = MakeCharacter(MakeKnight());
    Step();
    knight->Play("attack", 0.5f);
    Step();
    const float switched = Engine::Time::GameTime();
    EXPECT_NEAR(Block(m_Body).GetVector("_AnimationData").x, switched - 0.25f, 1e-5f);
    knight->PlayInFixedTime("idle", 0.5f);
    Step();
    EXPECT_NEAR(Block(m_Body).GetVector("_AnimationData").x, Engine::Time::GameTime() - 0.5f, 1e-5f);
    knight->Play("dance");
    knight->Play(AnimatorNameHash("dance"));
    EXPECT_TRUE(Logged(Engine::LogType::Error, "animation state dance not found!"));
    EXPECT_TRUE(
        Logged(Engine::LogType::Error, fmt::format("animation state {} not found!", AnimatorNameHash("dance"))));
    EXPECT_EQ(knight->GetNextStateName(), "");
    knight->CrossFade(AnimatorNameHash("attack"), 0.25f);
    EXPECT_EQ(knight->GetNextStateName(), "attack");
}

// A trigger that meets a false bool stays set, and fires once the bool turns true.
TEST_F(AnimatorWrapperTest, ATriggerWaitsForTheOtherConditions) {
    auto data = MakeKnight();
    data->animationStateInfo[0].transitions[0].conditions.push_back({1, "armed", 0});
    auto knight = MakeCharacter(data);
    knight->SetTrigger("fire");
    EXPECT_EQ(knight->GetNextStateName(), "");
    EXPECT_TRUE(knight->parameters()[1].defaultBool);
    EXPECT_FALSE(knight->GetBool("fire")) << "a trigger does not read as a bool";
    knight->SetBool("armed", true);
    EXPECT_EQ(knight->GetNextStateName(), "attack");
    EXPECT_FALSE(knight->parameters()[1].defaultBool);
}

// A speed that is not a number must not make the frame undefined: the clip just starts again.
TEST_F(AnimatorWrapperTest, ASpeedThatIsNotANumberRestartsTheClip) {
    auto data = MakeKnight();
    data->animationStateInfo[0].speedInfo = AnimationSpeedInfo{1.0f, "pace", true};
    auto knight = MakeCharacter(data);
    knight->SetFloat("pace", std::nanf(""), 0.3f, 0.1f);
    Step(3);
    EXPECT_EQ(knight->GetCurrentNormalizedTime(), 0.0f);
    knight->SetFloat("pace", 2.0f);
    Step(1, 0.25);
    EXPECT_FLOAT_EQ(knight->GetCurrentNormalizedTime(), 0.5f);
}

TEST_F(AnimatorWrapperTest, ABrokenAssetIsRefusedWithOneErrorAndNoMachine) {
    const std::vector<std::pair<std::string, std::function<void(BakedAnimationData&)>>> cases = {
        {"no state", [](BakedAnimationData& data) { data.animationStateInfo.clear(); }},
        {"plays clip 5", [](BakedAnimationData& data) { data.animationStateInfo[1].animationIndex = 5; }},
        {"leaves no state",
         [](BakedAnimationData& data) { data.animationStateInfo[1].transitions[0].fromStateName = "x"; }},
        {"tests no parameter",
         [](BakedAnimationData& data) { data.animationStateInfo[0].transitions[0].conditions[0].parameter = "y"; }},
        {"takes its speed from no parameter",
         [](BakedAnimationData& data) { data.animationStateInfo[0].speedInfo = AnimationSpeedInfo{1, "z", true}; }},
        {"for 1 of 2 renderers", [](BakedAnimationData& data) { data.materialInfos.pop_back(); }},
        {"has 1 frames", [](BakedAnimationData& data) { data.animationInfo[0].totalFrames = 1; }},
        {"over 0 s", [](BakedAnimationData& data) { data.animationInfo[1].lengthInSeconds = 0; }},
    };
    for (const auto& [message, breakIt] : cases) {
        SCOPED_TRACE(message);
        ClearLog();
        auto data = MakeKnight();
        breakIt(*data);
        auto knight = MakeCharacter(data);
        Step(2);
        EXPECT_THAT(Errors(), ElementsAre(HasSubstr(message)));
        EXPECT_EQ(dynamic_cast<CustomAnimator&>(*knight->animator()).stateMachine(), nullptr);
        knight->Play("attack");
        knight->SetTrigger("fire");
        EXPECT_EQ(knight->GetCurrentStateName(), "");
        EXPECT_EQ(knight->parameterCount(), 0);
        EXPECT_FALSE(knight->IsPlayingAnimation("idle"));
        EXPECT_FALSE(Block(m_Body).HasProperty("_AnimationData"));
        Engine::DestroyImmediate(m_Root.Get());
    }
}

TEST_F(AnimatorWrapperTest, MissingPartsAreLoggedOnceAndSkippedKeepingTheOthersSlots) {
    // No asset at all.
    auto bare = MakeCharacter({});
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("has no baked animation")));
    EXPECT_EQ(bare->GetCurrentStateName(), "");
    Engine::DestroyImmediate(m_Root.Get());
    ClearLog();

    // A tag without a renderer in slot 0, a second bone that does not resolve, and poses cut short for the strike.
    auto data = MakeKnight();
    data->cpuDrivenCustomBoneNames = {"Arm/Hand", "Tail"};
    data->cpuDrivenCustomBoneTranslations.resize(33);
    data->cpuDrivenCustomBoneRotations.resize(33);
    data->cpuDrivenCustomBoneScalings.resize(33);
    auto knight = MakeCharacter(data, false);
    EXPECT_THAT(Errors(),
                ElementsAre(HasSubstr("'Body' of 'Knight' has no mesh renderer"), HasSubstr("has no bone 'Tail'")));
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.6f) << "the weapon keeps slot 1";
    ClearLog();
    Step(3);
    EXPECT_GT(m_Hand->GetTransform()->LocalPosition().x, 0.0f) << "the bone that resolved still moves";
    knight->SetTrigger("fire");
    Step(10);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("has no pose"))) << "once, not every frame";
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.8f);
}

TEST_F(AnimatorWrapperTest, TheEngineAnimatorPathForwardsAndAnswersNeutrallyWithoutOne) {
    auto object = Engine::SceneObject::CreateInert("Guard");
    auto engine = object->AddComponent<Engine::Animator>();
    engine->States = {{"idle", 2.0f, true, {}, {}}, {"run", 4.0f, true, {}, {}}};
    auto wrapper = object->AddComponent<AnimatorWrapper>();
    object->Wake();
    ASSERT_NE(dynamic_cast<EngineAnimator*>(wrapper->animator()), nullptr);
    wrapper->Play("run", 0.25f);
    EXPECT_FLOAT_EQ(wrapper->GetCurrentNormalizedTime(), 0.25f);
    wrapper->PlayInFixedTime("idle", 0.5f);
    EXPECT_FLOAT_EQ(wrapper->GetCurrentNormalizedTime(), 0.25f);
    wrapper->Play(Engine::Animator::StringToHash("run"), 0.5f);
    EXPECT_TRUE(wrapper->IsPlayingAnimation("run"));
    EXPECT_FLOAT_EQ(wrapper->GetCurrentNormalizedTime(), 0.5f);
    EXPECT_THAT(wrapper->GetAnimationNames(), ElementsAre("idle", "run"));
    EXPECT_EQ(wrapper->GetCurrentStateName(), "");
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Not implemented!"));

    AnimatorBase* before = wrapper->animator();
    wrapper->InitInEditor(false, object);
    EXPECT_EQ(wrapper->animator(), before);

    auto bare = Spawn<AnimatorWrapper>();
    bare->Play("run", 0.5f);
    bare->setSpeed(3);
    bare->RegisterAnimationEventCallback({}, {}, {});
    EXPECT_EQ(bare->speed(), 0.0f);
    EXPECT_FALSE(bare->IsPlayingAnimation("run"));
    EXPECT_THAT(bare->GetAnimationNames(), IsEmpty());
    EXPECT_THAT(bare->parameters(), IsEmpty());
    EXPECT_FALSE(bare->GetParameter(0).has_value());

    // A baked character switched to the engine's animator keeps its flag.
    auto knight = MakeCharacter(MakeKnight());
    knight->InitInGame();
    EXPECT_NE(dynamic_cast<EngineAnimator*>(knight->animator()), nullptr);
    EXPECT_TRUE(knight->useCustomAnimator);
    knight->InitInEditor(false, m_Root);
    EXPECT_FALSE(knight->useCustomAnimator);
    knight->InitInEditor(true, m_Root);
    EXPECT_NE(dynamic_cast<CustomAnimator*>(knight->animator()), nullptr);
    EXPECT_EQ(knight->GetCurrentStateName(), "") << "made, not yet enabled";
}

TEST_F(AnimatorWrapperTest, TheEngineAnimatorKeepsItsDeclaredParametersAndTheirCurrentValues) {
    using P = Engine::AnimatorParameter;
    const auto hash = &Engine::Animator::StringToHash;
    auto object = Engine::SceneObject::CreateInert("Scout");
    auto engine = object->AddComponent<Engine::Animator>();
    engine->Parameters = {{"speed", P::Float, 1.5f, 0, false},
                          {"ammo", P::Int, 0, 6, false},
                          {"alert", P::Bool, 0, 0, true},
                          {"fire", P::Trigger, 0, 0, false}};
    auto wrapper = object->AddComponent<AnimatorWrapper>();
    object->Wake();
    ASSERT_NE(dynamic_cast<EngineAnimator*>(wrapper->animator()), nullptr);

    wrapper->SetFloat("speed", 3);
    wrapper->SetInteger(hash("ammo"), 2);
    wrapper->SetBool("alert", false);
    wrapper->SetTrigger("fire");
    EXPECT_FLOAT_EQ(wrapper->GetFloat(hash("speed")), 3);
    EXPECT_EQ(wrapper->GetInteger("ammo"), 2);
    EXPECT_FALSE(wrapper->GetBool("alert"));
    EXPECT_TRUE(wrapper->GetBool(hash("fire")));
    wrapper->ResetTrigger("fire");
    EXPECT_FALSE(wrapper->GetBool("fire"));
    // A value of another kind, or of a name not declared, is neither set nor read.
    wrapper->SetFloat("ammo", 9);
    wrapper->SetInteger("range", 4);
    EXPECT_EQ(wrapper->GetInteger("ammo"), 2);
    EXPECT_EQ(wrapper->GetFloat("ammo"), 0.0f);
    EXPECT_EQ(wrapper->GetInteger("range"), 0);

    // The snapshot holds the declared defaults, in the declared order, whatever was set since.
    ASSERT_EQ(wrapper->parameterCount(), 4);
    const auto parameters = wrapper->parameters();
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0].name, "speed");
    EXPECT_FLOAT_EQ(parameters[0].defaultFloat, 1.5f);
    EXPECT_EQ(parameters[1].nameHash, hash("ammo"));
    EXPECT_EQ(parameters[1].defaultInt, 6);
    EXPECT_TRUE(wrapper->GetParameter(2)->defaultBool);
    EXPECT_EQ(wrapper->GetParameter(3)->type, P::Trigger);
    EXPECT_FALSE(wrapper->GetParameter(4).has_value());
}

} // namespace
