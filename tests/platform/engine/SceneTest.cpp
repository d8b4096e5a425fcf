/*
 * Checks the scene graph's contract: the order of life-cycle hooks, destruction from inside hooks,
 * references to dead objects, reparenting, inert hierarchies, scene changes and shutdown, then
 * some math and curve helpers. Most scene tests attach probes whose hooks append "object.hook" to
 * one shared list, step the frame loop, and compare what was recorded since the list was last
 * taken. Because that list outlives a test, the fixture clears it, and tests take it once after
 * their setup to drop the setup's own calls.
 */
#include "platform/engine/Scene.h"
#include "base/reflect/Class.h"
#include "platform/engine/Application.h"
#include "platform/engine/Curve.h"
#include "support/engine/EngineTest.h"

namespace {

using namespace Engine;
using testing::ElementsAre;
using testing::IsEmpty;
using Calls = std::vector<std::string>;

Calls s_Calls;

// Empties the list as it reads it, so an assertion sees only the calls since the previous take.
Calls TakeCalls() {
    return std::exchange(s_Calls, {});
}

// Is no component itself: looking it up has to cross from a component to an unrelated base of the
// same object.
struct Greeter {
    virtual ~Greeter() = default;
};

/// Records its hooks, and runs `Action` in the one that `ActIn` names.
struct Probe : Component, Greeter {
    std::string ActIn;
    std::function<void()> Action;

    // The action runs before the hook is recorded, so whatever it sets off is listed first, and an
    // action that throws leaves its hook out of the list. The action may also destroy this very
    // probe: Name() is still read afterwards, which relies on a destroyed object's memory staying
    // until the frame is over.
    void Note(const std::string& hook) {
        if (hook == ActIn) {
            Action();
        }
        s_Calls.push_back(Name() + "." + hook);
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnApplicationQuit() override { Note("quit"); }
    void OnParentChanged() override { Note("parent"); }
    void OnChildrenChanged() override { Note("children"); }
    // Passes the word on as if it were a hook's name, so that `ActIn` can also pick out an event
    // or a message.
    void Hear(std::string word) { Note(word); }
};

struct NeedsProbe : Component {
    void AddRequiredComponents(SceneObject& owner) override { owner.GetOrAddComponent<Probe>(); }
};

struct SpecialTransform : Transform {};

// On an active object the create and enable hooks have already run when this returns; start waits
// for the next frame.
Ref<Probe> AddProbe(std::string name, Transform* parent = nullptr) {
    return SceneObject::Create(std::move(name), parent)->AddComponent<Probe>();
}

// Compares by distance, with a tolerance of a thousandth, and prints the actual vector on failure.
MATCHER_P3(IsNear, x, y, z, "") {
    *result_listener << arg.x << ", " << arg.y << ", " << arg.z;
    return glm::distance(arg, Vector3(x, y, z)) < 1e-3f;
}

class SceneTest : public Testing::EngineTest {
protected:
    // The probes that an earlier test left are destroyed as this one begins, and note so: none of that is this test's.
    SceneTest() { s_Calls.clear(); }
};

TEST_F(SceneTest, RunsTheLifeCycleInOrder) {
    const Ref<Probe> probe = AddProbe("a");
    EXPECT_THAT(TakeCalls(), ElementsAre("a.create", "a.enable"));
    Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("a.start", "a.update", "a.late"));

    probe->SetEnabled(false);
    Step();
    probe->SetEnabled(true);
    // Destroy only marks the object: the reference stays valid, and the probe still gets its
    // update and late update in the coming frame before it is disabled and destroyed. Start is not
    // repeated after the re-enabling above.
    Destroy(probe->GetSceneObject());
    EXPECT_TRUE(probe);
    Step(2);
    EXPECT_THAT(TakeCalls(), ElementsAre("a.disable", "a.enable", "a.update", "a.late", "a.disable", "a.destroy"));
    EXPECT_THROW(probe->SetEnabled(true), Base::NullReferenceException);
}

TEST_F(SceneTest, AHookMayDestroyItsOwnObjectOrItsParent) {
    for (const char* hook : {"create", "enable", "start", "update", "late", "disable", "destroy"}) {
        for (const bool wholeTree : {false, true}) {
            SCOPED_TRACE(hook);
            const auto root = SceneObject::Create("root");
            // An inactive root holds back the probe's hooks until its action is set; otherwise
            // create and enable would run inside AddProbe, too early to act in.
            root->SetActive(false);
            const Ref<Probe> probe = AddProbe("a", root->GetTransform());
            probe->ActIn = hook;
            probe->Action = [&] { DestroyImmediate(wholeTree ? root : probe->GetSceneObject()); };
            root->SetActive(true);
            Step();
            // Brings on the disable and destroy hooks for the rounds that act in them. In the
            // earlier rounds the probe is already gone, and this must do nothing.
            Destroy(probe);
            Step(2);

            EXPECT_FALSE(probe);
            EXPECT_EQ(root ? root->GetTransform()->ChildCount() : -1, wholeTree ? -1 : 0);
            const Calls calls = TakeCalls();
            EXPECT_EQ(std::ranges::count(calls, "a.destroy"), 1);
            // However early the object died, an enable must be matched by a disable.
            EXPECT_EQ(std::ranges::count(calls, "a.enable"), std::ranges::count(calls, "a.disable"));
        }
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(SceneTest, AnEventHandlerMayDestroyItsOwnObject) {
    const Ref<Probe> probe = AddProbe("a");
    probe->ActIn = "bye";
    probe->Action = [&] { DestroyImmediate(probe->GetSceneObject()); };
    Base::Event<std::string> said;
    // A subscription bound to an object ends with that object, whereas the plain lambda added last
    // goes on hearing. The first call destroys the probe, so "a.bye" appears once, after the hooks
    // that its action set off.
    said.Add({probe.Get(), &Probe::Hear});
    // The second subscription of the same object lapses with it in the middle of the raise.
    said.Add({probe.Get(), &Probe::Hear});
    said.Add([](const std::string& word) { s_Calls.push_back("free." + word); });
    TakeCalls();

    said.Raise("bye");
    EXPECT_FALSE(probe);
    Step();
    said.Raise("again");
    EXPECT_THAT(TakeCalls(), ElementsAre("a.disable", "a.destroy", "a.bye", "free.bye", "free.again"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(SceneTest, OnDestroyStillSeesChildrenAndMayRescueThem) {
    const Ref<Probe> parent = AddProbe("parent");
    const Ref<Probe> kept = AddProbe("kept", parent->GetTransform());
    const Ref<Probe> lost = AddProbe("lost", parent->GetTransform());
    parent->ActIn = "destroy";
    // The parent's destroy hook runs before its children are destroyed, so a child moved to the
    // top level here survives, while its sibling goes down with the parent.
    parent->Action = [&] { parent->GetTransform()->Find("kept")->SetParent(nullptr); };
    DestroyImmediate(parent->GetSceneObject());
    Step();
    EXPECT_TRUE(kept->IsActiveAndEnabled());
    EXPECT_FALSE(lost);
}

TEST_F(SceneTest, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    const Ref<Probe> faulty = AddProbe("a");
    faulty->ActIn = "update";
    faulty->Action = [] { throw Base::FormatException("bad"); };
    AddProbe("b");
    Step();
    // "a.update" is missing because the throw came before it was recorded; the same probe's late
    // update and the other probe's update still run.
    EXPECT_THAT(TakeCalls(), testing::IsSupersetOf({"b.update", "a.late"}));
    EXPECT_THAT(Errors(), ElementsAre("FormatException: bad"));
}

/// Records when its memory goes, and destroys `Next` as it does.
struct Reclaimed : Object {
    std::string Tag;
    Ref<Object> Next;
    ~Reclaimed() override {
        s_Calls.push_back(Tag);
        DestroyImmediate(Next);
    }
};

TEST_F(SceneTest, ADestroyedObjectsMemoryGoesAfterTheFrameAndWhatItsDestructorDestroysAfterTheNext) {
    for (int round = 0; round < 3; ++round) {
        const auto first = Create<Reclaimed>(), second = Create<Reclaimed>(), third = Create<Reclaimed>();
        first->Tag = "first", second->Tag = "second", third->Tag = "third";
        // The destructor of `first` destroys `third` while memory is being reclaimed. The
        // reference to `third` is dead at once, but its own memory must wait for the next step,
        // not join the sweep under way. The last step of a round proves that nothing is left over
        // for the next.
        first->Next = third;
        Destroy(first);
        Destroy(second);
        EXPECT_THAT(TakeCalls(), IsEmpty());
        Step();
        EXPECT_THAT(TakeCalls(), testing::UnorderedElementsAre("first", "second"));
        EXPECT_FALSE(third);
        Step();
        EXPECT_THAT(TakeCalls(), ElementsAre("third"));
        Step();
        EXPECT_THAT(TakeCalls(), IsEmpty());
    }
}

TEST_F(SceneTest, ARefKeepsItsIdentityAndNeverSeesTheSlotsNextTenant) {
    const Ref<Object> first = Create<Object>();
    const std::unordered_set<Ref<Object>> keys{first};
    // Destruction is due after one second of game time: alive at 0.9, gone at 1.0.
    Destroy(first, 1);
    StepFor(0.9);
    EXPECT_TRUE(first);
    StepFor(0.1);
    const Ref<Object> second = Create<Object>();

    // A dead reference equals null yet is still found in the set, so its hash and its equality
    // with itself must not change on death. An object created afterwards must not match it.
    EXPECT_TRUE(first == nullptr);
    EXPECT_TRUE(keys.contains(first));
    EXPECT_FALSE(keys.contains(second));
    EXPECT_TRUE(Reflect::Save(first).IsNull());
    EXPECT_EQ(Reflect::Load<Ref<Object>>(Reflect::Save(second)), second);
    EXPECT_THROW((void)Reflect::Load<Ref<Probe>>(Reflect::Save(second)), Base::Exception);
    EXPECT_THROW((void)second.Cast<Probe>(), Base::InvalidCastException);
}

TEST_F(SceneTest, AnInertHierarchySleepsUntilWoken) {
    const auto root = SceneObject::CreateInert("root");
    const auto child = SceneObject::CreateInert("child");
    child->GetTransform()->SetParent(root->GetTransform(), false);
    // Adding this pulls in a probe on the root through the required components, which is where
    // "root.create" comes from below.
    root->AddComponent<NeedsProbe>();
    child->AddComponent<Probe>()->SetEnabled(false);
    Step();
    EXPECT_THAT(TakeCalls(), IsEmpty());
    EXPECT_FALSE(SceneObject::Find("child"));
    // A sleeping hierarchy may not be put under a live parent.
    EXPECT_THROW(root->GetTransform()->SetParent(SceneObject::Create()->GetTransform()),
                 Base::InvalidOperationException);

    root->Wake();
    // Waking goes from parent to child. The child's probe was disabled while asleep, so it is
    // created but not enabled.
    EXPECT_THAT(TakeCalls(), ElementsAre("root.create", "root.enable", "child.create"));
    EXPECT_EQ(SceneObject::Find("/root/child"), child);
    // The leading slash anchors the path at the top level, where the child no longer is.
    EXPECT_FALSE(SceneObject::Find("/child"));
}

TEST_F(SceneTest, FindsComponentsByInterfaceAndTypeAndSendsMessages) {
    // SendMessage finds "Hear" by its registered name; a name that nobody handles returns false.
    Reflect::Class<Probe>("Test.Probe").Base<Component>().Method("Hear", &Probe::Hear);
    const Ref<Transform> root = SceneObject::Create()->GetTransform();
    const Ref<Probe> hidden = AddProbe("hidden", root);
    const Ref<Probe> shown = AddProbe("shown", root);
    hidden->GetSceneObject()->SetActive(false);

    // `hidden` comes first but is inactive, so the plain search skips it; the `true` in the next
    // search lets inactive objects in.
    EXPECT_EQ(root->GetComponentInChildren<Greeter>(), shown);
    EXPECT_EQ(root->GetComponentInChildren(Reflect::TypeOf<Probe>(), true), hidden);
    EXPECT_THAT(shown->GetComponentsInParent<Transform>(), ElementsAre(shown->GetTransform(), root));
    TakeCalls();
    EXPECT_TRUE(shown->GetSceneObject()->SendMessage("Hear", "hello"));
    EXPECT_FALSE(shown->GetSceneObject()->SendMessage("Unknown"));
    EXPECT_THAT(TakeCalls(), ElementsAre("shown.hello"));
}

TEST_F(SceneTest, ReparentingKeepsTheWorldPlacementAndTellsBothSides) {
    const Ref<Transform> parent = AddProbe("parent")->GetTransform();
    parent->SetPosition({10, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    const Ref<Transform> child = AddProbe("child")->GetTransform();
    child->SetPosition({14, 2, 0});
    TakeCalls();

    child->SetParent(parent);
    EXPECT_THAT(TakeCalls(), ElementsAre("child.parent", "parent.children"));
    // The child lies (4, 2, 0) from the parent. Undoing the 90 degree yaw gives (0, 2, 4), and
    // halving for the parent's scale gives (0, 1, 2). Its yaw becomes 0 - 90, reported as 270.
    EXPECT_THAT(child->LocalPosition(), IsNear(0, 1, 2));
    EXPECT_THAT(child->LocalEulerAngles(), IsNear(0, 270, 0));
    EXPECT_THAT(child->LossyScale(), IsNear(1, 1, 1));
    EXPECT_THAT(Math::MultiplyPoint(child->WorldToLocalMatrix(), {15, 2, 0}), IsNear(1, 0, 0));
    // Would make the parent its own descendant.
    EXPECT_THROW(parent->SetParent(child), Base::InvalidOperationException);

    child->SetHasChanged(false);
    EXPECT_FALSE(child->HasChanged());
    // A zero scale cannot be inverted, yet the inverse must not yield NaN. A change to the parent
    // also marks the child as changed.
    parent->SetLocalScale({0, 1, 1});
    EXPECT_TRUE(child->HasChanged());
    EXPECT_FALSE(std::isnan(child->InverseTransformPoint({1, 1, 1}).x));
}

TEST_F(SceneTest, ADerivedTransformTakesThePlaceOfThePlainOne) {
    const Ref<Transform> root = SceneObject::Create("root")->GetTransform();
    SceneObject::Create("other", root);
    const auto object = SceneObject::Create("middle", root);
    const Ref<Transform> plain = object->GetTransform();
    SceneObject::Create("leaf", plain);
    plain->SetLocalPosition({1, 2, 3});
    // Puts "middle" ahead of "other", so that index 0 below shows that the replacement took over
    // the sibling position rather than being appended.
    plain->SetAsFirstSibling();

    const auto special = object->AddComponent<SpecialTransform>();
    Step();
    EXPECT_FALSE(plain);
    EXPECT_EQ(root->GetChild(0), special);
    EXPECT_THAT(root->Find("middle/leaf")->Position(), IsNear(1, 2, 3));
    // An object cannot lose its transform: the call is refused with one logged error.
    DestroyImmediate(special);
    EXPECT_TRUE(special);
    EXPECT_THAT(Errors(), testing::SizeIs(1));
}

TEST_F(SceneTest, KeptObjectsOutliveTheirSceneUntilShutdown) {
    const Ref<Probe> kept = AddProbe("kept");
    const Ref<Probe> lost = AddProbe("lost");
    kept->GetSceneObject()->KeepAcrossScenes();
    const Ref<Scene> next = Scene::Create("next");
    next->UnloadOthers();
    // Unloading takes effect at once, without a step.
    EXPECT_FALSE(lost);
    EXPECT_THAT(Scene::All(), ElementsAre(next));
    EXPECT_EQ(SceneObject::Create()->GetScene(), next);

    TakeCalls();
    Application::Shutdown();
    EXPECT_THAT(TakeCalls(), ElementsAre("kept.quit", "kept.disable", "kept.destroy"));
}

TEST(Math, EulerAnglesSurviveARoundTrip) {
    EXPECT_THAT(Math::FromEuler({90, 0, 0}) * Math::Forward, IsNear(0, -1, 0));
    EXPECT_THAT(Math::ToEuler(Math::LookRotation({1, 0, 0})), IsNear(0, 90, 0));
    // Angles are kept within 0 to 360 to match what ToEuler returns. At a pitch of 90, yaw and
    // roll turn about the same axis, so only a triple with zero roll, such as (90, 30, 0), can be
    // expected back.
    for (const Vector3& angles : {Vector3(0), Vector3(10, 200, 350), Vector3(300, 45, 90), Vector3(90, 30, 0)}) {
        EXPECT_THAT(Math::ToEuler(Math::FromEuler(angles)), IsNear(angles.x, angles.y, angles.z));
    }
}

TEST(Math, SmoothDampRespectsItsSpeedLimitAndNeverOvershoots) {
    float position = 0;
    float velocity = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const float next = Math::SmoothDamp(position, 10, velocity, 0.2f, 5, 0.02f);
        // At 5 units a second, a frame of 0.02 seconds may move at most 0.1, never backwards and
        // never past 10. `velocity` is carried from call to call.
        ASSERT_THAT(next, testing::AllOf(testing::Ge(position), testing::Le(std::min(10.0f, position + 5 * 0.02f))));
        position = next;
    }
    EXPECT_NEAR(position, 10, 1e-3);
}

TEST(Math, CurvesInterpolateAndKeepTheirStoredForm) {
    EXPECT_FLOAT_EQ(Curve::Linear(1, 0, 3, 4).Evaluate(1.5f), 1);
    const Curve ease = Reflect::Load<Curve>(Reflect::Save(Curve::EaseInOut(0, 0, 1, 1)));
    // The smooth curve 3t² - 2t³ at 0.25 is 0.1875 - 0.03125 = 0.15625. Outside its keys the curve
    // holds its end values.
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
    EXPECT_EQ(ease.Evaluate(-1), 0);
    EXPECT_EQ(ease.Evaluate(2), 1);
    // The scalar part is stored last, and a list of the wrong length is rejected rather than
    // padded.
    EXPECT_EQ(Reflect::Load<Quaternion>(Base::ValueList{0, 0, 0, 1}), Quaternion());
    EXPECT_THROW((void)Reflect::Load<Vector3>(Base::ValueList{1, 2}), Base::Exception);
}

} // namespace
