/*
 * Runs a ScrollViewPro in a simulated UI and checks where its items rest, which indices it
 * announces and which stops it reports. Open loads a fresh carousel and hooks its callbacks before
 * any frame has run; Start adds the first frame. The callbacks then fill m_Shown, m_Announced and
 * m_Stops, and Items turns m_Shown into positions. Input arrives as gestures through Fling and
 * Drag or as direct handler calls through Send. Moves and tweens need the Step calls to progress,
 * so a check right after a setter sees its immediate effect. The easing curves are checked without
 * a scene.
 */
#include "Layouts.h"
#include "platform/engine/Time.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/carousel/CarouselMath.h"
#include "ui/widgets/carousel/ScrollViewProItem.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/ScrollRectFilter.h"

#include <cmath>
#include <map>

namespace {

using namespace Engine;
using KVN::UI::ScrollViewPro;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Mode = ScrollViewPro::DragCycleGroupType;
using Direction = ScrollViewPro::Direction;

constexpr Mode Modes[] = {Mode::List, Mode::NormalList, Mode::Cycle};
constexpr Vector2 Centre{640, 360};

class Carousel : public Testing::UITest {
protected:
    Carousel() { KVN::UI::RegisterTypes(); }

    /// Replaces the carousel by one that has not run yet.
    void Open(Mode mode, bool endless = false) {
        if (m_View) {
            DestroyImmediate(m_View->GetSceneObject());
        }
        // m_Shown refers to slots of the destroyed carousel, and an old entry in m_Stops would end
        // a StepUntil that waits for the first stop.
        m_Shown.clear();
        m_Announced.clear();
        m_Stops.clear();
        m_View = Load(Testing::Layouts::Carousel)->GetComponent<ScrollViewPro>();
        m_View->type = mode;
        m_View->connectBeginEnd = endless;
        // Hooked up before the first frame, so that the announcements of the initial fill are
        // recorded too.
        m_View->onInitializeItem.Add([this](Ref<SceneObject> slot, int index) {
            m_Shown[slot] = index;
            m_Announced.push_back(index);
        });
        m_View->onStopMove.Add([this](int index) { m_Stops.push_back(index); });
    }

    void Start(Mode mode, bool endless = false) {
        Open(mode, endless);
        Step();
    }

    // Takes a zero-based slot, not a one-based item index: at the start slot 0 holds item 1, but
    // slots are reused as the list moves.
    Ref<Transform> Slot(int slot) const { return m_View->GetSVItemGameObject(slot)->GetTransform(); }

    /// Where each data item in the window is.
    std::map<int, float> Items() const {
        std::map<int, float> items;
        for (const auto& [slot, index] : m_Shown) {
            // The window reaches from -325 to 325 and the bound is strict, so an item centred on
            // the edge is left out although half of it shows. Callers read with at(), which throws
            // if the expected item is not in view.
            if (const float x = slot->GetTransform()->LocalPosition().x; slot->ActiveSelf() && std::abs(x) < 325) {
                items[index] = x;
            }
        }
        return items;
    }

    // Calls a drag handler directly, without raycasting, so x is exactly the pointer position the
    // carousel receives.
    void Send(void (ScrollViewPro::*handler)(Ref<SceneObject>, PointerEventData&), float x, Vector2 delta = {1, 0}) {
        PointerEventData event;
        event.Position = {x, 0};
        event.Delta = delta;
        (m_View.Get()->*handler)(nullptr, event);
    }

    // Detects a carousel that ignores drags. The wait before the comparison gives the content time
    // to follow the pointer, and the last one lets it settle for the next caller.
    bool FollowsADrag() {
        const float before = Slot(0)->LocalPosition().x;
        Send(&ScrollViewPro::onDragStart, 0);
        Send(&ScrollViewPro::onDrag, -20);
        StepFor(0.2f);
        const bool moved = std::abs(Slot(0)->LocalPosition().x - before) > 1;
        Send(&ScrollViewPro::onDragEnd, -20);
        StepFor(2);
        return moved;
    }

    Ref<ScrollViewPro> m_View;
    std::map<Ref<SceneObject>, int> m_Shown;
    std::vector<int> m_Announced;
    std::vector<int> m_Stops;
};

// Items lie 100 apart, the first at -275 with its outer edge on the window edge. The window holds
// 6.5 items: seven show at rest, but after a shift of 75 units parts of eight do, hence eight
// slots.
TEST_F(Carousel, ANormalListFillsItsWindowAndAnnouncesOnlyWhatChanges) {
    Start(Mode::NormalList);
    EXPECT_EQ(m_View->showNum(), 8);
    EXPECT_FALSE(m_View->GetSVItemGameObject(8));
    EXPECT_THAT(m_Announced, ElementsAre(1, 2, 3, 4, 5, 6, 7));
    for (const auto [index, x] : Items()) {
        EXPECT_NEAR(x, -375 + 100 * index, 0.01);
    }
    EXPECT_EQ(Slot(7)->LocalScale(), Vector3(0));

    m_Announced.clear();
    m_View->set_index(3);
    // Items 3 to 9 are needed now. Slots that already hold 3 to 7 keep them, so just the two
    // newcomers are announced.
    EXPECT_THAT(m_Announced, UnorderedElementsAre(8, 9));
    m_View->set_showIndex(12);
    EXPECT_NEAR(Items().at(7), -275, 0.01);
    m_View->set_index(99);
    EXPECT_NEAR(Items().at(20), 275, 0.01);
    m_View->SetMaxNum(10);
    StepFor(0.6f);
    EXPECT_NEAR(Items().at(10), 275, 0.01);
    // Three items take 300 of the 650 units, so there is nothing to scroll.
    m_View->SetMaxNum(3);
    StepFor(0.6f);
    EXPECT_NEAR(Items().at(1), -275, 0.01);
    EXPECT_FALSE(FollowsADrag());
}

// Slot 0 is centred and slot 1 lies one place away along listDirection. Align::Top moves it across
// that direction by 12.5, half of the 25 units that a 100 unit item loses at scale 0.75, which
// keeps the edges flush.
TEST_F(Carousel, AListShrinksDarkensAndAlignsItemsInEachDirection) {
    const std::pair<Direction, Vector2> cases[] = {{Direction::horizontalRight, {190, 12.5f}},
                                                   {Direction::horizontalLeft, {-190, 12.5f}},
                                                   {Direction::verticallyTop, {12.5f, 190}},
                                                   {Direction::verticallyDown, {12.5f, -190}}};
    for (const auto& [direction, second] : cases) {
        Open(Mode::List);
        m_View->listDirection = direction;
        m_View->alignType = ScrollViewPro::Align::Top;
        m_View->SetShowNum(4);
        std::vector<int> centred;
        m_View->onCenterItemChange.Add([&](Ref<SceneObject>, int index) { centred.push_back(index); });
        Step();
        EXPECT_THAT(centred, ElementsAre(1));
        EXPECT_EQ(Slot(0)->GetComponent<Image>()->GetColor(), (Color{1, 1, 1, 2}));
        EXPECT_EQ(Slot(1)->GetComponent<Image>()->GetColor(), (Color{0.5f, 0.5f, 0.5f, 1.5f}));
        EXPECT_EQ(Slot(1)->GetComponent<KVN::UI::ScrollViewProItem>()->Depth(), 25000);
        EXPECT_EQ(Slot(1)->LocalScale(), Vector3(0.75f));
        EXPECT_LT(glm::distance(Vector2(Slot(1)->LocalPosition()), second), 0.01f);
    }
}

TEST_F(Carousel, ThrownPastEitherEndItBrakesReturnsAndReportsThatEnd) {
    for (const Mode mode : Modes) {
        for (const bool toStart : {true, false}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " to start " << toStart);
            Start(mode);
            const bool plain = mode == Mode::NormalList;
            // Item 20 has zero-based index 19 and items are dealt to slots in turn, so with eight
            // slots it lands in slot 19 % 8 = 3.
            const int slot = toStart ? 0 : 19 % m_View->showNum();
            m_View->set_index(toStart ? 1 : 20);
            const float home = Slot(slot)->LocalPosition().x;
            // Backs off from the end just measured to leave room for the throw. A NormalList needs
            // 12, since 18 would be clamped to that end.
            m_View->set_index(toStart ? 3 : plain ? 12 : 18);

            Fling(Centre, {toStart ? 120 : -120, 0});
            // The first stop is reported while the list is still out of range, so the overshoot
            // has to be read before any further step.
            ASSERT_TRUE(StepUntil([&] { return !m_Stops.empty(); }));
            const float overshoot = (Slot(slot)->LocalPosition().x - home) * (toStart ? 1 : -1);
            EXPECT_GT(overshoot, 1);
            EXPECT_LT(overshoot, 380);
            StepFor(1);
            EXPECT_NEAR(Slot(slot)->LocalPosition().x, home, 0.01);
            // A NormalList ends with half of item 14 at its start edge.
            EXPECT_EQ(m_View->CurrIndex(), toStart ? 1 : plain ? 14 : 20);
            // Item 20 rests at 275, which puts item 14 at -325 and item 15 at -225. The start
            // place of -275 lies between them: CurrIndex gives 14, the stop event 15.
            const int stop = toStart ? 1 : plain ? 15 : 20;
            EXPECT_THAT(m_Stops, ElementsAre(stop, stop));
        }
    }
}

TEST_F(Carousel, BeyondTheStartItFollowsByHalfAndSaysSo) {
    Start(Mode::NormalList);
    std::vector<bool> out;
    m_View->onOutStart.Add([&](bool state) { out.push_back(state); });
    Send(&ScrollViewPro::onDragStart, 0);
    for (const float x : {200.0f, 40.0f}) {
        Send(&ScrollViewPro::onDrag, x);
        StepFor(0.2f);
        // The factor 0.5875 applies to the whole distance from the start of the drag, not to each
        // event: 200 puts item 1 at -275 + 117.5 = -157.5, and going back to 40 puts it at -251.5.
        EXPECT_NEAR(Items().at(1), -275 + x * 2.35f / 4, 0.01);
        EXPECT_THAT(out, ElementsAre(true));
    }
    Send(&ScrollViewPro::onDragEnd, 40);
    StepFor(0.9f);
    EXPECT_NEAR(Items().at(1), -275, 0.01);
    EXPECT_THAT(out, ElementsAre(true, false));
    EXPECT_THAT(m_Stops, ElementsAre(1, 1));
}

TEST_F(Carousel, AnEndlessOneNeverJumps) {
    for (const Mode mode : {Mode::List, Mode::NormalList}) {
        Start(mode, true);
        m_View->SetMaxNum(9);
        for (const float by : {-150.0f, -150.0f, 170.0f, 300.0f, -90.0f}) {
            Fling(Centre, {by, 0});
            StepFor(10);
            const auto atRest = Items();
            EXPECT_NEAR(atRest.at(m_View->CurrIndex()), mode == Mode::List ? 0 : -275, 0.1);
            EXPECT_EQ(m_Stops.back(), m_View->CurrIndex());
            // If the wrapped offset and the current index had drifted apart, the refresh would
            // show it as a jump.
            m_View->refresh_list();
            for (const auto [index, x] : atRest) {
                EXPECT_NEAR(Items().at(index), x, 0.1);
            }
        }
        m_View->set_index(1);
        m_Announced.clear();
        // Item 9 is one step back across the join but eight steps forward. The long way would
        // announce several items.
        m_View->tweenToIndex(9);
        StepFor(1);
        EXPECT_EQ(m_Announced.size(), 1u) << "it takes the short way round";
    }
}

TEST_F(Carousel, EveryItemIsReachedAndReportedAfterTheSlotsAreRebuilt) {
    Start(Mode::List);
    m_View->SetMaxNum(40);
    // Tweens have to finish even while scaled time stands still.
    Time::SetTimeScale(0);
    for (const int slots : {11, 7, 5}) {
        m_View->SetShowNum(slots);
        // Index 41 is clamped to 40, where the list already is. That tween has no distance to
        // cover, yet its callback must still run once.
        for (int index = 1; index <= 41; ++index) {
            int completed = 0;
            m_View->tweenToIndex(index, false, [&] { ++completed; });
            Step(2, 10);
            ASSERT_EQ(completed, 1);
            ASSERT_EQ(m_View->CurrIndex(), std::min(index, 40));
            ASSERT_NEAR(Items().at(m_View->CurrIndex()), 0, 0.01);
        }
    }
    EXPECT_TRUE(m_View->IsAtEnd());
    // Rebuilding the slots must not register the drag handler again.
    EXPECT_EQ(m_View->GetComponent<KVN::EventTriggerListener>()->onDrag().Count(), 1u);
}

TEST_F(Carousel, StepsAndBringsItemsIntoView) {
    Start(Mode::NormalList);
    m_View->fullDisplayItem(3);
    StepFor(0.4f);
    EXPECT_THAT(m_Stops, IsEmpty());
    m_View->ShowNext();
    StepFor(1);
    EXPECT_NEAR(Items().at(3), -275, 0.01);
    // With item 3 at -275, item 9 is centred on the edge at 325 and half cut off. This call brings
    // it to the start side, tweenToNear below to the end side.
    m_View->fullDisplayItem(9);
    StepFor(0.4f);
    EXPECT_NEAR(Items().at(9), -275, 0.01);
    m_View->tweenToNear(9, true);
    StepFor(0.4f);
    EXPECT_NEAR(Items().at(9), 275, 0.01);
    m_View->SetDynamic(true);
    m_View->set_index(20);
    Drag(Centre, {-100, 0});
    StepFor(3);
    EXPECT_NEAR(Items().at(21), 275, 0.01);
}

TEST_F(Carousel, AStopHandlerMaySendItElsewhere) {
    Start(Mode::List);
    int arrived = 0;
    m_View->onStopMove.Add([&](int index) {
        if (index == 3) {
            m_View->tweenToIndex(10, true, [&] { ++arrived; });
        }
    });
    m_View->tweenToIndex(3, true);
    ASSERT_TRUE(StepUntil([&] { return !m_Stops.empty(); }));
    // Item 1 is still in view, so the tween begun inside the handler leaves from item 3 instead of
    // jumping to 10.
    EXPECT_TRUE(Items().contains(1));
    StepFor(1);
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(Items().at(10), 0, 0.01);
}

TEST_F(Carousel, NoInterruptedDragLeavesItLocked) {
    Start(Mode::List);
    // Three ways to break off a drag: a plain release, a release and new press while dragging is
    // disabled, and a deactivation with no release at all.
    const std::function<void()> interruptions[] = {
        [&] { Send(&ScrollViewPro::onDragEnd, -50); },
        [&] {
            m_View->enableDrag = false;
            Send(&ScrollViewPro::onDragEnd, -50);
            Send(&ScrollViewPro::onDragStart, 0);
            m_View->enableDrag = true;
            Send(&ScrollViewPro::onDrag, -50);
            Send(&ScrollViewPro::onDragEnd, -50);
        },
        [&] {
            m_View->GetSceneObject()->SetActive(false);
            m_View->GetSceneObject()->SetActive(true);
        },
    };
    for (const auto& interrupt : interruptions) {
        m_View->set_index(1);
        Send(&ScrollViewPro::onDragStart, 0, {1, 1});
        Send(&ScrollViewPro::onDrag, -50);
        interrupt();
        StepFor(1);
        EXPECT_EQ(Slot(0)->LocalPosition().x, 0);
        EXPECT_TRUE(FollowsADrag());
    }
}

TEST_F(Carousel, TakesDragsFromHandlesAndFiltersAndPassesThemUp) {
    Start(Mode::List);
    // With handledDrag off, the end of a drag also reaches the listener on the canvas, once for
    // each of the two gestures.
    m_View->handledDrag = false;
    int passedUp = 0;
    m_Canvas->GetSceneObject()->AddComponent<KVN::EventTriggerListener>()->onEndDrag().Add(
        [&](Ref<SceneObject>, PointerEventData&) { ++passedUp; });
    const auto handle = Make<KVN::UI::ScrollViewProDragItem>();
    handle->esv = m_View;
    const auto listener = Make<KVN::EventTriggerListener>({400, 100, 200, 100});
    listener->SRFilter = listener->GetSceneObject()->AddComponent<KVN::ScrollRectFilter>();
    listener->SRFilter->m_kScrollViewPro = m_View;

    Drag(handle, {-40, 0});
    StepFor(2);
    const int first = m_View->CurrIndex();
    EXPECT_GT(first, 1);
    Drag(listener, {-40, 0});
    EXPECT_GT(m_View->CurrIndex(), first);
    EXPECT_EQ(passedUp, 2);
}

TEST_F(Carousel, DegenerateSettingsLeaveEverythingFinite) {
    const std::function<void()> settings[] = {
        [&] { m_View->useShowNum = true, m_View->SetShowNum(0); },
        [&] { m_View->useShowNum = true, m_View->SetShowNum(1); },
        [&] { m_View->baseItem->GetComponent<RectTransform>()->SetSizeDelta({0, 0}); },
        [&] { m_View->GetComponent<RectTransform>()->SetSizeDelta({0, 0}); },
        [&] { m_View->baseItem = nullptr; },
        [&] { m_View->SetMaxNum(0); },
        [&] { m_View->SetFarScale(1); },
        [&] { m_View->SetRadius(0); },
        [&] { m_View->SetOffsetAngle(-180); },
    };
    for (const Mode mode : Modes) {
        for (const bool endless : {false, true}) {
            for (const auto& apply : settings) {
                Open(mode, endless);
                // Applied before the first frame, so that the initial layout already runs under
                // the setting.
                apply();
                Step();
                m_View->ShowNext();
                Step(3, 0.3f);
                // The smallest int overflows in a subtraction such as index - 1 unless it is
                // clamped first.
                m_View->set_showIndex(std::numeric_limits<int>::min());
                m_View->tweenToIndex(8);
                Step(2, 10);
                for (int i = 0; m_View->GetSVItemGameObject(i); ++i) {
                    // NaN or infinity in one term carries through the sum, so one check covers
                    // position, scale and colour.
                    const float sum = glm::length(Slot(i)->LocalPosition()) + Slot(i)->LocalScale().x +
                                      Slot(i)->GetComponent<Image>()->GetColor().R;
                    ASSERT_TRUE(std::isfinite(sum)) << static_cast<int>(mode) << " " << &apply - settings;
                }
                // With a count of zero there is no item to wrap to, so no callback may fire and
                // slot 0 stays hidden at scale zero.
                if (endless && m_View->maxNum() == 0) {
                    EXPECT_THAT(m_Announced, IsEmpty());
                    EXPECT_THAT(m_Stops, IsEmpty());
                    EXPECT_EQ(Slot(0)->LocalScale(), Vector3(0));
                }
            }
        }
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST(CarouselEasing, CurvesJoinTheirEndsAndHaveTheirShapes) {
    using enum ScrollViewPro::Method;
    using KVN::UI::Carousel::EasingOf;
    // A method added after EASE_IN_TO_OUT_ELASTIC would go unchecked unless this bound moves with
    // it.
    for (int method = 0; method <= static_cast<int>(EASE_IN_TO_OUT_ELASTIC); ++method) {
        const auto curve = EasingOf(static_cast<ScrollViewPro::Method>(method));
        EXPECT_THAT((std::array{curve(0), curve(1) - 1}), Each(testing::FloatNear(0, 1e-6f))) << method;
    }
    // In the second arc: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.015625 + 0.75.
    EXPECT_NEAR(EasingOf(EASE_OUT_BOUNCE)(0.5f), 0.765625, 1e-5);
    // With x = 2 * 0.25 = 0.5 and s = 1.70158: 0.5 * x * x * ((s + 1) * x - s) = -0.0438.
    EXPECT_NEAR(EasingOf(EASE_IN_OUT_BACK)(0.25f), -0.0438, 1e-4);
    // The sine peaks at 0.15, giving 1 + 2^-1.5 = 1.35355. The in curve mirrors this as 1 - out(1
    // - t), so 0.85 gives -0.35355.
    EXPECT_NEAR(EasingOf(EASE_OUT_ELASTIC)(0.15f), 1.35355, 1e-4);
    EXPECT_NEAR(EasingOf(EASE_IN_ELASTIC)(0.85f), -0.35355, 1e-4);
    EXPECT_EQ(EasingOf(EASE_IN_BACK)(0.3f), 0.3f);
}

} // namespace
