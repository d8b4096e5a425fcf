/*
 * Exercises the helpers that UI code calls on scene objects: child lookup, clone lists, rectangle
 * conversion, popup placement, polygon hit areas, the on-screen keyboard and Android device facts.
 * Most tests build a few rectangles on the fixture's canvas, call a helper, step frames where the
 * effect comes later, and compare positions or active flags. The Android tests depend on state
 * that lasts for the whole process, so their bodies run in a fresh one.
 */
#include "host/simulated/Install.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Script.h"
#include "platform/render/Camera.h"
#include "platform/ui/controls/InputField.h"
#include "platform/ui/text/Text.h"
#include "support/main/Process.h"
#include "support/ui/UITest.h"
#include "ui/helpers/AndroidDevice.h"
#include "ui/helpers/KVNTouchKeyBoard.h"
#include "ui/helpers/PolygonResponse.h"
#include "ui/helpers/UICapture.h"
#include "ui/helpers/UIHelper.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/toggle/KVNToggle.h"

namespace {

using namespace Engine;
using namespace KVN::UI;
using KVN::EventTriggerType;
using testing::ElementsAre;

using ObjectHelpers = Testing::UITest;

TEST_F(ObjectHelpers, FindsChildrenAtAnyDepthAndReportsWhatIsMissing) {
    const auto root = MakeRect("Root", {0, 0, 400, 400})->GetSceneObject();
    // The label sits two levels below root, so a helper that is given root must search deeper than
    // its direct children to reach it.
    const auto label = Make<Text>({0, 0, 99, 99}, MakeRect("Between", {0, 0, 99, 99}, root->GetTransform()));
    label->SetName("txt2");
    label->GetSceneObject()->AddComponent<KVN::EventTriggerListener>();
    UIHelper::SetButtonText(root, "Go");
    EXPECT_EQ(label->GetText(), "Go");
    // With false the lookup stays with direct children, and root's only one is Between.
    EXPECT_FALSE(UIHelper::GetChild(root, "txt2", false));

    int clicks = 0;
    UIHelper::AddListener(root, EventTriggerType::Click, "txt2", [&](auto, auto&) { ++clicks; });
    Click(label);
    // After the clearing a second click must change nothing, so the count stays at 1.
    EXPECT_TRUE(UIHelper::ClearListener(root, EventTriggerType::Click, "txt2"));
    Click(label);
    EXPECT_EQ(clicks, 1);

    UIHelper::SetItemGrey(root, true);
    UIHelper::SetButtonUniformText(nullptr, "");
    UIHelper::RemoveListener(root, EventTriggerType::Click);
    UIHelper::SetText(root, "Title", "");
    // The list is exact and in call order: greying root and passing a null button log nothing, the
    // missing listener gives the first error and the missing Title the second.
    EXPECT_THAT(Errors(), ElementsAre("Component KVN.EventTriggerListener not found on Root",
                                      "[UIHelper] Text component on Title not found"));
}

TEST_F(ObjectHelpers, GrowsAndTrimsAListOfClones) {
    const auto list = MakeRect("List", {50, 50, 400, 400});
    const auto item = MakeRect("Item", {10, 20, 30, 40});
    int visited = 0;
    // Returns how many children of the list are active after the call. The visit count starts
    // afresh each time, so it tells how often the callback ran in the latest call alone.
    const auto fill = [&](int count) {
        visited = 0;
        UIHelper::CreateGameObject(list, item->GetSceneObject(), count, [&](auto) { ++visited; });
        return std::ranges::count_if(list->Children(),
                                     [](auto child) { return child->GetSceneObject()->ActiveSelf(); });
    };
    EXPECT_EQ(fill(4), 4);
    // A clone keeps the item's local position although it has another parent.
    EXPECT_EQ(list->GetChild(3)->LocalPosition(), item->LocalPosition());
    // Shrinking switches the surplus clone off and does not visit it. It is not destroyed: the
    // list still has 4 children at the end, even after a count of -1, which acts as zero.
    EXPECT_EQ(fill(3), 3);
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(fill(-1), 0);
    EXPECT_EQ(list->ChildCount(), 4);
    EXPECT_EQ(UIHelper::Clone(item->GetSceneObject())->GetTransform()->Parent(), item->Parent());
}

TEST_F(ObjectHelpers, ConvertsBetweenRectangles) {
    const auto from = MakeRect("From", {100, 100, 40, 20}), to = MakeRect("To", {0, 0, 100, 100});
    Step();
    // Centre to centre: From is centred at (120, 110) and To at (50, 50), which leaves (70, 60).
    EXPECT_EQ(UIHelper::ConverterRectTransfToRectTransfLocalPos(from, to, m_Canvas), Vector2(70, 60));
    // Canvas coordinates start at its middle, (640, 360) on a 1280 by 720 screen, so the corner
    // (100, 100) becomes (-540, -260).
    EXPECT_EQ(UIHelper::GetUIRectInCanvas(m_Canvas->GetSceneObject(), from), (Rect{-540, -260, 40, 20}));
    to->SetSizeDelta({640, 180});
    // The scale is the share of the canvas: 640 / 1280 = 0.5 and 180 / 720 = 0.25. An object
    // without size and a null one both give 1.
    EXPECT_EQ(UIHelper::GetCanvasScreenScale(to->GetSceneObject()), Vector2(0.5f, 0.25f));
    EXPECT_EQ(UIHelper::GetCanvasScreenScale(MakeRect("Empty", {})->GetSceneObject()), Vector2(1));
    EXPECT_EQ(UIHelper::GetCanvasScreenScale(nullptr), Vector2(1));
}

// In the first case the popup is pushed right until its left edge is at 0, so its centre is x =
// 150, and y = 500 + 100 for the gap + 100 for half its height = 700. The arrow moves back by 100
// - 150 = -50 to stay under the anchor. With Pivot the result is the point on the lower edge above
// the anchor, (100, 600). In the third case there is no room above, as 1000 + 100 + 200 passes
// 1080, so the popup goes below.
TEST_F(ObjectHelpers, PlacesAPopupAndItsArrow) {
    enum Arrow { Left, Right, Top, Bottom };
    const struct {
        Vector2 Anchor;
        bool Stacked, Pivot;
        Vector2 Position;
        Arrow Shown;
        Vector2 ArrowPosition;
    } cases[] = {
        {{100, 500}, true, false, {150, 700}, Bottom, {-50, 7}},
        {{100, 500}, true, true, {100, 600}, Bottom, {-50, 7}},
        {{1920, 1000}, true, false, {1770, 800}, Top, {106, 7}},
        {{1720, 1070}, false, false, {1470, 980}, Right, {7, 56}},
        {{100, 110}, false, false, {350, 100}, Left, {7, 10}},
    };
    for (const auto& c : cases) {
        const auto window = MakeRect("Window", {0, 0, 300, 200});
        std::array<Ref<SceneObject>, 4> arrows;
        for (auto& arrow : arrows) {
            // The centre of this rectangle is (7, 7). Placement moves the shown arrow along its
            // edge and leaves the other coordinate alone, which is why a 7 stays in each expected
            // arrow position.
            arrow = MakeRect("Arrow", {-13, -13, 40, 40}, window)->GetSceneObject();
        }
        const Vector2 placed =
            UIHelper::CalcPopupPos(c.Anchor, {300, 200}, window->GetSceneObject(), arrows[0], arrows[1], arrows[2],
                                   arrows[3], true, 1920, 1080, c.Pivot, 100, 20, 20, c.Stacked);
        EXPECT_LT(glm::distance(placed, c.Position), 1e-3f) << c.Position.x;
        // The helper moves the window itself as well as returning the point.
        EXPECT_EQ(window->AnchoredPosition(), placed);
        EXPECT_EQ(arrows[c.Shown]->GetComponent<RectTransform>()->AnchoredPosition(), c.ArrowPosition);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(arrows[i]->ActiveSelf(), i == c.Shown);
        }
    }
}

TEST_F(ObjectHelpers, ToggleChildrenAndNestedCanvasFollowTheirSwitch) {
    const auto on = MakeRect("On", {}), both = MakeRect("Both", {});
    const auto expand = Spawn<KVNToggleExpand>();
    // The null entry must be skipped. An object in both lists ends active, since switching to
    // false turns the first list off and the second one on.
    expand->ControlChildsOn = {on, nullptr, both};
    expand->ControlChildsOff = {both};
    expand->RefreshChildrenActiveState(false);
    EXPECT_FALSE(on->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(both->GetSceneObject()->ActiveSelf());

    const auto nested = Make<Canvas>();
    nested->GetSceneObject()->AddComponent<UIFixOldPrefabNestedCanvas>();
    EXPECT_TRUE(nested->OverrideSorting());
    Step();
    // The component acts in the next frame, not at the moment it is added.
    EXPECT_FALSE(nested->OverrideSorting());
}

// The first and third functions count the left and bottom edges as inside, and the second counts
// the right and top edges. The corners (2, 0) and (0, 2), where the two kinds of edge meet, are
// outside for all three.
TEST(PolygonTests, DifferOnTheBoundary) {
    const Vector2 square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::tuple<Vector2, bool, bool> cases[] = {
        {{1, 1}, true, true},  {{1, 0}, true, false},  {{0, 1}, true, false},
        {{0, 0}, true, false}, {{1, 2}, false, true},  {{2, 1}, false, true},
        {{2, 2}, false, true}, {{2, 0}, false, false}, {{0, 2}, false, false}};
    for (const auto& [point, bottomLeft, topRight] : cases) {
        EXPECT_EQ(PolygonResponseMgr::PosInPolygon(point, square), bottomLeft);
        EXPECT_EQ(PolygonResponseMgr::PosInPolygon3(point, square), bottomLeft);
        EXPECT_EQ(PolygonResponseMgr::PosInPolygon2(point, square), topRight);
    }
}

TEST_F(ObjectHelpers, PolygonAreasAreHitWhereTheCameraShowsThem) {
    const auto makeArea = [] {
        const auto area = Spawn<PolygonResponseCollider>();
        area->UVPoints = {{-1, 0}, {1, 0}, {0, 5}};
        return area;
    };
    const auto first = makeArea(), second = makeArea();
    Step();
    const auto camera = Spawn<Camera>();
    camera->IsMain = true;
    camera->GetTransform()->SetPosition({0, 10, -10});
    camera->GetTransform()->LookAt({0, 0, 0});
    Step();

    const auto& areas = PolygonResponseMgr::GetInstance();
    // Points are projected from the camera onto the ground: the line from (0, 10, -10) through (0,
    // 5, 0) meets height 0 at z = 10, which becomes y here. At y = 8 the triangle is then 0.2 wide
    // to each side, so (0, 8) hits and (1, 8) misses.
    EXPECT_NEAR(first->WorldPoints.at(2).y, 10, 1e-2);
    EXPECT_EQ(areas.GetResponseCollider({0, 8}), first);
    EXPECT_FALSE(areas.GetResponseCollider({1, 8}));
    // The areas overlap exactly, so the earlier one in the list answers. Switching the first off
    // and on again puts it behind the second.
    first->SetEnabled(false);
    first->SetEnabled(true);
    EXPECT_EQ(areas.GetResponseCollider({0, 8}), second);
    // With AutoApply the second area follows its transform in the next frame. At x = 50 it no
    // longer covers the point, and the first answers again.
    second->AutoApply = true;
    second->GetTransform()->SetPosition({50, 0, 0});
    Step();
    EXPECT_EQ(areas.GetResponseCollider({0, 8}), first);
}

TEST_F(ObjectHelpers, APanelRisesOnceTheKeyboardIsReportedAndComesBack) {
    Simulated::Install();
    const auto panel = MakeRect("Panel", {0, 0, 400, 400});
    const auto field = Make<InputField>({100, 100, 200, 100});
    field->SetTextComponent(Make<Text>({0, 0, 200, 100}, field->GetTransform()));
    field->GetSceneObject()->AddComponent<KVNTouchKeyBoard>()->m_MovePanel = panel->GetSceneObject();
    const float start = panel->AnchoredPosition().y;
    // Sets the share of the screen that the keyboard covers, lets three frames pass and returns
    // how far the panel stands above its start.
    const auto liftWith = [&](float share) {
        TouchKeyboard::SetHeightShare(share);
        Step(3);
        return panel->AnchoredPosition().y - start;
    };
    EXPECT_EQ(liftWith(0), 0);
    Click(field);
    // Focus alone does not lift the panel, since the keyboard still reports no height.
    EXPECT_EQ(liftWith(0), 0);
    // A quarter of a screen 720 high is 180. The height is taken once, so a later share of one
    // half does not lift the panel further.
    EXPECT_EQ(liftWith(0.25f), 180);
    EXPECT_EQ(liftWith(0.5f), 180);
    TouchKeyboard::Current()->Close(KeyboardStatus::Done);
    EXPECT_EQ(liftWith(0.5f), 0);
}

TEST_F(ObjectHelpers, AndroidEightTellsItsRealSize) {
    // The device's facts are read once a process, on first use.
    if (!Testing::InFreshProcess()) {
        return;
    }
    Simulated::Install();
    // The version must be in place before the first question below, because the answers are kept
    // from then on.
    Simulated::Define(Simulated::BuildVersionClass).StaticField("SDK_INT", 27);
    EXPECT_EQ(AndroidDeviceInfo::RealScreenX(), 1280);
    EXPECT_EQ(AndroidDeviceInfo::RealScreenY(), 720);
}

TEST_F(ObjectHelpers, DeviceListsIgnoreCaseAndFillOnce) {
    // No Java side, and lists not yet filled, as only a process that has not yet met a device has them.
    if (!Testing::InFreshProcess()) {
        return;
    }
    EXPECT_EQ(AndroidDeviceInfo::SDK_INT(), 0) << "there is no Java side";
    EXPECT_EQ(Errors().size(), 1u);

    int notch = -1;
    Vector2 offset;
    // The black list answers false until InitDeviceList has filled it, while the list of manual
    // offsets already answers here.
    EXPECT_FALSE(AndroidDeviceStorage::IsInBlackList("Xiaomi MI 8 Pro", notch));
    EXPECT_TRUE(AndroidDeviceStorage::IsInMannualAdjustAndroidDeviceList("huawei mrx-w29", offset));
    EXPECT_EQ(offset, Vector2(-40, 0));
    AndroidDeviceStorage::InitDeviceList();
    EXPECT_TRUE(AndroidDeviceStorage::IsInBlackList("XIAOMI MI 8 PRO", notch));
    // The fill must run at most once in a process: a second call throws.
    EXPECT_THROW(AndroidDeviceStorage::InitDeviceList(), Base::ArgumentException);
}

} // namespace
