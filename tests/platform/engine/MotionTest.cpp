/*
 * Drives colliders, animators and audio sources through frames of a fixed length and checks where
 * they end up. Callbacks are observed through a listener component on the same scene object, which
 * appends to one string, so that a single comparison proves both which calls came and their order.
 */
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "support/engine/EngineTest.h"

using namespace Engine;

namespace {

using Motion = Testing::EngineTest;

struct Listener : Component {
    void OnTriggerEnter(Component&) override { Heard += "enter "; }
    void OnTriggerStay(Component&) override { Heard += "stay "; }
    void OnTriggerExit(Component&) override { Heard += "exit "; }
    // Ignores the message's name and keeps only the argument, so an animation event shows up as
    // its bare text.
    bool OnMessage(std::string_view, const Base::Value& argument) override {
        Heard += argument.AsText();
        return true;
    }

    std::string Heard;
};

TEST_F(Motion, TriggersReportContactsToBothObjects) {
    const auto box = Spawn<BoxCollider>();
    const auto capsule = Spawn<CapsuleCollider>();
    const auto first = box->GetSceneObject()->AddComponent<Listener>();
    const auto second = capsule->GetSceneObject()->AddComponent<Listener>();
    // The fixed step equals the frame length used below, which gives one physics step per frame.
    Time::SetFixedDeltaTime(0.25f);
    Step(1, 0.25);
    // The pair already touched during the step before, but contacts count only from here: two
    // steps give "enter stay". Moving the capsule to 1.1 gives one "exit", and the last step adds
    // nothing.
    box->IsTrigger = true;
    Step(2, 0.25);
    capsule->GetTransform()->SetPosition({1.1f, 0, 0});
    Step(2, 0.25);
    EXPECT_EQ(first->Heard, "enter stay exit ");
    EXPECT_EQ(second->Heard, first->Heard);
}

TEST_F(Motion, CollidersFollowRotationAndScale) {
    const auto box = Spawn<BoxCollider>(), other = Spawn<BoxCollider>();
    other->GetTransform()->SetPosition({1.1f, 0, 0});
    EXPECT_FALSE(box->Overlaps(*other));
    // Turned by 45 degrees, the unit box reaches 0.707 instead of 0.5 along x, and 0.5 + 0.707
    // exceeds the distance of 1.1.
    other->GetTransform()->SetLocalEulerAngles({0, 45, 0});
    EXPECT_TRUE(box->Overlaps(*other));
    box->GetTransform()->SetLocalScale({4, 2, 2});
    EXPECT_EQ(box->ClosestPoint({9, 0.5f, -9}), Vector3(2, 0.5f, -1));

    const auto capsule = Spawn<CapsuleCollider>();
    capsule->Height = 8;
    capsule->GetTransform()->SetPosition({5.5f, 0, 0});
    EXPECT_FALSE(capsule->Overlaps(*box));
    // Lying on its side, the capsule of height 8 spans x from 1.5 to 9.5 and so meets the box,
    // which now ends at 2.
    capsule->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    EXPECT_TRUE(box->Overlaps(*capsule));
    EXPECT_NEAR(capsule->ClosestPoint({20, 0, 0}).x, 9.5f, 1e-4f);
    EXPECT_EQ(capsule->ClosestPoint({6, 0.25f, 0}), Vector3(6, 0.25f, 0));
}

TEST_F(Motion, AnAnimatorPosesAndSendsEachEventOncePerLap) {
    const auto animator = Spawn<Animator>();
    const auto listener = animator->GetSceneObject()->AddComponent<Listener>();
    animator->States = {{"Walk", 1, true, {{.X = Curve::Linear(0, 0, 1, 8)}}, {{0, "Cue", "a"}, {0.5f, "Cue", "b"}}}};
    animator->Play("Walk");
    // Five quarters of a second make one lap and a quarter: "a" at 0, "b" at 0.5, "a" again at the
    // wrap. The curve then stands at 0.25 * 8 = 2.
    Step(5, 0.25);
    EXPECT_EQ(listener->Heard, "aba");
    EXPECT_NEAR(animator->GetTransform()->LocalPosition().x, 2, 1e-4f);

    // An unknown state only warns; "Walk" plays on, and without its loop it stops on the last
    // pose, x = 8.
    animator->Play("Fly");
    EXPECT_TRUE(Logged(LogType::Warning, "no state 'Fly'"));
    animator->States[0].Loop = false;
    Step(8, 0.25);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_EQ(animator->GetTransform()->LocalPosition().x, 8);
}

// An infinite speed wrapped a looping clip's time to NaN for good; no speed that is no number moves it.
TEST_F(Motion, AnAnimatorHoldsItsTimeWhileItsSpeedIsNoNumber) {
    const auto animator = Spawn<Animator>();
    animator->States = {{"Walk", 1, true, {{.X = Curve::Linear(0, 0, 1, 8)}}, {}}};
    animator->Play("Walk");
    Step(1, 0.25);
    for (const float speed : {INFINITY, -INFINITY, NAN}) {
        animator->Speed = speed;
        Step(2, 0.25);
        EXPECT_EQ(animator->NormalizedTime(), 0.25f) << speed;
    }
    animator->Speed = 1;
    Step(1, 0.25);
    EXPECT_EQ(animator->NormalizedTime(), 0.5f);
    EXPECT_NEAR(animator->GetTransform()->LocalPosition().x, 4, 1e-4f);
}

TEST_F(Motion, OnlyAPausedAudioSourceResumes) {
    const auto source = Spawn<AudioSource>();
    source->Resume();
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    Step(1, 0.5);
    source->Pause();
    Step(1, 0.5);
    source->Resume();
    Step(1, 0.5);
    // Only the frames after Play and after Resume count, 0.5 each; the paused one adds nothing.
    EXPECT_FLOAT_EQ(source->Position(), 1);
}

} // namespace
