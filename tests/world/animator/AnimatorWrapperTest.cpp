/*
 * Plays characters through one wrapper and checks what comes out on its two paths, the baked
 * animator with its own state machine and the engine's animator, and also what the wrapper answers
 * when an asset, a machine or an animator is absent. The fixture puts up a camera and builds a
 * two-part character from generated data; the tests call the wrapper, step frames, and read the
 * result back from the renderers' property blocks, the hand bone, the listeners and the log. On
 * the baked path a requested state normally waits for the next frame, so many checks come in
 * pairs, before and after a step. The last test turns answers into text with the Show overloads
 * and runs a table of calls over three wrappers, where a row sees the state that earlier rows left
 * behind.
 */
#include "world/animator/AnimatorWrapper.h"

#include "base/Exception.h"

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
#include <functional>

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
    // A new asset on each call, so a test may change its copy without touching another test's or
    // another loop pass's data.
    auto bake = Engine::Create<BakedAnimationData>();
    // The last number is the clip's first pose in the shared pose list: the walk has poses 0 to
    // 30, so the strike begins at 31. It must stay the sum of the frames before it.
    bake->animationInfo = {{"g0", "walk", 1.0f, true, 31, 0}, {"g1", "strike", 0.5f, false, 16, 31}};
    // Two clips times two renderers give four entries, grouped by clip: the walk's Body and
    // Weapon, then the strike's. The entry is found by clip * 2 + slot, so the strike's Weapon is
    // 1 * 2 + 1 = 3, with sample offset 0.8. All four offsets differ, so a wrong pick shows.
    bake->materialInfos = {{"Body", {-1, 0, -1}, {2, 2, 2}, 0.0f, 0.5f},
                           {"Weapon", {0, 0, 0}, {1, 1, 1}, 0.6f, 0.1f},
                           {"Body", {-1, 0, -1}, {2, 3, 2}, 0.5f, 0.25f},
                           {"Weapon", {0, 0, 0}, {1, 4, 1}, 0.8f, 0.2f}};
    AnimationStateInfo idle{"idle", 0, {}, {}, AnimationSpeedInfo{}};
    // The condition names the parameter "fire", so this transition is looked at when the trigger
    // is set and not at the end of the clip.
    idle.transitions.push_back({"idle", "attack", {{1, "fire", 0}}, false, false, 0, 0, 0});
    // One event carries a text, a float and an int at once, which is why a single "hit" reaches
    // three listeners.
    AnimationStateInfo attack{"attack", 1, {}, {{"hit", "sword", 2.5f, 7, 0.25f}}, AnimationSpeedInfo{}};
    // With no condition to wait for, this transition is taken when the strike has played out.
    attack.transitions.push_back({"attack", "idle", {}, false, false, 0, 0, 0});
    bake->animationStateInfo = {idle, attack};
    // The order counts: tests reach "pace" as entry 0 and "fire" as entry 1 by index, and the
    // table test expects "armed" at 2. New parameters belong at the end.
    bake->parameterInfo = {{"pace", AnimatorNameHash("pace"), 1, 1.0f, 0, false},
                           {"fire", AnimatorNameHash("fire"), 9, 0, 0, false},
                           {"armed", AnimatorNameHash("armed"), 4, 0, 0, false}};
    bake->cpuDrivenCustomBoneNames = {"Arm/Hand"};
    // 47 poses, one for each frame of both clips laid end to end. Frame f of the walk puts the
    // hand at x = f and frame f of the strike at x = 31 + f, so x alone tells clip and frame. The
    // y of 1 sets every pose apart from the bone's untouched position of zero.
    for (int pose = 0; pose < 31 + 16; ++pose) {
        bake->cpuDrivenCustomBoneTranslations.push_back({float(pose), 1, 0});
        bake->cpuDrivenCustomBoneRotations.push_back({1, 0, 0, 0});
        bake->cpuDrivenCustomBoneScalings.push_back({1, 1, 1});
    }
    return bake;
}

// Holds the latest character made. Another MakeCharacter call points the members at the new one
// and leaves the former in the scene, so tests that make several either destroy m_Root in between
// or keep their own reference to the wrapper.
class AnimatorWrapperTest : public Testing::DrawTest {
protected:
    AnimatorWrapperTest() {
        // A bone follows its clip only while a renderer of the character was drawn in the frame before, so every
        // frame is drawn here, also where drawing tests otherwise draw only the last frame of a step.
        DrawsLastStepOnly = false;
        KVN::World::RegisterTypes();
        const auto camera = Spawn<Engine::Camera>();
        // The view is centred on the origin, where characters are made; a root moved to x = 100
        // lies outside it, which the test of unseen bones relies on.
        camera->Orthographic = true;
        camera->OrthographicSize = 5;
        camera->GetTransform()->SetPosition({0, 0, -10});
    }

    // Makes one tagged child of the character. The tag is added even when no renderer is wanted,
    // so the part still takes its slot; the returned reference is then empty and must not be read
    // through.
    static Engine::Ref<Engine::MeshRenderer> AddPart(Engine::Ref<Engine::SceneObject> parent, const char* name,
                                                     bool withRenderer = true) {
        auto part = Engine::SceneObject::CreateInert(name);
        part->GetTransform()->SetParent(parent->GetTransform().Get(), false);
        part->AddComponent<RendererTag>();
        if (!withRenderer) {
            return {};
        }
        // The quad spans -1 to 1 on both axes, so a character at the origin has something inside
        // the camera's view to be drawn.
        part->AddComponent<Engine::MeshFilter>()->SharedMesh = Engine::Mesh::CreateQuad({-1, -1, 2, 2});
        return part->AddComponent<Engine::MeshRenderer>();
    }

    // The character as its template would make it: woken only once the wrapper has its asset.
    Engine::Ref<AnimatorWrapper> MakeCharacter(Engine::Ref<BakedAnimationData> data, bool bodyRenderer = true) {
        // Built inert, so that adding components and children starts nothing. The flag, the asset,
        // the parts and the bones all have to be in place before the Wake at the end.
        m_Root = Engine::SceneObject::CreateInert("Knight");
        auto wrapper = m_Root->AddComponent<AnimatorWrapper>();
        // Chooses the baked animator. It has to be set before waking, since the wrapper picks its
        // animator when its object first becomes active.
        wrapper->useCustomAnimator = true;
        wrapper->SetAnimationData(data);
        // Body first, Weapon second: the slots follow this order, and they must agree with the
        // order of the material entries in MakeKnight.
        m_Body = AddPart(m_Root, "Body", bodyRenderer);
        m_Weapon = AddPart(m_Root, "Weapon");
        auto arm = Engine::SceneObject::CreateInert("Arm");
        arm->GetTransform()->SetParent(m_Root->GetTransform().Get(), false);
        // Hangs below "Arm", which makes its path from the root "Arm/Hand", the bone name the
        // asset asks for.
        m_Hand = Engine::SceneObject::CreateInert("Hand");
        m_Hand->GetTransform()->SetParent(arm->GetTransform().Get(), false);
        // Another system's value on the same renderer must survive the animator's writes.
        if (m_Body) {
            // The tint goes in before waking, so it is already on the renderer when the animator
            // first writes its own values there.
            Engine::PropertyBlock tint;
            tint.SetFloat("_Tint", 0.75f);
            m_Body->SetPropertyBlock(tint);
        }
        // Everything is set up within this call: the first state's material values are written and
        // errors about the asset are logged, so tests may check both without a step.
        m_Root->Wake();
        return wrapper;
    }

    // Allows for rounding in times that are sums of frame steps. It gives no slack to the huge end
    // time of a looping clip: near 100000000 neighbouring floats are 8 apart, so that component
    // has to match exactly.
    static void ExpectNear(Engine::Vector4 actual, Engine::Vector4 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
        EXPECT_NEAR(actual.w, expected.w, 1e-4f);
    }

    // Reads the renderer afresh on every call, so a check after a step sees what that step wrote
    // and not an earlier copy.
    static Engine::PropertyBlock Block(const Engine::Ref<Engine::MeshRenderer>& renderer) {
        Engine::PropertyBlock block;
        renderer->GetPropertyBlock(block);
        return block;
    }

    // m_Body is empty when the character was made without a body renderer; m_Weapon is set for
    // every character.
    Engine::Ref<Engine::SceneObject> m_Root, m_Hand;
    Engine::Ref<Engine::MeshRenderer> m_Body, m_Weapon;
};

// Follows one knight through a whole round, idle to attack and back, checking at each stop that
// state names, material values, bone and listeners agree with each other.
TEST_F(AnimatorWrapperTest, ACharacterSwitchesStateByTriggerWithItsMaterialValuesEventsAndBones) {
    // Moves the clock on before the knight is made, so that its start time is not zero and can be
    // told from a value that was never written.
    Step(3);
    auto knight = MakeCharacter(MakeKnight());
    ASSERT_NE(dynamic_cast<CustomAnimator*>(knight->animator()), nullptr);
    // The first component of "_AnimationData" is the game time at which the state began. For the
    // looping walk the second is a far-off end, followed by the clip's 1 s length and the 0.5 of
    // the Body's walk entry.
    const float created = Engine::Time::GameTime();

    // The first state's values, each renderer its own entry by position.
    ExpectNear(Block(m_Body).GetVector("_AnimationData"), {created, 100000000.0f, 1.0f, 0.5f});
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_AnimSampleOffset"), 0.0f);
    // The asset's bounds have three components; the fourth arrives as 0.
    EXPECT_EQ(Block(m_Body).GetVector("_BoundMin"), Engine::Vector4(-1, 0, -1, 0));
    // The Weapon is slot 1, so it reads entry 0 * 2 + 1, whose offset is 0.6.
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.6f);
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_Tint"), 0.75f);
    EXPECT_EQ(knight->GetCurrentStateName(), "idle");
    // The baked animator lists its clips here, not its states "idle" and "attack".
    EXPECT_THAT(knight->GetAnimationNames(), ElementsAre("walk", "strike"));

    // Gathers all three kinds of call in one list, so that their order can be checked as well. The
    // listeners hold it by reference.
    std::vector<std::string> heard;
    knight->RegisterAnimationEventCallback(
        [&](const std::string& name, const std::string& value) { heard.push_back(name + " text " + value); },
        [&](const std::string& name, int32_t value) { heard.push_back(name + " int " + std::to_string(value)); },
        [&](const std::string& name, float value) { heard.push_back(name + " float " + std::to_string(value)); });

    Step(10);
    // Drawn, so the hand has followed the walk.
    EXPECT_GT(m_Hand->GetTransform()->LocalPosition().x, 0.0f);
    // The walk's highest pose is 30, so an x below 31 rules out that a strike pose was taken.
    EXPECT_LT(m_Hand->GetTransform()->LocalPosition().x, 31.0f);

    // Setting a trigger tests the transitions at once, within this call: the next state is already
    // chosen and the trigger used up before any frame runs.
    knight->SetTrigger("fire");
    EXPECT_EQ(knight->GetNextStateName(), "attack");
    EXPECT_FALSE(knight->parameters()[1].defaultBool) << "the transition consumes its trigger";
    EXPECT_EQ(knight->GetCurrentStateName(), "idle") << "the switch waits for the next frame";

    Step();
    // Taken after the step, this is the time of the frame in which the switch took place, and so
    // the strike's start.
    const float switched = Engine::Time::GameTime();
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    // A clip that plays once has a real end: its start plus 0.49, which is 0.01 short of its 0.5 s
    // length. The last component, 0.25, comes from the Body's strike entry.
    ExpectNear(Block(m_Body).GetVector("_AnimationData"), {switched, switched + 0.49f, 0.5f, 0.25f});
    // Entry 1 * 2 + 0 = 2 of the material list, the only one with a y range of 3.
    EXPECT_EQ(Block(m_Body).GetVector("_BoundRange"), Engine::Vector4(2, 3, 2, 0));
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.8f);
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_Tint"), 0.75f);
    // The clock given to all shaders and the start time in the block are the same number in this
    // frame, so the strike is shown from its very beginning.
    EXPECT_FLOAT_EQ(Engine::Shader::Globals().GetFloat("_AnimGlobalTime"), switched);
    // The strike is at its start and its event lies at 0.25, so nothing may have been heard yet.
    EXPECT_THAT(heard, IsEmpty());

    Step(2);
    // A reference cast throws if the animator is of another kind, so a wrong animator ends the
    // test here. The machine belongs to that animator, so the reference holds only while the
    // wrapper keeps it.
    const auto& machine = *dynamic_cast<CustomAnimator&>(*knight->animator()).stateMachine();
    EXPECT_GT(machine.currentState().currentFrame(), 0);
    // Exact comparison is right here, since poses are whole numbers: at frame 3 the hand must
    // stand at 31 + 3 = 34.
    EXPECT_EQ(m_Hand->GetTransform()->LocalPosition().x, 31.0f + float(machine.currentState().currentFrame()))
        << "the hand takes the strike's pose of the current frame";

    // The event comes once, to each listener in turn, and the strike falls back to idle at its end.
    StepFor(0.6);
    // The int comes first, then the text, then the float, although the listeners are registered as
    // text, int, float. std::to_string writes the float with six decimals.
    EXPECT_THAT(heard, ElementsAre("hit int 7", "hit text sword", "hit float 2.500000"));
    EXPECT_EQ(knight->GetCurrentStateName(), "idle");
    EXPECT_FLOAT_EQ(Block(m_Body).GetFloat("_AnimSampleOffset"), 0.0f);
    EXPECT_THAT(Errors(), IsEmpty());
}

// Only the bones depend on being seen; the state machine runs on regardless, so a character that
// comes back into view is at the right point of its clip.
TEST_F(AnimatorWrapperTest, BonesHoldStillWhileNoRendererIsSeen) {
    auto knight = MakeCharacter(MakeKnight());
    // Moved away before its first frame, so none of its renderers is ever drawn and the hand keeps
    // its starting position. Any pose would have given it a y of 1.
    m_Root->GetTransform()->SetPosition({100, 0, 0});
    StepFor(0.5);
    EXPECT_EQ(m_Hand->GetTransform()->LocalPosition(), Engine::Vector3(0, 0, 0));
    // About 0.5 s of a 1 s clip have passed, which gives a normalised time near 0.5.
    EXPECT_GT(knight->GetCurrentNormalizedTime(), 0.4f) << "the machine goes on";
    m_Root->GetTransform()->SetPosition({0, 0, 0});
    // More than one frame is needed, because the bones look at whether a renderer was drawn in the
    // frame before.
    Step(3);
    // The clip is a little past 0.5 s, near pose 15, so the hand goes straight to the current pose
    // instead of starting the walk from pose 0.
    EXPECT_GT(m_Hand->GetTransform()->LocalPosition().x, 10.0f);
}

// A listener that plays twice switches at once, in the middle of the state's events; the rest of that state's
// events are not fired, and nothing it held is read again.
TEST_F(AnimatorWrapperTest, AListenerMaySwitchStateWhileEventsAreDelivered) {
    auto data = MakeKnight();
    // Both events lie at time 0, so both are due in the first frame. Their ints, 1 and 2, tell
    // them apart.
    data->animationStateInfo[0].events = {{"first", "", 0, 1, 0.0f}, {"second", "", 0, 2, 0.0f}};
    auto knight = MakeCharacter(data);
    std::vector<int32_t> heard;
    // The text and float listeners are left empty, so the delivery has to pass over them.
    knight->RegisterAnimationEventCallback({},
                                           [&](const std::string&, int32_t value) {
                                               heard.push_back(value);
                                               if (value == 1) {
                                                   // The first call only leaves a switch waiting for
                                                   // the next frame. The second finds one already
                                                   // waiting, and so the state changes here, while the
                                                   // event list of idle is being walked.
                                                   knight->Play("attack");
                                                   knight->PlayInFixedTime("attack", 0.1f);
                                               }
                                           },
                                           {});
    Step();
    // The second event belonged to the state that was left, so the value 2 is never heard.
    EXPECT_THAT(heard, ElementsAre(1));
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    // 0.1 s into a 0.5 s strike is 0.2. The start comes from the second call, and no further time
    // has been added in this frame.
    EXPECT_NEAR(knight->GetCurrentNormalizedTime(), 0.2f, 1e-5f);
}

// The listener runs inside the baked animator's step: the switch it asks for waits until that step is over, so the
// animator and its machine outlive the events they deliver.
TEST_F(AnimatorWrapperTest, AListenerThatReinitialisesTheWrapperSwitchesAfterTheStep) {
    // Both ways of setting the wrapper up again must behave alike during a step. They differ only
    // in the flag checked at the end.
    for (const bool inGame : {true, false}) {
        SCOPED_TRACE(inGame ? "InitInGame" : "InitInEditor");
        auto data = MakeKnight();
        data->animationStateInfo[0].events = {{"first", "", 0, 1, 0.0f}, {"second", "", 0, 2, 0.0f}};
        auto knight = MakeCharacter(data);
        // Kept only to be compared inside the listener, where the animator is still alive. It is
        // not followed afterwards, since the step replaces the animator.
        const AnimatorBase* baked = knight->animator();
        std::vector<int32_t> heard;
        knight->RegisterAnimationEventCallback({},
                                               [&](const std::string&, int32_t value) {
                                                   heard.push_back(value);
                                                   if (inGame) {
                                                       knight->InitInGame();
                                                   } else {
                                                       knight->InitInEditor(false, m_Root);
                                                   }
                                                   // Checked for each of the two events, so the
                                                   // animator must be unchanged after the first request
                                                   // as well as after the second.
                                                   EXPECT_EQ(knight->animator(), baked) << "not while it steps";
                                               },
                                               {});
        Step();
        // Unlike a change of state, a request for another animator does not cut the delivery
        // short.
        EXPECT_THAT(heard, ElementsAre(1, 2)) << "the step delivers all its events";
        EXPECT_NE(dynamic_cast<EngineAnimator*>(knight->animator()), nullptr);
        // InitInGame leaves the flag as it was, true; InitInEditor writes its argument, false,
        // into it.
        EXPECT_EQ(knight->useCustomAnimator, inGame);
        Step();
        // The events of idle do not come again once the baked animator is gone.
        EXPECT_THAT(heard, SizeIs(2));
        // The listener refers to locals of this loop pass, so the knight that holds it has to go
        // before they do.
        Engine::DestroyImmediate(m_Root.Get());
    }
}

// The machine lets a loop run past its end for one frame and starts it again in the next, so the
// remainder is never carried over.
TEST_F(AnimatorWrapperTest, ALoopRestartsAtItsStartAndDropsTheTimeBeyondTheEnd) {
    auto knight = MakeCharacter(MakeKnight());
    const auto& machine = *dynamic_cast<CustomAnimator&>(*knight->animator()).stateMachine();
    // A single frame of 1.02 s. With 31 frames over 1 s there are 30 intervals, so 1.02 * 30 =
    // 30.6, which is held at the last frame, 30.
    Step(1, 1.02);
    EXPECT_EQ(machine.currentState().currentFrame(), 30) << "the last frame lies at the clip's length";
    EXPECT_FLOAT_EQ(machine.currentState().currentTime(), 1.02f);
    // The time becomes exactly 0, neither 0.04 nor 0.02: the 0.02 s beyond the end and this
    // frame's own step are both dropped.
    Step(1, 0.02);
    EXPECT_EQ(machine.currentState().currentFrame(), 0);
    EXPECT_EQ(machine.currentState().currentTime(), 0.0f);
}

// Covers the two units of a start offset: Play takes a share of the clip, PlayInFixedTime takes
// seconds.
TEST_F(AnimatorWrapperTest, PlayStartsAtItsOffsetAndAnUnknownStateChangesNothing) {
    auto knight = MakeCharacter(MakeKnight());
    Step();
    knight->Play("attack", 0.5f);
    Step();
    const float switched = Engine::Time::GameTime();
    // Half of the 0.5 s strike is 0.25 s, so the start time is set back by that much and the
    // shader sees a clip already under way.
    EXPECT_NEAR(Block(m_Body).GetVector("_AnimationData").x, switched - 0.25f, 1e-5f);
    knight->PlayInFixedTime("idle", 0.5f);
    Step();
    // The same number, 0.5, now means seconds and is taken off as it is.
    EXPECT_NEAR(Block(m_Body).GetVector("_AnimationData").x, Engine::Time::GameTime() - 0.5f, 1e-5f);
    // The error names what was asked for: the state's name in one call, the bare hash in the
    // other, as a hash that finds no state has no name to show.
    knight->Play("dance");
    knight->Play(AnimatorNameHash("dance"));
    EXPECT_TRUE(Logged(Engine::LogType::Error, "animation state dance not found!"));
    EXPECT_TRUE(
        Logged(Engine::LogType::Error, fmt::format("animation state {} not found!", AnimatorNameHash("dance"))));
    // An empty name means that no switch is waiting, so neither of the failed calls has left one.
    EXPECT_EQ(knight->GetNextStateName(), "");
    // On the baked animator a cross-fade leaves its target waiting for the next frame, just as
    // Play does.
    knight->CrossFade(AnimatorNameHash("attack"), 0.25f);
    EXPECT_EQ(knight->GetNextStateName(), "attack");
}

// A trigger that meets a false bool stays set, and fires once the bool turns true.
TEST_F(AnimatorWrapperTest, ATriggerWaitsForTheOtherConditions) {
    auto data = MakeKnight();
    // The transition out of idle now has two conditions, and all of them must hold at the same
    // moment.
    data->animationStateInfo[0].transitions[0].conditions.push_back({1, "armed", 0});
    auto knight = MakeCharacter(data);
    knight->SetTrigger("fire");
    EXPECT_EQ(knight->GetNextStateName(), "");
    // The baked animator keeps a parameter's current value in the default fields, so a set trigger
    // is seen as defaultBool in this list.
    EXPECT_TRUE(knight->parameters()[1].defaultBool);
    EXPECT_FALSE(knight->GetBool("fire")) << "a trigger does not read as a bool";
    // Setting the bool tests the transitions again, so the trigger set earlier now takes effect
    // without being set a second time.
    knight->SetBool("armed", true);
    EXPECT_EQ(knight->GetNextStateName(), "attack");
    EXPECT_FALSE(knight->parameters()[1].defaultBool);
}

// A speed or speed parameter that is no finite number started a looping clip again on every frame and ended one that
// plays once at once; now the clip holds its time until the speed is a number again. A start offset that is no number
// starts the state at its beginning.
TEST_F(AnimatorWrapperTest, ASpeedOrOffsetThatIsNoNumberHoldsTheClipsTime) {
    // The two places where a speed enters: the parameter named by a state, and the animator's own
    // speed. Both must hold the clip in the same way.
    const std::vector<std::pair<std::string, std::function<void(AnimatorWrapper&, float)>>> slips = {
        {"pace", [](AnimatorWrapper& knight, float value) { knight.SetFloat("pace", value); }},
        {"speed", [](AnimatorWrapper& knight, float value) { knight.setSpeed(value); }},
    };
    for (const auto& [name, set] : slips) {
        for (const float value : {NAN, INFINITY, -INFINITY}) {
            SCOPED_TRACE(fmt::format("{} {}", name, value));
            auto data = MakeKnight();
            // Both states take their speed from "pace", so the slip through the parameter also
            // reaches the strike played further down.
            for (AnimationStateInfo& state : data->animationStateInfo) {
                state.speedInfo = AnimationSpeedInfo{1.0f, "pace", true};
            }
            auto knight = MakeCharacter(data);
            // 0.25 s at speed 1 in a 1 s walk: the normalised time is 0.25 when the speed is
            // spoilt.
            Step(1, 0.25);
            set(*knight, value);
            // At a normal speed these frames would add 0.75; the time has to stay at 0.25 instead.
            Step(3, 0.25);
            EXPECT_FLOAT_EQ(knight->GetCurrentNormalizedTime(), 0.25f);
            set(*knight, 1);
            // The clip goes on from where it was held, 0.25 + 0.25 = 0.5, without catching up on
            // the frames in between.
            Step(1, 0.25);
            EXPECT_FLOAT_EQ(knight->GetCurrentNormalizedTime(), 0.5f);
            // A clip that plays once neither ends nor leaves its state.
            set(*knight, value);
            // Entered while the speed is no number, so the strike starts at 0 and has to stay
            // there, neither finishing nor falling back to idle.
            knight->Play("attack");
            Step(3, 0.1);
            EXPECT_EQ(knight->GetCurrentStateName(), "attack");
            EXPECT_EQ(knight->GetCurrentNormalizedTime(), 0.0f);
        }
    }
    // A new knight with ordinary speeds, so that only the offsets are at fault below. m_Body now
    // belongs to this one.
    auto knight = MakeCharacter(MakeKnight());
    Step();
    knight->Play("attack", NAN);
    Step();
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    // The start equals the present frame time, so the offset counted as 0 and no NaN got into the
    // shader's values.
    EXPECT_NEAR(Block(m_Body).GetVector("_AnimationData").x, Engine::Time::GameTime(), 1e-5f);
    knight->PlayInFixedTime("idle", INFINITY);
    Step();
    EXPECT_EQ(knight->GetCurrentStateName(), "idle");
    EXPECT_NEAR(Block(m_Body).GetVector("_AnimationData").x, Engine::Time::GameTime(), 1e-5f);
}

// The asset is checked as a whole when the character wakes. One fault is enough to leave the
// animator without a machine, and calls on it then answer neutrally.
TEST_F(AnimatorWrapperTest, ABrokenAssetIsRefusedWithOneErrorAndNoMachine) {
    // Each pair holds a part of the expected error and the change that provokes it. Dropping one
    // material entry leaves 3 for 2 clips, 3 / 2 = 1 in whole numbers, hence "for 1 of 2
    // renderers".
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
        {"its speed is inf", [](BakedAnimationData& data) { data.animationStateInfo[1].speedInfo->speed = INFINITY; }},
        {"its speed parameter 'pace' starts at nan",
         [](BakedAnimationData& data) {
             // The state has to be tied to "pace" first, since MakeKnight's states take no speed
             // from a parameter.
             data.animationStateInfo[0].speedInfo = AnimationSpeedInfo{1, "pace", true};
             data.parameterInfo[0].defaultFloat = NAN;
         }},
    };
    for (const auto& [message, breakIt] : cases) {
        SCOPED_TRACE(message);
        // Errors gather in the log over the passes, so without this the exact match below would
        // see those of the case before.
        ClearLog();
        auto data = MakeKnight();
        breakIt(*data);
        auto knight = MakeCharacter(data);
        // Two frames, to show that the error is logged once at the start and not again on each
        // frame.
        Step(2);
        EXPECT_THAT(Errors(), ElementsAre(HasSubstr(message)));
        // The wrapper still gets a baked animator; only the machine inside it is absent. Code that
        // reads stateMachine() has to allow for null.
        EXPECT_EQ(dynamic_cast<CustomAnimator&>(*knight->animator()).stateMachine(), nullptr);
        // Both calls must pass without effect, although there is no machine to take them.
        knight->Play("attack");
        knight->SetTrigger("fire");
        EXPECT_EQ(knight->GetCurrentStateName(), "");
        EXPECT_EQ(knight->parameterCount(), 0);
        EXPECT_FALSE(knight->IsPlayingAnimation("idle"));
        // Not even the first state's values were written, so the renderers are left as the
        // animator found them.
        EXPECT_FALSE(Block(m_Body).HasProperty("_AnimationData"));
        Engine::DestroyImmediate(m_Root.Get());
    }
}

// A missing part costs only itself: what can still be resolved goes on working under its own slot
// or name.
TEST_F(AnimatorWrapperTest, MissingPartsAreLoggedOnceAndSkippedKeepingTheOthersSlots) {
    // No asset at all.
    auto bare = MakeCharacter({});
    // No frame has run yet, so the error comes from waking the character.
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("has no baked animation")));
    EXPECT_EQ(bare->GetCurrentStateName(), "");
    // The first knight leaves before the second is made, so that it cannot add to the log checked
    // below.
    Engine::DestroyImmediate(m_Root.Get());
    ClearLog();

    // A tag without a renderer in slot 0, a second bone that does not resolve, and poses cut short for the strike.
    auto data = MakeKnight();
    // The knight has no child "Tail", so only the first of the two names can be found.
    data->cpuDrivenCustomBoneNames = {"Arm/Hand", "Tail"};
    // Entries 31 and 32 of MakeKnight's list are all that remain of the strike, so the walk keeps
    // its poses while the strike soon runs out of them. The three arrays are cut alike, to stay in
    // step.
    data->cpuDrivenCustomBoneTranslations.resize(33);
    data->cpuDrivenCustomBoneRotations.resize(33);
    data->cpuDrivenCustomBoneScalings.resize(33);
    // The body keeps its tag but has no renderer, and m_Body is empty from here on, so only the
    // weapon is read below.
    auto knight = MakeCharacter(data, false);
    EXPECT_THAT(Errors(),
                ElementsAre(HasSubstr("'Body' of 'Knight' has no mesh renderer"), HasSubstr("has no bone 'Tail'")));
    // Had the slots been closed up, the weapon would read entry 0 with offset 0 instead of entry 1
    // with 0.6.
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.6f) << "the weapon keeps slot 1";
    ClearLog();
    Step(3);
    EXPECT_GT(m_Hand->GetTransform()->LocalPosition().x, 0.0f) << "the bone that resolved still moves";
    knight->SetTrigger("fire");
    // Enough frames to get past the poses that remain while the strike is still playing, so the
    // missing pose is met on several frames but logged once.
    Step(10);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("has no pose"))) << "once, not every frame";
    EXPECT_EQ(knight->GetCurrentStateName(), "attack");
    // The weapon's slot also holds in the second clip: entry 1 * 2 + 1 = 3.
    EXPECT_FLOAT_EQ(Block(m_Weapon).GetFloat("_AnimSampleOffset"), 0.8f);
}

// On this path the wrapper hands calls to the engine's animator on the same object, where a state
// takes effect at once; no step is needed between a call and its check.
TEST_F(AnimatorWrapperTest, TheEngineAnimatorPathForwardsAndAnswersNeutrallyWithoutOne) {
    auto object = Engine::SceneObject::CreateInert("Guard");
    auto engine = object->AddComponent<Engine::Animator>();
    // The lengths, 2 s and 4 s, are what turns seconds into a share of the clip below.
    engine->States = {{"idle", 2.0f, true, {}, {}}, {"run", 4.0f, true, {}, {}}};
    // useCustomAnimator is left alone here, which leads to the engine's animator on waking.
    auto wrapper = object->AddComponent<AnimatorWrapper>();
    object->Wake();
    ASSERT_NE(dynamic_cast<EngineAnimator*>(wrapper->animator()), nullptr);
    wrapper->Play("run", 0.25f);
    EXPECT_FLOAT_EQ(wrapper->GetCurrentNormalizedTime(), 0.25f);
    wrapper->PlayInFixedTime("idle", 0.5f);
    // 0.5 s of the 2 s idle is 0.25. It is the same number as before, now reached from seconds in
    // another state.
    EXPECT_FLOAT_EQ(wrapper->GetCurrentNormalizedTime(), 0.25f);
    wrapper->Play(Engine::Animator::StringToHash("run"), 0.5f);
    EXPECT_TRUE(wrapper->IsPlayingAnimation("run"));
    EXPECT_FLOAT_EQ(wrapper->GetCurrentNormalizedTime(), 0.5f);
    // Here the names are those of the engine's states, whereas the baked animator lists clips.
    EXPECT_THAT(wrapper->GetAnimationNames(), ElementsAre("idle", "run"));
    // This path has no answer for the state's name: it gives an empty one and logs an error.
    // IsPlayingAnimation is the query that works on both.
    EXPECT_EQ(wrapper->GetCurrentStateName(), "");
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Not implemented!"));

    AnimatorBase* before = wrapper->animator();
    // Asking for the kind of animator already in use keeps the same object, so pointers to it stay
    // good.
    wrapper->InitInEditor(false, object);
    EXPECT_EQ(wrapper->animator(), before);

    // This wrapper's object has no engine animator. Setters are dropped and queries give zero,
    // false or empty, as the speed shows, which still reads 0 after being set to 3.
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
    // Called outside a step, so the animator is replaced at once and can be checked on the next
    // line.
    knight->InitInGame();
    EXPECT_NE(dynamic_cast<EngineAnimator*>(knight->animator()), nullptr);
    EXPECT_TRUE(knight->useCustomAnimator);
    knight->InitInEditor(false, m_Root);
    EXPECT_FALSE(knight->useCustomAnimator);
    // The new baked animator has no current state until it is enabled, hence the empty name rather
    // than "idle".
    knight->InitInEditor(true, m_Root);
    EXPECT_NE(dynamic_cast<CustomAnimator*>(knight->animator()), nullptr);
    EXPECT_EQ(knight->GetCurrentStateName(), "") << "made, not yet enabled";
}

// The wrapper makes its animator when its object is first active; game code that asks it anything before then is
// told so, rather than reaching an animator that is not there.
TEST_F(AnimatorWrapperTest, AWrapperAskedBeforeItsObjectIsActiveRefusesAndLaterAnswers) {
    auto object = Engine::SceneObject::CreateInert("Waiting");
    auto wrapper = object->AddComponent<AnimatorWrapper>();
    // An assertion, because the checks after it have a meaning only while there is no animator
    // yet.
    ASSERT_EQ(wrapper->animator(), nullptr);
    EXPECT_THROW(wrapper->Play("idle"), Base::InvalidOperationException);
    // The cast to void shows that the answer is dropped on purpose; only the exception matters
    // here.
    EXPECT_THROW((void)wrapper->GetFloat("pace"), Base::InvalidOperationException);
    EXPECT_THROW((void)wrapper->GetCurrentStateName(), Base::InvalidOperationException);
    EXPECT_THROW((void)wrapper->layerCount(), Base::InvalidOperationException);
    EXPECT_THROW((void)wrapper->isHuman(), Base::InvalidOperationException);
    EXPECT_THROW((void)wrapper->GetLayerName(0), Base::InvalidOperationException);
    // Listeners need no animator: they are simply not kept.
    EXPECT_NO_THROW(wrapper->RegisterAnimationEventCallback({}, {}, {}));
    EXPECT_NO_THROW(wrapper->UnregisterAnimationEventCallback());
    // Waking makes the animator, and the same calls that threw before now return neutral answers.
    object->Wake();
    ASSERT_NE(wrapper->animator(), nullptr);
    EXPECT_EQ(wrapper->layerCount(), 0) << "the engine's animator, of which the object has none";
    EXPECT_EQ(wrapper->GetFloat("pace"), 0.0f);
}

TEST_F(AnimatorWrapperTest, TheEngineAnimatorKeepsItsDeclaredParametersAndTheirCurrentValues) {
    using P = Engine::AnimatorParameter;
    // A pointer to the static hash function, so that hash("ammo") can stand for the longer call.
    // The test mixes names and hashes to reach both forms of the members.
    const auto hash = &Engine::Animator::StringToHash;
    auto object = Engine::SceneObject::CreateInert("Scout");
    auto engine = object->AddComponent<Engine::Animator>();
    // Each entry gives name, kind, then float, int and bool value; only the one that fits its kind
    // matters.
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
    // The engine's animator lets a set trigger be read as a bool, while the baked one answers
    // false for it.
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
    // Still 1.5 although "speed" was set to 3. The baked animator differs here: its list changes
    // along with the current values.
    EXPECT_FLOAT_EQ(parameters[0].defaultFloat, 1.5f);
    EXPECT_EQ(parameters[1].nameHash, hash("ammo"));
    EXPECT_EQ(parameters[1].defaultInt, 6);
    EXPECT_TRUE(wrapper->GetParameter(2)->defaultBool);
    EXPECT_EQ(wrapper->GetParameter(3)->type, P::Trigger);
    // Valid indices run from 0 to 3; one beyond them gives an empty optional.
    EXPECT_FALSE(wrapper->GetParameter(4).has_value());
}

} // namespace

namespace {

// These overloads turn each kind of answer into text, so that one table can hold the expected
// results of members with quite different types. Changing a format here changes what the table has
// to say.
std::string Show(bool value) {
    return value ? "true" : "false";
}
// Writes the shortest form, "2" for 2.0 and "0.25" for 0.25, unlike std::to_string with its six
// decimals.
std::string Show(float value) {
    return fmt::format("{}", value);
}
std::string Show(int32_t value) {
    return std::to_string(value);
}
// The quotes make an empty name visible as ''. Pass a std::string: a plain literal would be turned
// into a bool and take the overload for that.
std::string Show(const std::string& value) {
    return "'" + value + "'";
}
std::string Show(Engine::Vector3 v) {
    return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}
// w comes first, so the identity reads (1, 0, 0, 0), the same order in which the quaternions here
// are written in braces.
std::string Show(Engine::Quaternion q) {
    return fmt::format("({}, {}, {}, {})", q.w, q.x, q.y, q.z);
}
// Tells only whether there is an object, as its address would differ from run to run.
template <class T>
std::string Show(const Engine::Ref<T>& object) {
    return object ? "some" : "none";
}
// The constraint keeps this template to enums, so that classes fall to their own overloads and a
// type without one does not compile.
template <class E>
    requires std::is_enum_v<E>
std::string Show(E value) {
    return std::to_string(static_cast<int32_t>(value));
}
// A graph has no content to compare here, so only its validity is shown.
std::string Show(const Engine::PlayableGraph& graph) {
    return graph.IsValid() ? "new graph" : "no graph";
}
// A default-made info reads "0 0 false", which is how the table sees that nothing was filled in.
std::string Show(const Engine::AnimatorStateInfo& info) {
    return fmt::format("{} {} {}", info.shortNameHash, info.length, info.loop);
}
std::string Show(const Engine::AnimatorTransitionInfo& info) {
    return fmt::format("{} {}", info.nameHash, info.duration);
}
std::string Show(const Engine::AnimatorClipInfo& clip) {
    return fmt::format("{}:{}", clip.clip, clip.weight);
}
// The name alone is enough to compare lists across animators whose parameter values may differ.
std::string Show(const AnimationParameterInfo& parameter) {
    return parameter.name;
}
// This template and the next call Show for an element type from another namespace. Such a call
// finds only the overloads declared above it, so a new overload for an element type has to go
// before them.
template <class T>
std::string Show(const std::optional<T>& value) {
    return value ? Show(*value) : "none";
}
template <class T>
std::string Show(const std::vector<T>& list) {
    std::vector<std::string> shown;
    for (const T& item : list) {
        shown.push_back(Show(item));
    }
    return fmt::format("[{}]", fmt::join(shown, ", "));
}

// One member of the interface, called through the wrapper, with the error line the baked animator writes for it
// ("" for none) and the answer of each animator: baked with a machine, the engine's, baked without a machine. "=" is
// the baked answer again; "-" stands for a member that answers nothing. The engine's animator logs only the
// "Not implemented!" of the two state-name queries.
struct Member {
    const char* name;
    // Makes the calls and gives back the answer as text. It runs once for each of the three
    // wrappers, so it must not keep anything between runs.
    std::function<std::string(AnimatorWrapper&)> call;
    const char* bakedLog;
    std::string baked;
    // Members on which the animators agree can leave this and the next field out.
    std::string engine = "=";
    std::string bare = "=";
    /// The baked animator without a machine logs what the baked one does, unless this says otherwise.
    const char* bareLog = nullptr;
};

} // namespace

// No frame is stepped between rows, so state changes only through the calls themselves, and it
// carries over. The row order is therefore part of the expectations: "attack" is the knight's
// state in the later rows because the trigger row set "fire" twice and the second switch took
// place at once.
TEST_F(AnimatorWrapperTest, EveryMemberAnswersOnTheBakedTheEngineAndAMachinelessAnimator) {
    using W = AnimatorWrapper;
    using namespace Engine;
    // Made with the engine's hash function, yet the knight finds its own "idle" by the same
    // number, as the HasState and Play(hash) rows show.
    const int32_t idle = Animator::StringToHash("idle"), run = Animator::StringToHash("run");
    // These must match the Show overloads for vectors and quaternions to the letter.
    const std::string zero = "(0, 0, 0)", identity = "(1, 0, 0, 0)";
    const MatchTargetWeightMask mask{{1, 1, 1}, 1};
    // The log texts are compared whole, so "Not implemented" and "not implemented" are two
    // different expectations and the capital matters.
    const std::vector<Member> members = {
        // Root motion and body.
        {"stabilizeFeet",
         [](W& w) {
             // Set first, then read: "false" after setting true shows that the value is not kept.
             // The other rows that pair a setter with a getter work alike, with values that differ
             // from the expected answer.
             w.setStabilizeFeet(true);
             return Show(w.stabilizeFeet());
         },
         "Not implemented", "false"},
        {"bodyRotation",
         [](W& w) {
             w.setBodyRotation({0, 1, 0, 0});
             return Show(w.bodyRotation());
         },
         "Not implemented", identity},
        {"bodyPosition",
         [](W& w) {
             w.setBodyPosition({1, 2, 3});
             return Show(w.bodyPosition());
         },
         "Not implemented", zero},
        {"rootRotation",
         [](W& w) {
             w.setRootRotation({0, 1, 0, 0});
             return Show(w.rootRotation());
         },
         "Not implemented", identity},
        {"rootPosition",
         [](W& w) {
             w.setRootPosition({1, 2, 3});
             return Show(w.rootPosition());
         },
         "Not implemented", zero},
        {"applyRootMotion",
         [](W& w) {
             w.setApplyRootMotion(true);
             return Show(w.applyRootMotion());
         },
         "Not implemented", "false"},
        {"isHuman", [](W& w) { return Show(w.isHuman()); }, "Not implemented", "false"},
        {"hasRootMotion", [](W& w) { return Show(w.hasRootMotion()); }, "Not implemented", "false"},
        {"humanScale", [](W& w) { return Show(w.humanScale()); }, "Not implemented", "1"},
        {"deltaPosition", [](W& w) { return Show(w.deltaPosition()); }, "Not implemented", zero},
        {"deltaRotation", [](W& w) { return Show(w.deltaRotation()); }, "Not implemented", identity},
        {"velocity", [](W& w) { return Show(w.velocity()); }, "Not implemented", zero},
        {"angularVelocity", [](W& w) { return Show(w.angularVelocity()); }, "Not implemented", zero},
        {"gravityWeight", [](W& w) { return Show(w.gravityWeight()); }, "Not implemented", "0"},
        {"pivotWeight", [](W& w) { return Show(w.pivotWeight()); }, "Not implemented", "1"},
        {"pivotPosition", [](W& w) { return Show(w.pivotPosition()); }, "Not implemented", zero},
        {"feetPivotActive",
         [](W& w) {
             w.setFeetPivotActive(1);
             return Show(w.feetPivotActive());
         },
         "Not implemented", "0"},
        {"leftFeetBottomHeight", [](W& w) { return Show(w.leftFeetBottomHeight()); }, "Not implemented", "0"},
        {"rightFeetBottomHeight", [](W& w) { return Show(w.rightFeetBottomHeight()); }, "Not implemented", "0"},
        {"layersAffectMassCenter",
         [](W& w) {
             w.setLayersAffectMassCenter(true);
             return Show(w.layersAffectMassCenter());
         },
         "Not implemented", "false"},
        {"hasTransformHierarchy", [](W& w) { return Show(w.hasTransformHierarchy()); }, "Not implemented", "false"},
        {"isOptimizable", [](W& w) { return Show(w.isOptimizable()); }, "Not implemented", "false"},
        {"avatar",
         [](W& w) {
             w.setAvatar(Create<Avatar>());
             return Show(w.avatar());
         },
         "Not implemented", "none"},
        {"runtimeAnimatorController",
         [](W& w) {
             w.setRuntimeAnimatorController(Create<RuntimeAnimatorController>());
             return Show(w.runtimeAnimatorController());
         },
         "Not implemented", "none"},
        {"hasBoundPlayables", [](W& w) { return Show(w.hasBoundPlayables()); }, "Not implemented", "false"},
        {"playableGraph", [](W& w) { return Show(w.playableGraph()); }, "Not implemented", "new graph"},
        {"ApplyBuiltinRootMotion",
         [](W& w) {
             w.ApplyBuiltinRootMotion();
             return "-";
         },
         "Not implemented", "-"},
        // Playback switches.
        {"updateMode",
         [](W& w) {
             // The engine keeps the mode, which shows as 2; the baked animator goes on answering
             // 0.
             w.setUpdateMode(AnimatorUpdateMode::UnscaledTime);
             return Show(w.updateMode());
         },
         "Not implemented", "0", "2"},
        {"fireEvents",
         [](W& w) {
             // Reads before and after, because "false" after the call would look the same whether
             // the setter worked or did nothing. The engine's "true false" shows the change.
             const auto before = Show(w.fireEvents());
             w.setFireEvents(false);
             return before + " " + Show(w.fireEvents());
         },
         "Not implemented", "false false", "true false"},
        {"keepAnimatorStateOnDisable",
         [](W& w) {
             w.setKeepAnimatorStateOnDisable(true);
             return Show(w.keepAnimatorStateOnDisable());
         },
         "Not implemented", "false", "true"},
        {"logWarnings", [](W& w) { return Show(w.logWarnings()); }, "", "false", "true"},
        {"setLogWarnings",
         [](W& w) {
             // Has a row of its own because the setter logs an error on the baked animator while
             // the getter logs none, and a row can name only one expectation.
             w.setLogWarnings(false);
             return "-";
         },
         "Not implemented", "-"},
        {"WriteDefaultValues",
         [](W& w) {
             w.WriteDefaultValues();
             return "-";
         },
         "not implemented", "-"},
        // State and transition queries.
        {"isInitialized", [](W& w) { return Show(w.isInitialized()); }, "Not implemented", "true"},
        {"GetCurrentAnimatorStateInfo", [](W& w) { return Show(w.GetCurrentAnimatorStateInfo(0)); }, "not implemented",
         "0 0 false", fmt::format("{} 2 true", idle)},
        {"GetNextAnimatorStateInfo", [](W& w) { return Show(w.GetNextAnimatorStateInfo(0)); }, "not implemented",
         "0 0 false"},
        {"GetAnimatorTransitionInfo", [](W& w) { return Show(w.GetAnimatorTransitionInfo(0)); }, "not implemented",
         "0 0"},
        {"GetCurrentAnimatorClipInfo", [](W& w) { return Show(w.GetCurrentAnimatorClipInfo(0)); }, "not implemented",
         "[]", "[idle:1]"},
        {"GetCurrentAnimatorClipInfo(list)",
         [](W& w) {
             // The list starts with an entry, to tell a call that leaves it alone from one that
             // fills it: the baked animator keeps "kept:0.5", the engine replaces it with
             // "idle:1".
             std::vector<AnimatorClipInfo> clips{{"kept", 0.5f}};
             w.GetCurrentAnimatorClipInfo(0, clips);
             return Show(clips);
         },
         "not implemented", "[kept:0.5]", "[idle:1]"},
        {"GetCurrentAnimatorClipInfoCount", [](W& w) { return Show(w.GetCurrentAnimatorClipInfoCount(0)); },
         "not implemented", "0", "1"},
        {"GetNextAnimatorClipInfo", [](W& w) { return Show(w.GetNextAnimatorClipInfo(0)); }, "not implemented", "[]"},
        {"GetNextAnimatorClipInfo(list)",
         [](W& w) {
             std::vector<AnimatorClipInfo> clips{{"kept", 0.5f}};
             // There is no next clip on the engine either, but it still empties the caller's list,
             // so its answer is [] and not the kept entry.
             w.GetNextAnimatorClipInfo(0, clips);
             return Show(clips);
         },
         "not implemented", "[kept:0.5]", "[]"},
        {"GetNextAnimatorClipInfoCount", [](W& w) { return Show(w.GetNextAnimatorClipInfoCount(0)); },
         "not implemented", "0"},
        {"GetBehaviour<T>", [](W& w) { return Show(w.GetBehaviour<StateMachineBehaviour>()); }, "not implemented",
         "none"},
        {"GetBehaviours<T>", [](W& w) { return Show(w.GetBehaviours<StateMachineBehaviour>()); }, "not implemented",
         "[]"},
        {"GetBehaviours(hash, layer)", [run](W& w) { return Show(w.GetBehaviours(run, 0)); }, "not implemented", "[]"},
        {"HasState", [idle](W& w) { return Show(w.HasState(0, idle)) + " " + Show(w.HasState(1, idle)); }, "",
         "true true", "true false", "false false"},
        {"IsParameterControlledByCurve",
         [](W& w) {
             return Show(w.IsParameterControlledByCurve("pace")) + " " +
                    Show(w.IsParameterControlledByCurve(AnimatorNameHash("pace")));
         },
         "not implemented", "false false"},
        // Layers.
        {"layerCount", [](W& w) { return Show(w.layerCount()); }, "", "1"},
        {"GetLayerIndex", [](W& w) { return Show(w.GetLayerIndex("Base Layer")) + " " + Show(w.GetLayerIndex("Top")); },
         "not implemented", "0 0", "0 -1"},
        {"GetLayerName", [](W& w) { return Show(w.GetLayerName(0)); }, "not implemented", "''", "'Base Layer'"},
        {"GetLayerWeight", [](W& w) { return Show(w.GetLayerWeight(0)); }, "not implemented", "0", "1"},
        {"SetLayerWeight",
         [](W& w) {
             // Stands after the row that reads the weight, since the engine is expected to answer
             // 1 there.
             w.SetLayerWeight(0, 0.5f);
             return "-";
         },
         "not implemented", "-"},
        // IK and look-at.
        {"GetIKHintPosition", [](W& w) { return Show(w.GetIKHintPosition(AvatarIKHint::LeftKnee)); }, "not implemented",
         zero},
        {"GetIKHintPositionWeight", [](W& w) { return Show(w.GetIKHintPositionWeight(AvatarIKHint::LeftKnee)); },
         "not implemented", "0"},
        {"GetIKPosition", [](W& w) { return Show(w.GetIKPosition(AvatarIKGoal::LeftHand)); }, "not implemented", zero},
        {"GetIKPositionWeight", [](W& w) { return Show(w.GetIKPositionWeight(AvatarIKGoal::LeftHand)); },
         "not implemented", "0"},
        {"GetIKRotation", [](W& w) { return Show(w.GetIKRotation(AvatarIKGoal::LeftHand)); }, "not implemented",
         identity},
        {"GetIKRotationWeight", [](W& w) { return Show(w.GetIKRotationWeight(AvatarIKGoal::LeftHand)); },
         "not implemented", "0"},
        {"SetIKHintPosition",
         [](W& w) {
             w.SetIKHintPosition(AvatarIKHint::LeftKnee, {1, 1, 1});
             return "-";
         },
         "not implemented", "-"},
        {"SetIKHintPositionWeight",
         [](W& w) {
             w.SetIKHintPositionWeight(AvatarIKHint::LeftKnee, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetIKPosition",
         [](W& w) {
             w.SetIKPosition(AvatarIKGoal::LeftHand, {1, 1, 1});
             return "-";
         },
         "not implemented", "-"},
        {"SetIKPositionWeight",
         [](W& w) {
             w.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetIKRotation",
         [](W& w) {
             w.SetIKRotation(AvatarIKGoal::LeftHand, {0, 1, 0, 0});
             return "-";
         },
         "not implemented", "-"},
        {"SetIKRotationWeight",
         [](W& w) {
             w.SetIKRotationWeight(AvatarIKGoal::LeftHand, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetLookAtPosition",
         [](W& w) {
             w.SetLookAtPosition({1, 1, 1});
             return "-";
         },
         "not implemented", "-"},
        {"SetLookAtWeight(1)",
         [](W& w) {
             // Five rows pass one to five arguments, so that every form of the call is reached.
             w.SetLookAtWeight(1);
             return "-";
         },
         "not implemented", "-"},
        {"SetLookAtWeight(2)",
         [](W& w) {
             w.SetLookAtWeight(1, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetLookAtWeight(3)",
         [](W& w) {
             w.SetLookAtWeight(1, 1, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetLookAtWeight(4)",
         [](W& w) {
             w.SetLookAtWeight(1, 1, 1, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetLookAtWeight(5)",
         [](W& w) {
             w.SetLookAtWeight(1, 1, 1, 1, 1);
             return "-";
         },
         "not implemented", "-"},
        {"SetBoneLocalRotation",
         [](W& w) {
             w.SetBoneLocalRotation(HumanBodyBones::Head, {0, 1, 0, 0});
             return "-";
         },
         "not implemented", "-"},
        {"GetBoneTransform", [](W& w) { return Show(w.GetBoneTransform(HumanBodyBones::Head)); }, "not implemented",
         "none"},
        // Target matching.
        {"MatchTarget(start)",
         [mask](W& w) {
             w.MatchTarget({1, 0, 0}, {1, 0, 0, 0}, AvatarTarget::Root, mask, 0);
             return "-";
         },
         "not implemented", "-"},
        {"MatchTarget(start, end)",
         [mask](W& w) {
             w.MatchTarget({1, 0, 0}, {1, 0, 0, 0}, AvatarTarget::Root, mask, 0, 1);
             return "-";
         },
         "not implemented", "-"},
        {"InterruptMatchTarget()",
         [](W& w) {
             w.InterruptMatchTarget();
             return "-";
         },
         "not implemented", "-"},
        {"InterruptMatchTarget(complete)",
         [](W& w) {
             w.InterruptMatchTarget(false);
             return "-";
         },
         "not implemented", "-"},
        {"SetTarget",
         [](W& w) {
             w.SetTarget(AvatarTarget::LeftHand, 0.5f);
             return "-";
         },
         "not implemented", "-"},
        {"isMatchingTarget", [](W& w) { return Show(w.isMatchingTarget()); }, "Not implemented", "false"},
        {"targetPosition", [](W& w) { return Show(w.targetPosition()); }, "Not implemented", zero},
        {"targetRotation", [](W& w) { return Show(w.targetRotation()); }, "Not implemented", identity},
        // Recording and playback.
        {"StartRecording",
         [](W& w) {
             w.StartRecording(30);
             return "-";
         },
         "not implemented", "-"},
        {"StopRecording",
         [](W& w) {
             w.StopRecording();
             return "-";
         },
         "not implemented", "-"},
        {"StartPlayback",
         [](W& w) {
             w.StartPlayback();
             return "-";
         },
         "not implemented", "-"},
        {"StopPlayback",
         [](W& w) {
             w.StopPlayback();
             return "-";
         },
         "not implemented", "-"},
        {"recorderMode", [](W& w) { return Show(w.recorderMode()); }, "Not implemented", "0"},
        {"recorderStartTime",
         [](W& w) {
             w.setRecorderStartTime(1);
             return Show(w.recorderStartTime());
         },
         "Not implemented", "0"},
        {"recorderStopTime",
         [](W& w) {
             w.setRecorderStopTime(1);
             return Show(w.recorderStopTime());
         },
         "Not implemented", "0"},
        {"playbackTime",
         [](W& w) {
             w.setPlaybackTime(1);
             return Show(w.playbackTime());
         },
         "Not implemented", "0"},
        // Culling.
        {"cullingMode",
         [](W& w) {
             w.setCullingMode(AnimatorCullingMode::CullCompletely);
             return Show(w.cullingMode());
         },
         "Not implemented", "0"},
        // Parameters.
        {"parameters", [](W& w) { return Show(w.parameters()); }, "", "[pace, fire, armed, count]", "=", "[]"},
        {"parameterCount", [](W& w) { return Show(w.parameterCount()); }, "", "4", "=", "0"},
        {"GetParameter", [](W& w) { return Show(w.GetParameter(2)) + " " + Show(w.GetParameter(4)); }, "", "armed none",
         "=", "none none"},
        {"SetBool/GetBool",
         [](W& w) {
             // The name sets true and the hash sets false, so each setter has to act for its
             // reading to come out right. "armed" is left false for the rows below.
             w.SetBool("armed", true);
             const auto byName = Show(w.GetBool("armed"));
             w.SetBool(AnimatorNameHash("armed"), false);
             return byName + " " + Show(w.GetBool(AnimatorNameHash("armed")));
         },
         "", "true false", "=", "false false"},
        {"SetFloat/GetFloat",
         [](W& w) {
             w.SetFloat("pace", 2);
             const auto byName = Show(w.GetFloat("pace"));
             w.SetFloat(AnimatorNameHash("pace"), 3);
             return byName + " " + Show(w.GetFloat(AnimatorNameHash("pace")));
         },
         "", "2 3", "=", "0 0"},
        {"SetFloat(damped)",
         [](W& w) {
             // The damping and time arguments have no effect on either animator: the value is 4 at
             // once, not part of the way there.
             w.SetFloat("pace", 4, 0.3f, 0.1f);
             const auto byName = Show(w.GetFloat("pace"));
             w.SetFloat(AnimatorNameHash("pace"), 1, 0.3f, 0.1f);
             return byName + " " + Show(w.GetFloat("pace"));
         },
         "", "4 1", "=", "0 0"},
        {"SetInteger/GetInteger",
         [](W& w) {
             // Both readings come after both setters, so name and hash must reach the same
             // parameter, which then holds 6.
             w.SetInteger("count", 5);
             w.SetInteger(AnimatorNameHash("count"), 6);
             return Show(w.GetInteger("count")) + " " + Show(w.GetInteger(AnimatorNameHash("count")));
         },
         "", "6 6", "=", "0 0"},
        {"SetTrigger/ResetTrigger",
         [](W& w) {
             w.SetTrigger("fire");
             w.ResetTrigger(AnimatorNameHash("fire"));
             w.SetTrigger(AnimatorNameHash("fire"));
             // The knight has already used the trigger up and does not read it as a bool in any
             // case, hence false; the engine has no transition to use it up and answers true until
             // the reset.
             const auto set = Show(w.GetBool("fire"));
             w.ResetTrigger("fire");
             return set + " " + Show(w.GetBool("fire"));
         },
         "", "false false", "true false"},
        // Playback, cross-fade and the own queries.
        {"GetCurrentStateName", [](W& w) { return Show(w.GetCurrentStateName()); }, "", "'attack'", "''", "''"},
        {"GetAnimationNames", [](W& w) { return Show(w.GetAnimationNames()); }, "", "['walk', 'strike']",
         "['idle', 'run']", "[]"},
        {"speed",
         [](W& w) {
             // The speed of 2 stays set and enters the UpdateAnimator row further down.
             w.setSpeed(2);
             return Show(w.speed());
         },
         "", "2", "=", "0"},
        {"Play(name)",
         [](W& w) {
             // The knight is already in "attack" with no switch waiting, so nothing becomes the
             // next state. On the engine the name is empty because that query is not answered
             // there.
             w.Play("attack", 0.5f);
             return Show(w.GetNextStateName());
         },
         "", "''", "''", "''"},
        {"Play(hash)",
         [idle](W& w) {
             w.Play(idle, 0.25f);
             // For the knight "idle" is only waiting for the next frame, yet it already counts as
             // playing.
             return Show(w.GetNextStateName()) + " " + Show(w.IsPlayingAnimation("idle"));
         },
         "", "'idle' true", "'' true", "'' false"},
        {"PlayInFixedTime",
         [](W& w) {
             // On the engine 1 s of the 4 s "run" is 0.25. The knight has no such state and logs
             // so; without a machine there are no states to search, so the last field, an empty
             // text, expects no error there.
             w.PlayInFixedTime("run", 1.0f);
             return Show(w.IsPlayingAnimation("run")) + " " + Show(w.GetCurrentNormalizedTime());
         },
         "animation state run not found!", "false 0", "true 0.25", "false 0", ""},
        {"UpdateAnimator",
         [](W& w) {
             // The engine's run goes from 0.25 to 0.5: 0.5 s at speed 2 are 1 s, a quarter of the
             // 4 s clip. The knight does not move.
             w.UpdateAnimator(0.5f);
             return Show(w.GetCurrentNormalizedTime());
         },
         "", "0", "0.5", "0"},
        {"CrossFade(name)",
         [](W& w) {
             // With "idle" still waiting from an earlier row, this second request switches the
             // knight at once, so no next state remains.
             w.CrossFade("attack", 0.25f);
             return Show(w.GetNextStateName());
         },
         "", "''", "''", "''"},
        {"CrossFade(hash)",
         [idle](W& w) {
             w.CrossFade(idle, 0.5f);
             // The knight reports 0.25, the start given to "attack" in the row before, while
             // "idle" waits. The engine is in "idle" already and reports 0.5.
             return Show(w.IsPlayingAnimation("idle")) + " " + Show(w.GetCurrentNormalizedTime());
         },
         "", "true 0.25", "true 0.5", "false 0"},
        {"GetNextStateName", [](W& w) { return Show(w.GetNextStateName()); }, "", "'idle'", "''", "''"},
        {"RegisterAnimationEventCallback",
         [](W& w) {
             w.RegisterAnimationEventCallback({}, {}, {});
             w.UnregisterAnimationEventCallback();
             return "-";
         },
         "", "-"},
        {"Rebind",
         [](W& w) {
             w.Rebind();
             // The baked animator only logs, and its answer equals that of the cross-fade row. The
             // engine goes back to the start of its default state.
             return Show(w.IsPlayingAnimation("idle")) + " " + Show(w.GetCurrentNormalizedTime());
         },
         "not implemented", "true 0.25", "true 0", "false 0"},
    };

    auto engineObject = SceneObject::CreateInert("Guard");
    auto engine = engineObject->AddComponent<Animator>();
    engine->States = {{"idle", 2.0f, true, {}, {}}, {"run", 4.0f, true, {}, {}}};
    // The rows about the current state and clip expect "idle" without anything having been played.
    engine->DefaultState = "idle";
    using P2 = AnimatorParameter;
    // The same four names in the same order as the knight's, so that the "=" of the parameter rows
    // holds for both.
    engine->Parameters = {{"pace", P2::Float, 1, 0, false},
                          {"fire", P2::Trigger, 0, 0, false},
                          {"armed", P2::Bool, 0, 0, false},
                          {"count", P2::Int, 0, 0, false}};
    auto guard = engineObject->AddComponent<AnimatorWrapper>();
    engineObject->Wake();
    auto data = MakeKnight();
    // Added at the end, so "count" is entry 3 and the indices of the others stay as they were.
    data->parameterInfo.push_back({"count", AnimatorNameHash("count"), 3, 0, 0, false});
    // No asset means no machine, which makes this the third animator of the table. The fixture's
    // members point at the knight made after it, and this test does not use them.
    auto bare = MakeCharacter({});
    auto knight = MakeCharacter(data);
    // Drops the error that the character without an asset logged on waking.
    ClearLog();

    for (const Member& member : members) {
        SCOPED_TRACE(member.name);
        // Puts the real expectation in place of "=", so the loop below compares plain text only.
        const std::vector<std::pair<W*, std::string>> animators = {
            {knight.Get(), member.baked},
            {guard.Get(), member.engine == "=" ? member.baked : member.engine},
            {bare.Get(), member.bare == "=" ? member.baked : member.bare}};
        for (const auto& [wrapper, expected] : animators) {
            const bool engineSide = wrapper == guard.Get();
            SCOPED_TRACE(engineSide ? "engine" : wrapper == knight.Get() ? "baked" : "machineless");
            // Cleared for each wrapper, so the errors checked below come from this one call.
            ClearLog();
            EXPECT_EQ(member.call(*wrapper), expected);
            if (engineSide) {
                // Each also holds for an empty list, so the engine may log nothing at all, but
                // nothing other than this line.
                EXPECT_THAT(Errors(), ::testing::Each("Not implemented!"));
                continue;
            }
            // A null bareLog means the same text as the baked animator's, whereas an empty one
            // means that no error is expected. The two must not be mixed up.
            const std::string log =
                wrapper == bare.Get() && member.bareLog != nullptr ? member.bareLog : member.bakedLog;
            if (log.empty()) {
                EXPECT_THAT(Errors(), IsEmpty());
            } else {
                // A row with several calls logs the line several times, so the count is left open.
                // As this check would pass on an empty log too, the next one asks for at least one
                // line.
                EXPECT_THAT(Errors(), ::testing::Each(log));
                EXPECT_THAT(Errors(), ::testing::Not(IsEmpty()));
            }
        }
    }
}
