/*
 * Exercises the smaller widgets through clicks, drags, keyboard input and frame steps, then
 * compares visible children, values and logged text. Callbacks append to m_Log, so one string
 * comparison checks which of them ran, how often and in what order. A callback that must not run
 * contains FAIL instead. Many checks depend on where the Step calls stand, because some effects
 * are immediate and others arrive a frame or more later.
 */
#include "Layouts.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Camera.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "platform/ui/layout/LayoutInterfaces.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/controls/KVNContainerItem.h"
#include "ui/widgets/controls/KVNContentSizeFitter.h"
#include "ui/widgets/controls/KVNDropdown.h"
#include "ui/widgets/controls/KVNSlider.h"
#include "ui/widgets/events/ColorInferer.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/input/KVNInputField.h"
#include "ui/widgets/input/KVNInputFieldScaler.h"
#include "ui/widgets/scene/CameraShakeHelper.h"
#include "ui/widgets/scene/SyncCanvasSortLayer.h"
#include "ui/widgets/tabs/KVNTabGroup.h"

#include <utility>

namespace {

using namespace Engine;
using namespace KVN::UI;
using Shake = KVNCore::Script::UI::CameraShakeHelper;
namespace Layouts = Testing::Layouts;

class Widgets : public Testing::UITest {
protected:
    Widgets() { KVN::UI::RegisterTypes(); }

    static bool Shows(const Ref<Component>& root, std::string_view child) {
        return root->GetTransform()->Find(child)->GetSceneObject()->ActiveSelf();
    }

    std::string m_Log;
};

TEST_F(Widgets, TabsShowTheirPagesByDefaultByClickAndByTag) {
    const auto bar = Load(Layouts::Tabs)->GetComponent<KVNTabGroup>();
    EXPECT_TRUE(Shows(bar, "Hint"));
    // Set before the first frame, so the default is already known when the group starts up.
    bar->SetDefaultTabOn("B");
    bar->AddTabsClickEvent([&](Ref<KVNTab> tab, auto&) { m_Log += tab->TabTag; });
    Step();
    EXPECT_TRUE(Shows(bar, "PageB") && !Shows(bar, "PageA") && !Shows(bar, "Hint"));
    EXPECT_TRUE(bar->CurTab()->TargetGraphic()->GetCanvasRenderer()->Cull());

    Click(bar->GetTab("A"));
    bar->GetTab("C")->SetInteractable(false);
    Click(bar->GetTab("C"));
    EXPECT_TRUE(Shows(bar, "PageA") && !Shows(bar, "PageB"));
    // The tags are joined, so AB means that the next tab is A and the previous one is B.
    EXPECT_EQ(bar->FindNextTab()->TabTag + bar->FindPreviousTab()->TabTag, "AB");

    bar->TurnTabOn("B", [&] { m_Log += "!"; });
    // The click on the disabled C is reported although page A stays, whereas TurnTabOn raises no
    // click event. Its own callback comes with the later frames.
    EXPECT_EQ(m_Log, "AC");
    Step(2);
    EXPECT_EQ(m_Log, "AC!");
}

TEST_F(Widgets, ADisabledTabLeavesItsGroupAndComesBackLast) {
    const auto bar = Load(Layouts::Tabs)->GetComponent<KVNTabGroup>();
    const auto tab = bar->GetTab("B");
    bar->TurnTabOn(tab);
    tab->SetEnabled(false);
    EXPECT_FALSE(bar->FindNextTab());
    // The two calls fail differently: the reference still names a tab, which is no longer a
    // member, while the lookup by tag finds nothing and passes on null.
    bar->TurnTabOn(tab, [] { FAIL(); });
    bar->TurnTabOn("B", [] { FAIL(); });
    Step(2);
    EXPECT_TRUE(Logged(LogType::Error, "Tab B is not part of this tag group, path: "));
    EXPECT_TRUE(Logged(LogType::Error, "Tab can not be null"));
    tab->SetEnabled(true);
    // The order A, B, C has become A, C, B. In its old place B would have A before it.
    EXPECT_EQ(bar->FindPreviousTab()->TabTag, "C");
}

TEST_F(Widgets, ASlidersTweenRestartsFromWhereItStandsAndEndsWithTheSlider) {
    const auto slider = Load(Layouts::Slider)->GetComponent<KVNSlider>();
    slider->SetMaxValue(10);
    for (const auto [stored, whole] : {std::pair{2.5f, 2.0f}, {3.5f, 4.0f}, {1.5f, 2.0f}}) {
        // Stored with whole numbers off, since the value would otherwise be rounded on the way in.
        // 2.5 and 1.5 both become 2, which rules out plain rounding up.
        slider->SetWholeNumbers(false);
        slider->SetValueWithoutNotify(stored);
        slider->SetWholeNumbers(true);
        EXPECT_EQ(slider->Value(), whole) << "halves go to the even neighbour";
    }
    slider->SetWholeNumbers(false);
    slider->SetMaxValue(1);
    slider->SetValueWithoutNotify(0);
    slider->Tween = true;
    slider->SetValue(1);
    Step(9);
    EXPECT_NEAR(slider->Value(), 0.5f, 0.1f);
    // Interrupts the tween near 0.5. Nine more frames again cover half of the remaining way, to
    // 0.25, so a tween takes the same time whatever the distance.
    slider->SetValue(0);
    Step(9);
    EXPECT_NEAR(slider->Value(), 0.25f, 0.1f);
    StepFor(0.3);
    EXPECT_EQ(slider->Value(), 0);

    slider->SetValue(1);
    // Copied first, because the slider that owns the handle is about to be destroyed.
    const Tween tween = slider->TweenHandler;
    DestroyImmediate(slider);
    Step(2);
    EXPECT_FALSE(tween.IsRunning());
}

TEST_F(Widgets, ADropdownReportsEachClosingAndEachOpeningButTheFirst) {
    const auto dropdown = Load(Layouts::Dropdown)->GetComponent<KVNDropdown>();
    dropdown->OnShowEvent = [&] { m_Log += "show "; };
    dropdown->OnHideEvent = [&] { m_Log += "hide "; };
    for (int round = 0; round < 2; ++round) {
        Click(dropdown);
        Step();
        EXPECT_TRUE(Shows(dropdown, "Open"));
        Click({10, 10});
        Step();
        EXPECT_FALSE(Shows(dropdown, "Open"));
    }
    // Two rounds open and close the list twice, but the first opening leaves no entry.
    EXPECT_EQ(m_Log, "hide show hide ");
}

TEST_F(Widgets, AContainerItemStartsAsItsChildrenShowAndReportsOnlyClicks) {
    const auto item = Load(Layouts::ContainerItem)->GetComponent<KVNContainerItem>();
    item->onSelectedChange = [&](bool selected) { m_Log += selected ? "on" : "off"; };
    // The initial state is read from the children: Off is hidden, so the item counts as selected.
    // SetSelected below switches them without a report.
    EXPECT_TRUE(item->Selected() && !Shows(item, "Off"));
    Click(item);
    EXPECT_TRUE(Shows(item, "Off") && !Shows(item, "On"));
    item->SetSelected(true);
    EXPECT_TRUE(Shows(item, "On"));
    EXPECT_EQ(m_Log, "off");
}

TEST_F(Widgets, ASizeFitterLaysItsParentOutAtOnceAndOnceAFrame) {
    struct Counter : Component, ILayoutGroup {
        int Passes = 0;
        // A layout pass runs both directions, so counting the horizontal one is enough.
        void SetLayoutHorizontal() override { ++Passes; }
        void SetLayoutVertical() override {}
    };
    const auto parent = Make<Counter>();
    const auto child = Make<KVNContentSizeFitter>({0, 0, 10, 10}, parent->GetTransform())->GetRectTransform();
    Step(2);
    // Discards the passes of the initial layout. No frame runs before the check, so the pass
    // counted there happened inside the first size change, and the second added none.
    parent->Passes = 0;
    child->SetSizeDelta({20, 20});
    child->SetSizeDelta({30, 30});
    EXPECT_EQ(parent->Passes, 1);
}

TEST_F(Widgets, AnInputFieldOpensOnAClickSelectsAllValidatesAndReportsDone) {
    const auto field = Load(Layouts::InputField)->GetComponent<KVNInputField>();
    field->SetText("old");
    field->SelectAllFlag = true;
    field->OnKeyboardPopup.Add([&] { m_Log += "popup "; });
    field->OnKeyboardDone = [&] { m_Log += "done"; };
    // Called once per typed character. Of a longer answer just the first character is kept, so a
    // becomes A rather than AB; x is dropped, and the emoji arrives whole although it takes four
    // bytes in UTF-8.
    field->SetOnValidateInput([](const std::string&, int, const std::string& added) {
        return added == "x" ? "" : added == "a" ? "AB" : added;
    });
    Press(field);
    // Pressing alone must not open the keyboard, since the press could still turn into a drag.
    EXPECT_FALSE(field->IsFocused());
    Release();
    ASSERT_TRUE(field->Keyboard());
    EXPECT_EQ(field->Keyboard()->Selection(), (TextRange{0, 3}));

    field->Keyboard()->SetText("ax😀b");
    field->Keyboard()->Close(KeyboardStatus::Done);
    Step(3);
    EXPECT_EQ(field->GetText(), "A😀b");
    EXPECT_EQ(m_Log, "popup done");
}

TEST_F(Widgets, AScaledFieldGrowsUpwardInAScrollViewWhichItsDragsMove) {
    const auto view = Make<ScrollView>({100, 100, 300, 50});
    view->SetContent(MakeRect("Content", {0, -200, 300, 450}, view->GetTransform()));
    const auto model = Load(Layouts::InputField);
    EXPECT_EQ(model->GetComponent<KVNInputFieldScaler>()->MinHeight(), 0);
    EXPECT_EQ(model->GetComponent<RectTransform>()->GetRect().Height, 2 * 19);
    const auto field = Instantiate(model, view->Content())->GetComponent<KVNInputField>();
    const auto rect = field->GetRectTransform();
    // Two lines of 19 would need 38, but inside the view the field is at least as high as the
    // view's 50.
    EXPECT_EQ(rect->GetRect().Height, 50);
    const float bottom = rect->WorldCorners()[0].y;
    field->SetText("one\ntwo\nthree");
    // Three lines of text plus one spare make 4 * 19 = 76, which exceeds the minimum of 50.
    EXPECT_EQ(rect->GetRect().Size(), Vector2(300, 4 * 19));
    EXPECT_EQ(rect->WorldCorners()[0].y, bottom);

    field->scrollRect = view;
    Drag(field, {0, 60});
    EXPECT_NEAR(rect->WorldCorners()[0].y, bottom + 50, 2);

    // The width may now follow the text, but it does not fall below the 300 of the view.
    field->GetComponent<KVNInputFieldScaler>()->fixedWidth = false;
    field->SetText("short");
    EXPECT_EQ(rect->GetRect().Width, 300);
    field->SetText(std::string(60, 'w'));
    EXPECT_GT(rect->GetRect().Width, 500);
}

TEST_F(Widgets, AShakeRestoresItsCameraAndLetsTheNextOneStart) {
    // The shake functions are static and need this manager in the scene to run their coroutines.
    Spawn<KVN::CoroutineMgr>();
    const auto camera = SceneObject::Create()->AddComponent<Camera>();
    Step();
    // The camera must be back in place and the shake marked as finished before this callback runs,
    // or the chained call would be refused like the one below, made while the first shake is
    // active.
    Shake::ShakeScreenRandomOffset(camera, 0.2f, 1, true, [&] {
        EXPECT_EQ(camera->GetTransform()->LocalPosition(), Vector3(0));
        Shake::ShakeScreenRandomOffset(camera, 0, 0, false, [&] { m_Log += "chained"; });
    });
    Shake::ShakeScreenRandomOffset(camera, 0, 0, true, [] { FAIL(); });
    EXPECT_NE(camera->GetTransform()->LocalPosition(), Vector3(0));
    StepFor(1);
    EXPECT_EQ(m_Log, "chained");

    Shake::ShakeScreenRandomOffset(camera, 1, 1, true, [] { FAIL(); });
    // Stopping drops the callback of the shake and frees the way for another at once.
    Shake::StopShakeScreen();
    Shake::ShakeScreenRandomOffset(camera, 1, 1, true, [] { FAIL(); });
    EXPECT_TRUE(Shake::IsShakingScreen());
    // Destroying the camera in the middle of a shake must end that shake, and a later call with
    // the dead reference must start none.
    DestroyImmediate(camera->GetSceneObject());
    Step(2);
    Shake::ShakeScreenRandomOffset(camera, 0, 0, true, [] { FAIL(); });
    EXPECT_FALSE(Shake::IsShakingScreen());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Widgets, ASortLayerFollowsItsCanvasOnlyAfterAChangeOfOffset) {
    m_Canvas->SetSortingOrder(10);
    const auto sync = Make<Script::Utils::SyncCanvasSortLayer>();
    sync->isUI = true;
    Step(7);
    m_Canvas->SetSortingOrder(20);
    Step();
    const auto own = sync->GetComponent<Canvas>();
    EXPECT_TRUE(own->OverrideSorting() && sync->GetComponent<GraphicRaycaster>());
    // Still 10 + 1: moving the parent canvas to 20 has no effect until the offset is set, which
    // then gives 20 + 3 = 23.
    EXPECT_EQ(own->SortingOrder(), 11);
    sync->SetOffsetOrder(3);
    Step();
    EXPECT_EQ(own->SortingOrder(), 23);
}

TEST_F(Widgets, SelectionRecoloursATargetIfThereIsOne) {
    // This one has no EventTriggerListener beside it and must start without logging an error.
    Make<KVN::ColorInferer>();
    const auto inferer = Make<KVN::EventTriggerListener>()->GetSceneObject()->AddComponent<KVN::ColorInferer>();
    inferer->onSelectColor = Color::Red();
    Step();
    // No target is assigned yet, so the selection must pass without effect.
    m_EventSystem->SetSelected(inferer->GetSceneObject());
    inferer->target = inferer->GetComponent<Image>();
    m_EventSystem->SetSelected(nullptr);
    EXPECT_EQ(inferer->target->GetColor(), Color::Clear());
    m_EventSystem->SetSelected(inferer->GetSceneObject());
    EXPECT_EQ(inferer->target->GetColor(), Color::Red());
    EXPECT_TRUE(Errors().empty());
}

} // namespace
