/*
 * Feeds presses, moves, touches and keys to the event system and checks which objects hear of
 * them, in what order, and whether a button counts a click. Recorders log the event kinds that
 * reach an area, while counted buttons raise a shared counter. The usual path is that a gesture
 * picks the topmost object under the pointer, and the object or one of its parents handles the
 * event. Later tests cut that path short: lost focus, a disabled or destroyed event system,
 * throwing handlers, and input processed from inside a handler.
 */
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/input/EventTrigger.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "platform/ui/input/InputModule.h"
#include "support/ui/UITest.h"

#include <list>

namespace {

using namespace Engine;
using testing::ElementsAre;
using testing::IsEmpty;
using enum EventKind;

class EventSystemTest : public Testing::UITest {
protected:
    // Makes an area that logs the kinds it hears and returns its log. It also points m_Trigger at
    // the new area, so a test that needs the object itself must use it before the next call.
    std::vector<EventKind>& Record(Rect area, Transform* parent = nullptr) {
        auto& heard = m_Heard.emplace_back();
        m_Trigger = Make<EventTrigger>(area, parent);
        // Drag is qualified because the fixture inherits a gesture method of that name, which
        // would hide the enumerator inside the class.
        for (const EventKind kind : {PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick,
                                     InitializePotentialDrag, BeginDrag, EventKind::Drag, EndDrag, Drop, Scroll}) {
            m_Trigger->On(kind).Add([&heard, kind](BaseEventData&) { heard.push_back(kind); });
        }
        return heard;
    }

    Ref<Button> CountedButton(Rect area = {100, 100, 200, 100}, Transform* parent = nullptr) {
        const auto button = Make<Button>(area, parent);
        button->Clicked.Add([this] { ++m_Clicks; });
        return button;
    }

    // A list and not a vector: the callbacks and the tests hold references to the logs, and these
    // must stay valid when another one is added.
    std::list<std::vector<EventKind>> m_Heard;
    Ref<EventTrigger> m_Trigger;
    int m_Clicks = 0;
};

TEST_F(EventSystemTest, AButtonIsClickedThroughItsChildButNotWhenThePointerLeavesIt) {
    const auto button = CountedButton();
    const auto icon = Make<Image>({10, 10, 20, 20}, button->GetTransform());
    Press(icon);
    // Gives the colour fade time to arrive at the pressed colour. The press landed on the icon, so
    // the button got it as the icon's parent.
    StepFor(0.2);
    EXPECT_EQ(button->TargetGraphic()->GetCanvasRenderer()->GetColor(), button->Colors().Pressed);
    Release();
    EXPECT_EQ(m_Clicks, 1);
    EXPECT_EQ(button->CurrentState(), SelectionState::Selected);

    Press(button);
    MoveTo({600, 600});
    Release();
    EXPECT_EQ(m_Clicks, 1);
    // A press on empty space takes the selection away, which brings the button back from Selected
    // to Normal.
    Click({600, 600});
    EXPECT_EQ(button->CurrentState(), SelectionState::Normal);
}

TEST_F(EventSystemTest, LockedAndCoveredButtonsAreNotClicked) {
    const auto group = Make<CanvasGroup>({0, 0, 500, 500});
    const auto button = CountedButton({100, 100, 200, 100}, group->GetTransform());
    group->SetInteractable(false);
    Click(button);
    EXPECT_EQ(button->CurrentState(), SelectionState::Disabled);
    group->SetInteractable(true);

    const auto cover = Make<Image>({0, 0, 500, 500});
    // The cover was made after the button and lies on top of it, so it takes the click although it
    // handles none. The count is checked once for this click and the one on the locked button.
    Click(button);
    EXPECT_EQ(m_Clicks, 0);

    // A canvas without a raycaster takes no input.
    cover->GetSceneObject()->AddComponent<Canvas>();
    Click(button);
    EXPECT_EQ(m_Clicks, 1);

    cover->GetSceneObject()->AddComponent<GraphicRaycaster>();
    PointerEventData probe;
    probe.Position = Testing::ScreenPoint(button);
    // Starts with one empty entry on purpose: RaycastAll has to replace what is in the vector, or
    // the cover would not be at index 0.
    std::vector<RaycastResult> hits(1);
    m_EventSystem->RaycastAll(probe, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].Target, cover->GetSceneObject());
    EXPECT_EQ(hits[1].Target, button->GetSceneObject());
}

TEST_F(EventSystemTest, ADragBeginsAtTheThresholdAndDropsOnWhatIsUnderIt) {
    const auto& source = Record({0, 0, 100, 100});
    const auto& target = Record({200, 0, 100, 100});
    Press({50, 50});
    // A move of 9 stays below the threshold, so there is no BeginDrag yet, just the notice that a
    // drag may follow.
    MoveTo({59, 50});
    EXPECT_THAT(source, ElementsAre(PointerEnter, PointerDown, InitializePotentialDrag));
    MoveTo({250, 50});
    Release();
    // Leaving the source is reported before the drag begins, and PointerUp comes before EndDrag.
    // There is no PointerClick, since the release happens over another object.
    EXPECT_THAT(source, ElementsAre(PointerEnter, PointerDown, InitializePotentialDrag, PointerExit, BeginDrag,
                                    EventKind::Drag, PointerUp, EndDrag));
    // The target hears no PointerDown or PointerUp, as these stay with the pressed object. The
    // release itself ends the hover, without another move.
    EXPECT_THAT(target, ElementsAre(PointerEnter, Drop, PointerExit));
}

TEST_F(EventSystemTest, DraggingAParentLetsGoOfTheButton) {
    const auto& list = Record({0, 0, 500, 500});
    const auto button = CountedButton({100, 100, 200, 100}, m_Trigger->GetTransform());
    Press(button);
    // The press is at the button's centre, 200, and 230 is still inside it. So the click is lost
    // to the drag that the parent takes over, not to the pointer leaving.
    MoveTo({230, 150});
    EXPECT_NE(button->CurrentState(), SelectionState::Pressed);
    Release();
    EXPECT_EQ(m_Clicks, 0);
    EXPECT_THAT(list, testing::Contains(EndDrag));
}

// Each round feeds one mouse click and one tap, so two rounds make four clicks. The mouse has
// moved off the button before a frame runs; events must therefore be handled in order with the
// position they were fed with. The twelve frames leave room to work the queue off, and the reused
// finger id must not merge the two taps.
TEST_F(EventSystemTest, ClicksFedWithinOneFrameAllLandWhereTheyWereMade) {
    CountedButton();
    for (int i = 0; i < 2; ++i) {
        Input::FeedMouseMove({150, 150});
        Input::FeedMouseButton(MouseButton::Left, true);
        Input::FeedMouseButton(MouseButton::Left, false);
        Input::FeedMouseMove({900, 600});
        Input::FeedTouch(3, TouchPhase::Began, {150, 150});
        Input::FeedTouch(3, TouchPhase::Ended, {150, 150});
    }
    Step(12);
    EXPECT_EQ(m_Clicks, 4);
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(EventSystemTest, LosingTheFocusOrTheEventSystemEndsAPressWithoutAClick) {
    const auto button = CountedButton();
    Press(button);
    Input::FeedReleaseAll();
    Step();
    EXPECT_NE(button->CurrentState(), SelectionState::Pressed);

    Press(button);
    // Disabling lets go of the pressed button straight away, with no step in between. The press is
    // forgotten for good, so the release after enabling it again must not click.
    m_EventSystem->SetEnabled(false);
    EXPECT_NE(button->CurrentState(), SelectionState::Pressed);
    m_EventSystem->SetEnabled(true);
    Release();
    EXPECT_EQ(m_Clicks, 0);
}

TEST_F(EventSystemTest, HandlersMayThrowAndDestroyTheirObjectOrTheEventSystem) {
    const auto button = CountedButton();
    button->Clicked.Add([] { throw Base::InvalidOperationException("Broken handler."); });
    Click(button);
    EXPECT_TRUE(Logged("Broken handler."));
    // Drops the expected error, so that the check at the end sees just what the second half logs.
    ClearLog();

    Record({400, 400, 100, 100});
    m_Trigger->On(PointerDown).Add([this](BaseEventData&) {
        DestroyImmediate(m_Trigger->GetSceneObject());
        DestroyImmediate(m_EventSystem->GetSceneObject());
    });
    // The handler destroys the pressed object and the event system in the middle of the press, and
    // the release then comes with neither of them there. Both must pass without an error.
    Click({450, 450});
    EXPECT_EQ(EventSystem::Current(), nullptr);
    EXPECT_THAT(Errors(), IsEmpty());
}

// An input source with a fixed pointer and two flags that a test sets. Reading a flag clears it,
// so one press is reported once, to whichever button is asked about first, and a nested pass
// cannot make the outer one see it again.
struct ScriptedSource : InputSource {
    bool Down = false;
    bool Up = false;

    bool MousePresent() override { return true; }
    Vector2 MousePosition() override { return {150, 150}; }
    bool WentDown(MouseButton) override { return std::exchange(Down, false); }
    bool WentUp(MouseButton) override { return std::exchange(Up, false); }
};

TEST_F(EventSystemTest, AReplacedSourceIsReadAtOnceEvenFromAHandler) {
    const auto button = CountedButton();
    const auto module = m_EventSystem->CurrentInputModule();
    const auto source = Spawn<ScriptedSource>();
    module->SetSourceOverride(source);
    const auto click = [&] {
        source->Down = source->Up = true;
        module->Process();
    };
    // The counter's listener was added first, so m_Clicks is already 1 here on the first click.
    // The handler then runs a second click inside the first; at 2 it stops, which keeps the
    // recursion one level deep.
    button->Clicked.Add([&] { m_Clicks == 1 ? click() : void(); });
    Step();
    click();
    EXPECT_EQ(m_Clicks, 2);
    EXPECT_TRUE(m_EventSystem->IsPointerOverObject());
}

// The disabled button at x 100 has to be skipped, and the one above the start is there to catch a
// wrong direction. If either took the selection, Return would leave the count at 0.
TEST_F(EventSystemTest, ArrowKeysMoveTheSelectionAndReturnSubmits) {
    Make<Button>({0, 0, 50, 50})->Select();
    Make<Button>({100, 0, 50, 50})->SetInteractable(false);
    Make<Button>({0, 100, 50, 50});
    CountedButton({200, 0, 50, 50});
    PressKey(KeyCode::RightArrow);
    PressKey(KeyCode::Return);
    EXPECT_EQ(m_Clicks, 1);
}

} // namespace
