/*
 * Moves a scroll view by drags, flings, its scrollbar and the wheel, and checks how far its
 * content has gone. The content is 1000 high in a view of 200, so it can scroll from 0 at the top
 * to 800 at the end, and most expected numbers come from that range. The normalized position runs
 * the other way, from 1 at the top to 0 at the end. Movement after a release happens in later
 * frames, so the tests step before they look.
 */
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/Scrollbar.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;

/// A view of 300 by 200 in the middle of the screen over content 1000 high, and a scrollbar 20 wide.
class ScrollViewTest : public Testing::UITest {
protected:
    ScrollViewTest() {
        m_View = Load(R"({"components": [
            {"$type": "RectTransform", "SizeDelta": [300, 200]}, {"$type": "Image"},
            {"$type": "ScrollView", "Content": "./Viewport/Content", "Viewport": "./Viewport", "Horizontal": false,
             "VerticalScrollbar": "./Bar", "VerticalScrollbarVisibility": "AutoHideAndExpandViewport"}],
          "children": [
            {"name": "Viewport", "components": [{"$type": "RectTransform", "SizeDelta": [300, 200]}],
             "children": [{"name": "Content", "components": [{"$type": "RectTransform", "AnchorMin": [0, 1],
                 "AnchorMax": [1, 1], "Pivot": [0.5, 1], "SizeDelta": [0, 1000]}]}]},
            {"name": "Bar", "components": [{"$type": "RectTransform", "AnchorMin": [1, 0], "AnchorMax": [1, 1],
                 "Pivot": [1, 0.5], "SizeDelta": [20, 0]}, {"$type": "Image"},
                 {"$type": "Scrollbar", "Direction": "BottomToTop", "HandleRect": "./Handle"}],
             "children": [{"name": "Handle", "components": [{"$type": "RectTransform", "SizeDelta": [0, 0]}]}]}]})")
                     ->GetComponent<ScrollView>();
        m_Bar = m_View->GetScrollbar(VerticalAxis);
        // One frame lets the layout settle, so that the scrollbar and the narrowed viewport are in
        // place before a test measures them.
        Step();
    }

    // The content hangs from its top edge, so its anchored y grows by as much as the view has
    // scrolled down.
    float Scrolled() const { return m_View->Content()->AnchoredPosition().y; }

    Ref<ScrollView> m_View;
    Ref<Scrollbar> m_Bar;
};

TEST_F(ScrollViewTest, FollowsADragOnItsAxisAndReportsOnlyChanges) {
    Drag(m_View, {0, 110});
    // The first 10 of the drag go into passing the threshold and do not move the content. The
    // position is then 1 - 100 / 800 = 0.875.
    EXPECT_NEAR(Scrolled(), 100, 0.01);
    EXPECT_NEAR(m_View->NormalizedPosition(VerticalAxis), 0.875, 1e-4);
    EXPECT_NEAR(m_Bar->Value(), 0.875, 1e-4);

    int reports = 0;
    m_View->ValueChanged.Add([&](Vector2) { ++reports; });
    Drag(m_View, {80, 0});
    Step(10);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(m_View->Content()->AnchoredPosition().x, 0);
}

TEST_F(ScrollViewTest, AFlingGlidesOvershootsAndSpringsBack) {
    Fling(m_View, {0, 400});
    const float released = Scrolled();
    // The finger alone does not reach the end; what follows must come from the speed it left
    // behind.
    EXPECT_LT(released, 800);
    float furthest = 0;
    for (int frame = 0; frame < 180; ++frame) {
        Step();
        furthest = std::max(furthest, Scrolled());
    }
    EXPECT_GT(furthest, 810);
    EXPECT_NEAR(Scrolled(), 800, 0.01);
    EXPECT_EQ(m_View->Velocity(), Vector2(0));
}

TEST_F(ScrollViewTest, AGlideSlowsDownAndAPressStopsIt) {
    m_View->SetVelocity({0, 200});
    Step(60);
    // The deceleration rate is the share of the speed that is left after these 60 frames.
    EXPECT_NEAR(m_View->Velocity().y, 200 * m_View->DecelerationRate(), 0.5);
    Press(m_View);
    const float held = Scrolled();
    Step(10);
    EXPECT_EQ(Scrolled(), held);
}

TEST_F(ScrollViewTest, TheMovementTypeDecidesWhatLiesBeyondAnEnd) {
    // Each case gives the position while pulled 100 past the top and the one after letting go. The
    // unrestricted case comes last because it leaves the content at -100, while the others return
    // to 0 for the next one.
    const std::tuple<MovementType, float, float> cases[] = {
        {MovementType::Clamped, 0, 0}, {MovementType::Elastic, -40, 0}, {MovementType::Unrestricted, -100, -100}};
    m_View->SetInertia(false);
    for (const auto& [type, pulled, rest] : cases) {
        m_View->SetMovementType(type);
        Press({640, 400});
        // This move of 10 just starts the drag, so the next one pulls by a full 100.
        MoveTo({640, 390});
        MoveTo({640, 290});
        EXPECT_NEAR(Scrolled(), pulled, 0.01);
        // Past the top the position exceeds 1: pulled to -40 it is 1 + 40 / 800 = 1.05.
        EXPECT_NEAR(m_View->NormalizedPosition(VerticalAxis), 1 - pulled / 800, 1e-4);
        Release();
        StepFor(2);
        EXPECT_NEAR(Scrolled(), rest, 0.01);
    }
}

TEST_F(ScrollViewTest, ADragGoesOnAfterTheContentIsRebased) {
    Press({640, 300});
    MoveTo({640, 310});
    m_View->Content()->SetAnchoredPosition({0, 500});
    PointerEventData copy;
    copy.Position = {640, 310};
    // Starts the drag afresh from the content's new place and the pointer's present one. Otherwise
    // the next move would be measured from the old start and throw the content back.
    m_View->OnBeginDrag(copy);
    // Makes the view take the new place as its last one, so the jump to 500 is not mistaken for
    // speed in the next step.
    m_View->Rebuild(CanvasUpdate::PostLayout);
    Step();
    EXPECT_EQ(m_View->Velocity(), Vector2(0));
    MoveTo({640, 330});
    EXPECT_NEAR(Scrolled(), 520, 0.01);
    Release();
    Step(5);
    // The pointer's own drag is still the live one: its release lets the content glide on from
    // 520.
    EXPECT_GT(Scrolled(), 521);
}

TEST_F(ScrollViewTest, TheScrollbarAndTheWheelMoveIt) {
    EXPECT_FLOAT_EQ(m_Bar->Size(), 0.2f);
    // The handle is 0.2 * 200 = 40 high and has 160 to travel. Moving it by 80 is half of that, so
    // the content goes to half of 800.
    Drag(m_Bar->HandleRect(), {0, -80});
    EXPECT_NEAR(Scrolled(), 400, 0.1);
    // This is on the bar below the handle, which now covers y 340 to 380. A click there moves by
    // one view height, 200, and does not jump to the pointer.
    Click({780, 265});
    EXPECT_NEAR(Scrolled(), 600, 0.1);

    Input::FeedMouseMove({640, 360});
    Input::FeedScroll({0, 2});
    Step();
    // Two notches up take the content back by 30 each.
    EXPECT_NEAR(Scrolled(), 540, 0.1);
}

TEST_F(ScrollViewTest, TheScrollbarGivesItsRoomBackWhenAllFits) {
    // The bar takes 20 of the 300 as long as it is shown.
    EXPECT_EQ(m_View->ViewBounds().Width, 280);
    m_View->Content()->SetSizeDelta({0, 50});
    Step(2);
    EXPECT_FALSE(m_Bar->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(m_View->ViewBounds().Width, 300);
    EXPECT_NEAR(Scrolled(), 0, 0.01);
    // With nothing to scroll the position is 0 on both axes, although the content rests at its
    // top, where it would otherwise be 1.
    EXPECT_EQ(m_View->NormalizedPosition(), Vector2(0));
}

} // namespace
