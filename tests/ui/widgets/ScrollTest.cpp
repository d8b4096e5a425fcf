/*
 * Checks scroll views, filters, pages, the focus list and sliding panels by performing drags and
 * clicks and reading where the content comes to rest. MakeView builds a view with room to move on
 * both sides, and Moved tells how far its content has gone. Callbacks write numbers into
 * m_Reported, so a single comparison covers both which events came and their order. Several tests
 * use a camera canvas, where screen points and positions on the canvas are not the same thing.
 */
#include "Layouts.h"
#include "platform/render/Camera.h"
#include "platform/ui/controls/Toggle.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/controls/KVNSlider.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/ScrollRectFilter.h"
#include "ui/widgets/list/KVNLoopListView.h"
#include "ui/widgets/scroll/FocusScrollRect.h"
#include "ui/widgets/scroll/KVNPageView.h"
#include "ui/widgets/slide/ContentSlider.h"
#include "ui/widgets/slide/SlideEventTrigger.h"

namespace {

using namespace Engine;
using namespace KVN;
using namespace KVN::UI;
using testing::ElementsAre;
namespace Layouts = Testing::Layouts;

class Scrolling : public Testing::UITest {
protected:
    Scrolling() { UI::RegisterTypes(); }

    /// A view of 400 by 400 whose content reaches 400 further on each side.
    Ref<KVNScrollRect> MakeView(Axis axis, Vector2 corner, Transform* parent = nullptr) {
        const auto view = Make<KVNScrollRect>({corner.x, corner.y, 400, 400}, parent);
        view->SetContent(MakeRect("Content", {-400, -400, 1200, 1200}, view->GetTransform()));
        view->SetHorizontal(axis == HorizontalAxis);
        view->SetVertical(axis == VerticalAxis);
        return view;
    }

    static Vector2 Moved(const Ref<KVNScrollRect>& view) {
        // Both centres coincide at the start, so the result begins at 0 and the sign gives the
        // direction. Rounding hides tiny layout errors.
        return glm::round(view->ContentBounds().Center() - view->ViewBounds().Center());
    }

    void UseCameraCanvas() {
        m_Canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        m_Canvas->SetWorldCamera(SceneObject::Create()->AddComponent<Camera>());
    }

    std::vector<int> m_Reported;
};

TEST_F(Scrolling, ADragOnAnItemInNestedViewsMovesTheRightViewAndClicksNothing) {
    const auto outer = MakeView(VerticalAxis, {100, 100});
    const auto inner = MakeView(HorizontalAxis, {400, 400}, outer->Content());
    const auto item = Make<EventTriggerListener>({500, 500, 200, 200}, inner->Content());
    item->SRFilter = inner->GetSceneObject()->AddComponent<ScrollRectFilter>();
    item->SRFilter->m_kScrollRect = inner;
    int clicks = 0;
    int ownDrags = 0;
    item->onClick().Add([&](auto, auto&) { ++clicks; });
    item->onEndDrag().Add([&](auto, auto&) { ++ownDrags; });

    // The view follows by about 50 of the 60 units; the rest is used up before the drag begins.
    Drag(item, {-60, 0});
    EXPECT_NEAR(Moved(inner).x, -50, 2);
    // The filter still hands on sideways drags only, so the item keeps this one and neither view
    // moves.
    Drag(item, {0, 60});
    EXPECT_EQ(ownDrags, 1);
    EXPECT_EQ(Moved(outer), Vector2(0));

    item->SRFilter->m_bVertical = true;
    // The inner view now passes the drag on to the outer one, which is why the outer view moves
    // while the inner one stays at -50.
    inner->handleDrag = false;
    Drag(item, {0, 60});
    EXPECT_NEAR(Moved(outer).y, 50, 2);
    EXPECT_NEAR(Moved(inner).x, -50, 2);
    EXPECT_EQ(Moved(inner).y, 0);
    EXPECT_EQ(ownDrags, 1);
    // None of the three drags may end as a click; the plain click after them shows that the
    // handler works.
    EXPECT_EQ(clicks, 0);
    Click(item);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Scrolling, TheFilterMovesASliderOnlyForADragThatBeganOnItOnACameraCanvas) {
    UseCameraCanvas();
    const auto slider = Load(Layouts::Slider)->GetComponent<KVNSlider>();
    // Covers the whole screen, so presses reach the slider only through the filter.
    const auto cover = Make<EventTriggerListener>({0, 0, 1280, 720});
    cover->SRFilter = cover->GetSceneObject()->AddComponent<ScrollRectFilter>();
    cover->SRFilter->m_Slider = slider;
    Drag({640, 360}, {100, 0});
    EXPECT_NEAR(slider->Value(), 0.75f, 0.01f);
    // This drag begins beside the slider, so the value stays although the finger moves sideways.
    Drag({640, 500}, {-100, 0});
    EXPECT_NEAR(slider->Value(), 0.75f, 0.01f);
}

TEST_F(Scrolling, TheFilterFindsTheListBesideItAndHandsItTheWholeDrag) {
    const auto list = MakeView(HorizontalAxis, {100, 100})->GetSceneObject()->AddComponent<KVNLoopListView>();
    const auto item = Make<EventTriggerListener>();
    // No target is set on the filter; it has to find the list on its own object.
    item->SRFilter = list->GetSceneObject()->AddComponent<ScrollRectFilter>();
    list->mOnBeginDragAction = [&] { m_Reported.push_back(0); };
    list->mOnDragingAction = [&] { m_Reported.push_back(1); };
    list->mOnEndDragAction = [&] { m_Reported.push_back(2); };
    Press({200, 150});
    MoveTo({250, 150});
    Release();
    EXPECT_THAT(m_Reported, ElementsAre(0, 1, 2));
}

TEST_F(Scrolling, TheFilterTurnsACarousel) {
    const auto carousel = Make<ScrollViewPro>({500, 400, 400, 100});
    carousel->parent = carousel->GetSceneObject();
    carousel->baseItem = MakeRect("Item", {0, 0, 100, 100}, carousel->GetTransform())->GetSceneObject();
    Step();
    // Comes after a frame in which the carousel can set itself up with its parent and item.
    carousel->SetMaxNum(20);
    const auto item = Make<EventTriggerListener>();
    item->SRFilter = carousel->GetSceneObject()->AddComponent<ScrollRectFilter>();
    item->SRFilter->m_kScrollViewPro = carousel;
    // The press lies to the left of the carousel, which begins at 500, so the turn can only come
    // from the filter.
    Drag({290, 150}, {-250, 0});
    StepFor(2);
    EXPECT_GT(carousel->CurrIndex(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Scrolling, AViewReportsItsDragsUnlessFrozenAndBringsPointsIntoView) {
    const auto view = MakeView(HorizontalAxis, {100, 100});
    view->onBeginDrag = [&](auto&) { m_Reported.push_back(view->IsDragging()); };
    view->onEndDrag = [&](auto&) { m_Reported.push_back(view->IsDragging()); };
    view->scrollable = false;
    Drag(view, {60, 0});
    EXPECT_EQ(Moved(view), Vector2(0));
    view->scrollable = true;
    Drag(view, {60, 0});
    // The view calls onBeginDrag before it counts as dragging and onEndDrag while it still does.
    // The frozen drag before it added nothing.
    EXPECT_THAT(m_Reported, ElementsAre(false, true));
    EXPECT_FALSE(view->IsDragging());

    const auto mark = MakeRect("Mark", {700, 500, 10, 10}, view->Content());
    view->SetHorizontalNormalizedPositionToNodePosition(mark->Position(), 30);
    view->SetVerticalNormalizedPositionToNodePosition(mark->Position(), 20);
    // The view spans 100 to 500 on both axes. The mark lands 30 from the left edge and 20 below
    // the top one, although dragging is limited to the horizontal axis.
    EXPECT_NEAR(mark->Position().x, 130, 0.01f);
    EXPECT_NEAR(mark->Position().y, 480, 0.01f);

    // The content is now no larger than the view on either axis. There is no distance to scroll
    // and so nothing to normalize by, and both calls must leave it alone.
    view->Content()->SetSizeDelta({400, 100});
    const Vector2 before = view->Content()->AnchoredPosition();
    view->SetHorizontalNormalizedPositionToNodePosition({0, 0, 0}, 0);
    view->SetVerticalNormalizedPositionToNodePosition({0, 0, 0}, 0);
    EXPECT_EQ(view->Content()->AnchoredPosition(), before);
}

TEST_F(Scrolling, PagesSnapToTheNearestAndAJumpEndsTheSnap) {
    const auto pages = Load(Layouts::PageView)->GetComponent<KVNPageView>();
    pages->OnPageChanged = [&](int page) { m_Reported.push_back(page); };
    const auto isLit = [&](int page) { return pages->toggleList->GetChild(page)->GetComponent<Toggle>()->IsOn(); };
    const auto restsAt = [&] {
        StepFor(0.5);
        // The content moves left as the page number rises, so page n rests at n * 400.
        return -pages->content->AnchoredPosition().x;
    };
    Step();
    ASSERT_EQ(pages->toggleList->ChildCount(), 3);
    EXPECT_TRUE(isLit(0));

    // 160 is less than half a page of 400, so the view returns to page 0. With sensitivity at 1
    // the same drag is enough to turn the page.
    Drag(pages, {-160, 0});
    EXPECT_NEAR(restsAt(), 0, 0.1f);
    pages->sensitivity = 1;
    Drag(pages, {-160, 0});
    EXPECT_NEAR(restsAt(), 400, 0.1f);
    EXPECT_TRUE(isLit(1));

    Drag(pages, {-40, 0});
    // The jump comes while the snap after the drag is still under way and has to replace it, or
    // the pages would rest at 400. Page 3 does not exist, so the next two calls change nothing and
    // report nothing.
    pages->pageTo(2);
    pages->pageTo(3);
    pages->GetIndex(3);
    EXPECT_NEAR(restsAt(), 800, 0.1f);
    EXPECT_TRUE(isLit(2));
    EXPECT_THAT(m_Reported, ElementsAre(0, 1, 2));
}

TEST_F(Scrolling, OnePageOrNoneAndNoIndicatorStayFinite) {
    for (const int count : {0, 1}) {
        const auto pages = Load(Layouts::PageView)->GetComponent<KVNPageView>();
        // Takes away the indicator, which the view must do without.
        DestroyImmediate(pages->toggleList->GetChild(0)->GetSceneObject());
        while (pages->content->ChildCount() > count) {
            // Removes the child at 0 each time, since the others move up at once.
            DestroyImmediate(pages->content->GetChild(0)->GetSceneObject());
        }
        pages->OnPageChanged = [&, count](int) { m_Reported.push_back(count); };
        Drag(pages, {-160, 0});
        StepFor(2);
        pages->pageTo(0);
        EXPECT_NEAR(pages->content->AnchoredPosition().x, 0, 0.5f);
    }
    // The callback writes down the number of pages, so this shows that it is silent without pages
    // and comes once for a single one.
    EXPECT_THAT(m_Reported, ElementsAre(1));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Scrolling, AFocusListCentresTheNearestOrTappedItemOnACameraCanvas) {
    UseCameraCanvas();
    const auto list = Load(Layouts::FocusList)->GetComponent<FocusScrollRect>();
    list->FocusItemIndexChange = [&](int index) { m_Reported.push_back(index); };
    // Items are 100 apart. The drag of 40 is under half of that and returns to item 0; the one of
    // 80 goes on to item 1, at 100.
    Drag({640, 320}, {0, 40});
    Drag({640, 320}, {0, 80});
    EXPECT_NEAR(list->Content()->AnchoredPosition().y, 100, 0.01f);

    // Puts the content between items 1 and 2, so that the tap has something to correct; item 2
    // lies under the finger and is centred at 200.
    list->Content()->SetAnchoredPosition({0, 140});
    Click({640, 320});
    EXPECT_NEAR(list->Content()->AnchoredPosition().y, 200, 0.01f);
    // Both indices are out of range and are ignored without a report or an error.
    list->ScrollToIndex(3);
    list->ScrollToIndex(-1);
    EXPECT_THAT(m_Reported, ElementsAre(0, 1, 2));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Scrolling, ASwipeSlidesTheWaitingPanelInFromEitherSide) {
    const auto slider = Load(Layouts::SlidingPanels)->GetComponent<ContentSlider>();
    const auto first = slider->rectTransforms[0];
    const auto second = slider->rectTransforms[1];
    slider->GetComponent<SlideEventTrigger>()->OnSlide = [&](SlideDirection way) { slider->Slide(way, true); };
    Drag(slider, {-25, 0});
    EXPECT_FALSE(slider->IsSliding()) << "the drag threshold does not count";

    // The second round starts from the state the first one leaves: swiping left brings in the
    // second panel, swiping right returns to the first.
    for (const auto& [by, shown, hidden] : {std::tuple(-45.0f, second, first), std::tuple(45.0f, first, second)}) {
        Drag(slider, {by, 0});
        // A request during a slide does not start another one and answers the panel that is
        // already coming in.
        EXPECT_EQ(slider->Slide(SlideDirection::TopToBottom, true), shown->GetSceneObject()) << "dropped";
        Step(12);
        EXPECT_EQ(slider->EnabledGameObject(), shown->GetSceneObject());
        EXPECT_LT(glm::length(shown->AnchoredPosition()), 0.01f);
        // The hidden panel waits on the side opposite to the swipe, at 100 after one to the left.
        EXPECT_NEAR(hidden->AnchoredPosition().x, by < 0 ? 100 : -100, 0.01f);
        EXPECT_FALSE(hidden->GetSceneObject()->ActiveSelf());
    }
}

TEST_F(Scrolling, DeactivationCompletesASlide) {
    const auto slider = Load(Layouts::SlidingPanels)->GetComponent<ContentSlider>();
    const auto second = slider->rectTransforms[1];
    second->SetAnchoredPosition({0, -100});
    slider->Slide(SlideDirection::TopToBottom, false);
    Step(3);
    // Three frames in, the slide is still running. Switching the object off has to finish it,
    // because no further frames would.
    slider->GetSceneObject()->SetActive(false);
    slider->GetSceneObject()->SetActive(true);
    EXPECT_FALSE(slider->IsSliding());
    EXPECT_EQ(slider->EnabledGameObject(), second->GetSceneObject());
    EXPECT_NEAR(second->AnchoredPosition().y, 0, 0.01f);
    // The array is read anew here, since a slide changes its order: entry 1 is now the panel that
    // was left, while the reference taken earlier still means the one shown.
    EXPECT_FALSE(slider->rectTransforms[1]->GetSceneObject()->ActiveInHierarchy());

    // With 0 frames a slide is complete when the call returns.
    slider->SetSlideFrameCount(0);
    EXPECT_EQ(slider->Slide(SlideDirection::TopToBottom, false)->Name(), "First");
    EXPECT_EQ(slider->EnabledGameObject()->Name(), "First");
    slider->Slide(SlideDirection::RightToLeft, false);
    // The slide before this has already brought in the other panel; the reset returns to the one
    // shown at first.
    slider->ResetrRctTransforms();
    EXPECT_EQ(slider->EnabledGameObject()->Name(), "First");
    EXPECT_TRUE(Errors().empty());
}

} // namespace
