/*
 * Runs the scene helpers on small object trees built below a fresh root: searches, child handling,
 * event relays, camera corners, text splitting, event passing and tracks. The fixture registers
 * the core types before a test adds components by type. Results are read from the objects
 * themselves, from traces that callbacks append to, and from the captured log. Where destruction
 * or an update callback is involved, the test steps the frame loop before it looks.
 */
#include "core/RegisterTypes.h"
#include "core/common/SCommon.h"
#include "core/common/Scene.h"
#include "core/common/UI.h"
#include "core/scene/CameraTools.h"
#include "core/scene/EventRelays.h"
#include "core/scene/RectExtensions.h"
#include "core/scene/UIEventSyncExtensions.h"
#include "core/tracks/TrackInfo.h"
#include "platform/engine/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Text.h"
#include "platform/video/VideoPlayer.h"
#include "support/ui/UITest.h"

namespace KVN {
namespace {

using Engine::SceneObject;
using Engine::Vector3;
using testing::ElementsAre;

class SceneHelpers : public Testing::UITest {
protected:
    SceneHelpers() { Core::RegisterTypes(); }

    // Nests one object per letter, each below the one before, and returns the deepest. For "AXB"
    // that is the B at Root/A/X/B.
    static SceneObjectRef Chain(SceneObjectRef parent, std::string_view names) {
        for (const char name : names) {
            parent = SceneObject::Create({name}, parent->GetTransform());
        }
        return parent;
    }

    const SceneObjectRef m_Root = SceneObject::Create("Root");
};

TEST_F(SceneHelpers, SearchesFallBackToAnyDepthAndWalksHeedInactiveObjects) {
    const SceneObjectRef deep = Chain(m_Root, "AXB");
    const SceneObjectRef direct = Chain(m_Root, "B");
    D::SetEnable(true);
    // Two objects are named B. The direct child wins over the deeper one although it was created
    // later.
    EXPECT_TRUE(Common::FindObjInChild(m_Root, "B") == direct);
    // No B lies directly below A, so the path is not matched literally and the search goes on to
    // A/X/B. The false passed in the next call turns this fallback off.
    EXPECT_TRUE(GameObjectExtensions::Find(m_Root, "A/B") == deep);
    EXPECT_FALSE(Common::FindChildByPath(m_Root->GetTransform(), "A/B", false));
    EXPECT_TRUE(Common::FindChildByPath(m_Root->GetTransform(), "A/B"));
    // Only the successful fallback of FindChildByPath warns. The same fallback through Find adds
    // no line.
    EXPECT_THAT(Messages(Engine::LogType::Warning), ElementsAre(testing::EndsWith("path = A/B, fullPath = A/X/B")));
    EXPECT_EQ(Common::GetHierarchyPath(deep->GetTransform()), "Root/A/X/B");

    GameObjectExtensions::SetActive(m_Root, "A/X", false);
    Common::SetLayer(m_Root, "UI");
    // With A/X inactive, the layer change reaches the direct B and leaves the B below the inactive
    // object at layer 0.
    EXPECT_TRUE(direct->Layer() == 5 && deep->Layer() == 0);
    int visited = 0;
    GameObjectExtensions::TraverseComponentsInChildren<Engine::Transform>(m_Root, [&](auto&) { ++visited; }, true);
    // The final true includes inactive objects: the root, A, X and the two B.
    EXPECT_EQ(visited, 5);
    EXPECT_FALSE(SCommon::CloneGameObject(direct, false)->ActiveSelf());
}

TEST_F(SceneHelpers, ChildHelpersAppendMoveAndDestroyFromTheBackAndLogWhatIsMissing) {
    std::string destroyed;
    for (const char* name : {"a", "b", "c"}) {
        const auto child = SceneObject::Create(name, m_Root->GetTransform());
        child->GetTransform()->SetLocalPosition({1, 0, 0});
        // The name is captured by value because the loop variable is gone by the time the object
        // is destroyed.
        child->AddComponent<EngineEventFuncToAction>()->OnEngineDestroy = [&, name] { destroyed += name; };
    }
    std::vector<SceneObjectRef> children{m_Root};
    GameObjectExtensions::GetChildren(m_Root, children);
    // The children are appended and the vector is not cleared, so the root stays at index 0 and a,
    // b and c follow at 1 to 3.
    EXPECT_EQ(children.size(), 4U);
    GameObjectExtensions::GetChildren(nullptr, children);

    const SceneObjectRef target = SceneObject::Create("Target");
    target->GetTransform()->SetPosition({5, 0, 0});
    // A null target logs an error and moves nothing, as the count of 3 shows.
    GameObjectExtensions::TransferChildren(m_Root, nullptr);
    EXPECT_EQ(m_Root->GetTransform()->ChildCount(), 3);
    GameObjectExtensions::TransferChildren(m_Root, target);
    EXPECT_TRUE(GameObjectExtensions::FirstChild(target) == children[1] && !GameObjectExtensions::FirstChild(m_Root));
    // The local offset of 1 is kept rather than the world position, so below a target at 5 the
    // child lands at 6.
    EXPECT_EQ(children[1]->GetTransform()->Position(), Vector3(6, 0, 0));

    EXPECT_TRUE(GameObjectExtensions::FindComponent<Engine::Transform>(target) == target->GetTransform());
    EXPECT_FALSE(GameObjectExtensions::FindComponent<Engine::Transform>(target, "a/b"));
    D::SetEnable(true);
    // The object's own component wins before any child is searched, so the target's transform is
    // returned and not that of b. The relay asked for below is not on the target itself and is
    // therefore taken from b.
    EXPECT_TRUE(Common::FindComponentInObjChild<Engine::Transform>(target, "b") == target->GetTransform());
    EXPECT_FALSE(Common::FindComponentInObjChild<EngineEventFuncToAction>(m_Root, "b"));
    // The last argument silences the warning, so one line is expected although two searches fail.
    EXPECT_FALSE(Common::FindComponentInObjChild<EngineEventFuncToAction>(m_Root, "b", false));
    EXPECT_TRUE(Common::FindComponentInObjChild<EngineEventFuncToAction>(target, "b") ==
                children[2]->GetComponent<EngineEventFuncToAction>());

    GameObjectExtensions::DestroyAllChildren(nullptr);
    GameObjectExtensions::DestroyAllChildren(target);
    Step();
    // The children go from the last to the first, and their destroy callbacks have run by the end
    // of the step.
    EXPECT_EQ(destroyed, "cba");
    // The child has been destroyed by now. The call still returns the reference it was given and
    // logs no error.
    EXPECT_TRUE(GameObjectExtensions::TrySetActive(children[1], false) == children[1]);
    EXPECT_THAT(Errors(), ElementsAre("Null gameObject", "Null target game object", "Child not found: a/b"));
    EXPECT_THAT(
        Messages(Engine::LogType::Warning),
        ElementsAre(testing::EndsWith("对象 Root 的子对象中，没有找到名为 b 的 EngineEventFuncToAction 控件.")));
}

TEST_F(SceneHelpers, RelaysPassOnEventsAndMayReplaceThemselves) {
    std::string log;
    const auto relay = m_Root->AddComponent<EngineEventFuncToAction>();
    // The callback clears its own slot while it runs and then reads its capture. The relay must
    // keep the running callable alive until it returns, or word would already be destroyed. Forty
    // characters are meant to put the text on the heap, where such a read is easier to detect.
    relay->OnEngineUpdate = [&, word = std::string(40, 'u')] {
        relay->OnEngineUpdate = nullptr;
        log += word[0];
    };
    relay->OnEngineDestroy = [&] { log += "d"; };
    m_Root->AddComponent<EngineAnimationEventToCallback>()->OnEngineAnimationEvent = [&](auto& p) { log += p; };
    m_Root->AddComponent<Engine::BoxCollider>();
    m_Root->AddComponent<Engine::VideoPlayer>();
    Step(3);
    m_Root->SendMessage("NewEvent", "-hit-");
    Common::DestroyAllMonoBehaviours(m_Root);
    Step();
    EXPECT_EQ(log, "u-hit-d");
    // The two relays are gone, while the transform, the collider and the video player stay.
    EXPECT_EQ(m_Root->Components().size(), 3U);
}

TEST_F(SceneHelpers, ACameraViewFollowsTheCameraBackToWhereItStarted) {
    const auto camera = m_Root->AddComponent<Engine::Camera>();
    const auto view = m_Root->AddComponent<CameraView>();
    m_Root->GetTransform()->SetEulerAngles({90, 0, 0});
    // The camera looks straight down, so the fifth corner is the ground point beneath it, at its
    // own x. Going back to 0 checks that the view follows a return to an earlier position as well.
    for (const float x : {0.0f, 7.0f, 0.0f}) {
        m_Root->GetTransform()->SetPosition({x, 10, 0});
        Step(2);
        EXPECT_TRUE(SCommon::ApproximatelyVec3(view->Corners()[4], {x, 0, 0}, 0.01f));
    }
    EXPECT_TRUE(Common::IsInView(Vector3(0), camera));
    // The camera hangs at height 10 and looks down, so a point at height 20 is behind it.
    EXPECT_FALSE(Common::IsInView({0, 20, 0}, camera));

    m_Root->GetTransform()->SetEulerAngles({0, 0, 0});
    CameraTools::Corners corners;
    corners.fill(Vector3(9));
    EXPECT_FALSE(CameraTools::GetPlaneCorners(Engine::Plane(), camera, corners));
    // A level camera meets the ground with some of its corner rays. The third misses: its entry
    // becomes zero, the call returns false and the fourth entry keeps the 9 it was filled with.
    EXPECT_TRUE(corners[1].x > 0 && corners[2] == Vector3(0) && corners[3] == Vector3(9));
}

TEST_F(SceneHelpers, BattleLogLinesReopenATagThatSpansACut) {
    const auto text = Make<Engine::Text>();
    // The width holds exactly three zeros, and the tags take no room.
    text->GetRectTransform()->SetSizeDelta({3 * text->GetFont()->Advance('0', text->FontSize()), 20});
    // The first line takes one plain zero and two bold ones, so the tag is closed at the cut and
    // opened again on the next line. A tag that the text leaves open is reopened without being
    // closed, as the next case shows.
    EXPECT_THAT(Common::SplitBattleLogText(text, "0<b>000</b>000"), ElementsAre("0<b>00</b>", "<b>0</b>00", "0"));
    EXPECT_THAT(Common::SplitBattleLogText(text, "<b>0000"), ElementsAre("<b>000", "<b>0"));
}

TEST_F(SceneHelpers, AnEventPassesToWhatLiesBeneathAndSyncingIsSilent) {
    int heard = 0;
    Make<Engine::Button>()->Clicked.Add([&] { ++heard; });
    const auto cover = Make<Engine::Toggle>();
    cover->ValueChanged.Add([&](bool) { heard += 10; });
    Step();
    Engine::PointerEventData event;
    event.Position = RectTransformHelper::GetWorldRect(cover->GetRectTransform()).Center();
    event.CurrentRaycast.Target = cover->GetSceneObject();
    // The toggle is the current target and is skipped. The button beneath it hears the click and
    // adds 1.
    Common::PassUIEvent(event, Engine::EventKind::PointerClick);
    // The value changes twice without raising ValueChanged, which would add 10 each time.
    UIEventSyncExtensions::Set(cover, true);
    UIEventSyncExtensions::Set(cover, false);
    EXPECT_EQ(heard, 1);
}

TEST_F(SceneHelpers, ATrackRandomisesOnlyTheFlaggedAxesAndKeys) {
    const auto track = Engine::Create<TrackInfo>();
    track->frameRandomOffsetX = track->frameRandomOffsetY = {2};
    track->randomOffsetY = true;
    const Vector3 start(0), end(10, 0, 0);
    EXPECT_EQ(track->Evaluate(0.5f, start, end), Vector3(5, 0, 0));
    const Vector3 random = track->Evaluate(-1, start, end, true);
    // The time -1 is held at the start. There y moves by at most 2 while x, whose flag is off,
    // stays at 0.
    EXPECT_TRUE(random.x == 0 && random.y != 0 && std::abs(random.y) <= 2);
    EXPECT_EQ(track->Evaluate(2, start, end, true), end);
    // The list had one entry for two keys. It is filled up with 0, so the end point is not
    // displaced.
    EXPECT_THAT(track->frameRandomOffsetX, ElementsAre(2, 0));
    EXPECT_NE(track->GetRandomTrack()->Evaluate(0).x, 0);
}

} // namespace
} // namespace KVN
