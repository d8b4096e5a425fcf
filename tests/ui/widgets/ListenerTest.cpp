/*
 * Checks which events the listener components raise for presses, drags and clicks, and in what
 * order. Watch subscribes a listener to event types and writes their names into m_Events; a test
 * then performs a gesture and compares what Take returns. Take also empties the record, so each
 * comparison covers just what happened since the last one. The later tests combine listeners with
 * buttons, stacked objects, a scroll view and a double click trigger.
 */
#include "core/log/D.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ScrollView.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/events/DoubleClickEventTrigger.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/EventTriggerListenerWithoutDrag.h"
#include "ui/widgets/events/ScrollRectFilter.h"

namespace {

using namespace Engine;
using namespace KVN;
using enum EventTriggerType;
using testing::ElementsAre;
using testing::IsEmpty;

class Listener : public Testing::UITest {
protected:
    Listener() { UI::RegisterTypes(); }

    /// Repeats of one event are noted once.
    template <class T>
    Ref<T> Watch(Ref<T> listener, std::initializer_list<EventTriggerType> types) {
        for (const EventTriggerType type : types) {
            listener->AddListener(type, [this, name = Base::ToText(type)](auto, auto&) {
                // Only a repeat directly after itself is dropped. Drag and LongPressInProgress
                // arrive frame after frame and would make the lists depend on the frame count.
                if (m_Events.empty() || m_Events.back() != name) {
                    m_Events.push_back(name);
                }
            });
        }
        return listener;
    }

    Ref<EventTriggerListener> MakeWatched() {
        return Watch(Make<EventTriggerListener>(),
                     {Up, Down, EventTriggerType::Click, BeginDrag, EventTriggerType::Drag, EndDrag, LongPressBegin,
                      LongPressInProgress, LongPressInterrupt, LongPressEnd});
    }

    void Hold(Testing::ScreenPoint point, double seconds) {
        Press(point);
        StepFor(seconds);
        Release();
        // A click is raised at the end of a frame, so one more frame is needed before the events
        // are compared.
        Step();
    }

    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    std::vector<std::string> m_Events;
};

TEST_F(Listener, EachGestureGivesItsOrderOfEvents) {
    const auto listener = MakeWatched();
    // A completed long press ends before the release, while an interrupted one is reported after
    // Up. Neither gives a Click.
    Hold(listener, 1.2);
    EXPECT_THAT(Take(), ElementsAre("Down", "LongPressBegin", "LongPressInProgress", "LongPressEnd", "Up"));
    EXPECT_EQ(listener->LongPressProgress(), 1);

    Hold(listener, 0.65);
    EXPECT_THAT(Take(), ElementsAre("Down", "LongPressBegin", "LongPressInProgress", "Up", "LongPressInterrupt"));
    // The progress keeps the value it had when the press was broken off.
    EXPECT_NEAR(listener->LongPressProgress(), 0.5, 0.06);

    Hold(listener, 0.1);
    EXPECT_THAT(Take(), ElementsAre("Down", "Up", "Click"));

    Gestures::Drag(listener, {0, 300});
    // A drag ends with Up before EndDrag and gives no Click.
    EXPECT_THAT(Take(), ElementsAre("Down", "BeginDrag", "Drag", "Up", "EndDrag"));
}

TEST_F(Listener, AClickWaitsForTheEndOfTheFrameUnlessItEndsADrag) {
    const auto listener = MakeWatched();
    PointerEventData event;
    listener->OnPointerClick(event);
    EXPECT_THAT(m_Events, IsEmpty());
    Step();
    EXPECT_THAT(Take(), ElementsAre("Click"));

    // With Dragging set, the click is raised inside the call, without waiting for a frame.
    event.Dragging = true;
    listener->OnPointerClick(event);
    EXPECT_THAT(Take(), ElementsAre("Click"));
}

TEST_F(Listener, DisablingItForgetsThePress) {
    const auto listener = MakeWatched();
    Press(listener);
    EXPECT_TRUE(listener->IsPressed());
    listener->SetEnabled(false);
    // The release happens while the component is disabled and is not heard. If the press were
    // remembered, the two seconds after enabling it again would produce a long press.
    Release();
    listener->SetEnabled(true);
    StepFor(2);
    EXPECT_FALSE(listener->IsPressed());
    EXPECT_THAT(Take(), ElementsAre("Down"));
}

TEST_F(Listener, ASwitchedOffControlSilencesBothKinds) {
    const auto button = Make<Button>();
    // The two kinds sit on one object and are watched for different events, so the final list
    // shows that both heard the same press. Click comes from the one without drag, which gives it
    // even after 0.5 seconds.
    Watch(button->GetSceneObject()->AddComponent<EventTriggerListener>(), {Down, LongPressBegin});
    Watch(button->GetSceneObject()->AddComponent<EventTriggerListenerWithoutDrag>(), {Up, EventTriggerType::Click});
    button->SetInteractable(false);
    Hold(button, 0.5);
    EXPECT_THAT(Take(), IsEmpty());
    button->SetInteractable(true);
    Hold(button, 0.5);
    EXPECT_THAT(Take(), ElementsAre("Down", "LongPressBegin", "Up", "Click"));
}

TEST_F(Listener, AClickGoesThroughAStackOnceFromTheTop) {
    for (const std::string name : {"hidden", "bottom", "middle", "top"}) {
        const auto listener = Make<EventTriggerListener>();
        // The last one made lies on top. "bottom" does not pass the click on, so "hidden" must
        // hear nothing.
        listener->clickThrough = name == "middle" || name == "top";
        listener->onClick().Add([this, name](auto, auto&) { m_Events.push_back(name); });
        Make<Image>({0, 0, 200, 100}, listener->GetTransform());
    }
    Gestures::Click({150, 150});
    // Waits long enough to notice a click that is delivered a second time.
    Step(10);
    EXPECT_THAT(Take(), ElementsAre("top", "middle", "bottom"));
}

TEST_F(Listener, RefusesOtherTypesAndSparesSelectionHandlers) {
    // 40 is no named type, so the message shows the number instead.
    const auto listener = Watch(MakeWatched(), {Select, EventTriggerType(40)});
    EXPECT_THAT(Errors(), ElementsAre("Event trigger type Select not support", "Event trigger type 40 not support"));
    listener->onSelect().Add([this](auto, auto&) { m_Events.push_back("Select"); });
    // Removes the pointer handlers, as the silent Hold shows, but leaves the one for selection.
    listener->RemoveAllListener();
    Hold(listener, 0.1);
    m_EventSystem->SetSelected(listener->GetSceneObject());
    EXPECT_THAT(Take(), ElementsAre("Select"));

    D::SetEnable(true);
    Watch(Make<EventTriggerListenerWithoutDrag>(), {EndDrag});
    // This kind refuses drag events, and does so with a warning rather than an error.
    EXPECT_TRUE(Logged(LogType::Warning, "GameObject 'Object' 添加事件 'EndDrag' 监听失败: 该事件类型不存在"));
}

TEST_F(Listener, AFilterGivesDragsAlongItsAxisToTheScrollView) {
    const auto view = Make<ScrollView>({0, 0, 400, 400});
    const auto content = MakeRect("Content", {0, 0, 400, 2000}, view->GetTransform());
    view->SetContent(content);
    const auto listener = MakeWatched();
    listener->SRFilter = view->GetSceneObject()->AddComponent<ScrollRectFilter>();
    listener->SRFilter->m_kScrollRect = view;
    listener->SRFilter->m_bVertical = true;
    const float start = content->AnchoredPosition().y;

    // The filter is set to vertical, so a sideways drag stays with the listener. An upright one
    // goes to the view, and the listener is left with Up. With a filter set, none of the three
    // gestures reports Down.
    Gestures::Drag(listener, {60, 0});
    EXPECT_THAT(Take(), ElementsAre("BeginDrag", "Drag", "Up", "EndDrag"));
    Gestures::Drag(listener, {0, -45});
    EXPECT_THAT(Take(), ElementsAre("Up"));
    EXPECT_LT(content->AnchoredPosition().y, start - 20);
    Hold(listener, 0.1);
    EXPECT_THAT(Take(), ElementsAre("Up", "Click"));
}

TEST_F(Listener, TellsSingleFromDoubleClicks) {
    const auto trigger = Make<UI::DoubleClickEventTrigger>();
    trigger->onClick.Add([this] { m_Events.push_back("single"); });
    trigger->onDoubleClick.Add([this] { m_Events.push_back("double"); });
    const auto outcome = [&](std::initializer_list<double> presses) {
        for (const double seconds : presses) {
            Hold(trigger, seconds);
        }
        // A single click is known only once no second one can follow, so the outcome is read after
        // a pause.
        StepFor(0.5);
        return Take();
    };
    EXPECT_THAT(outcome({0, 0}), ElementsAre("double"));
    EXPECT_THAT(outcome({0}), ElementsAre("single"));
    // The second press is too long to be a click, so the first one remains single.
    EXPECT_THAT(outcome({0, 0.5}), ElementsAre("single"));

    Watch(trigger->GetSceneObject()->AddComponent<EventTriggerListener>(), {LongPressBegin});
    // Once a long press is heard on the same object, the trigger stays silent for it.
    EXPECT_THAT(outcome({0.5}), ElementsAre("LongPressBegin"));
}

} // namespace
