/*
 * Tests how layout groups share out room, place their children and settle after a change. Each
 * test builds a group with a few children, changes a size, a text or a setting, and compares world
 * rectangles after a Step. Groups fill from the top while world rectangles count from the bottom,
 * so a first child has the higher y.
 */
#include "CanvasFixture.h"
#include "platform/ui/layout/ContentSizeFitter.h"
#include "platform/ui/layout/GridLayoutGroup.h"
#include "platform/ui/layout/LayoutElement.h"
#include "platform/ui/layout/LayoutRebuilder.h"
#include "platform/ui/layout/LinearLayoutGroup.h"
#include "platform/ui/text/Text.h"

namespace {

using namespace Engine;
using Testing::IsRect;
using Layout = Testing::CanvasFixture;

TEST_F(Layout, ARowGivesMinimumThenPreferredThenFlexibleRoom) {
    const auto row = Add<HorizontalLayoutGroup>();
    row->SetChildForceExpand(false, true);
    row->SetPadding({.Left = 5, .Right = 5, .Top = 10});
    row->SetSpacing(10);
    const auto first = Add<LayoutElement>({}, row);
    first->SetMinWidth(20);
    first->SetPreferredWidth(60);
    // If this ignored child counted, it would add a second gap of 10 and push the last child
    // along.
    Add<LayoutElement>({}, row)->SetIgnoreLayout(true);
    const auto second = Add<LayoutElement>({}, row);
    second->SetMinWidth(40);
    second->SetFlexibleWidth(1);
    // Padding and spacing take 20 of each width. Of 50, the remaining 30 is less than the
    // minimums, which are kept and overflow. Of 100, the 20 beyond the minimums goes to the first
    // child, which prefers more. Of 200, the first has its 60 and the flexible second takes the
    // other 120.
    constexpr float Cases[][3] = {{50, 20, 40}, {100, 40, 40}, {200, 60, 120}};
    for (const auto& [width, firstWidth, secondWidth] : Cases) {
        row->GetRectTransform()->SetOffsets({0, 0}, {width, 100});
        Step();
        EXPECT_THAT(WorldRect(first), IsRect(5, 0, firstWidth, 90));
        EXPECT_THAT(WorldRect(second), IsRect(15 + firstWidth, 0, secondWidth, 90));
    }
}

TEST_F(Layout, AFittedColumnFollowsWrappedTextAndComesToRest) {
    const auto column = Add<VerticalLayoutGroup>({0, 0, 120, 10});
    Attach<ContentSizeFitter>(column)->SetVerticalFit(FitMode::PreferredSize);
    // The text sits in a group within the column, so its height has to pass through two levels to
    // reach the fitter.
    const auto text = Add<Text>({}, Add<VerticalLayoutGroup>({}, column));
    text->SetText("One line");
    LayoutRebuilder::ForceRebuildLayoutImmediate(column->GetRectTransform());
    const float line = WorldRect(column).Height;
    EXPECT_EQ(line, 19);

    text->SetText("Enough words here to need three whole lines");
    Step();
    EXPECT_EQ(WorldRect(column).Height, 3 * line);
    EXPECT_EQ(text->CachedTextGenerator().Lines().size(), 3);
    // An idle frame must rebuild nothing. A fitter and a group that kept correcting each other
    // would show up here.
    const uint64_t rebuilds = RebuildQueue::RebuildCount();
    Step();
    EXPECT_EQ(RebuildQueue::RebuildCount(), rebuilds);

    text->GetSceneObject()->SetActive(false);
    Step();
    EXPECT_EQ(WorldRect(column).Height, 0);
}

TEST_F(Layout, ChildrenThatKeepTheirSizeAreAlignedAndReflowWhenResized) {
    const auto column = Add<VerticalLayoutGroup>();
    column->SetChildControlSize(false, false);
    column->SetChildForceExpand(false, false);
    column->SetChildAlignment(TextAnchor::LowerRight);
    const auto upper = Add<RectTransform>({0, 0, 20, 10}, column);
    const auto lower = Add<RectTransform>({0, 0, 30, 10}, column);
    Step();
    // The stack rests on the bottom right corner: the lower child fills 0 to 10 and the upper one
    // stands on it, 20 wide and so starting at 80.
    EXPECT_THAT(WorldRect(upper), IsRect(80, 10, 20, 10));
    lower->SetSizeDelta({30, 25});
    Step();
    EXPECT_THAT(WorldRect(upper), IsRect(80, 25, 20, 10));
    Destroy(lower->GetSceneObject());
    Step();
    EXPECT_THAT(WorldRect(upper), IsRect(80, 0, 20, 10));
}

TEST_F(Layout, AGridWrapsAndHonoursCornerAxisAndConstraint) {
    const auto grid = Add<GridLayoutGroup>();
    grid->SetCellSize({30, 20});
    grid->SetSpacing({5, 5});
    // Lays the grid out once while it has no children.
    Step();
    Ref<RectTransform> fifth;
    for (int i = 0; i < 5; ++i) {
        fifth = Add<RectTransform>({}, grid);
    }
    Step();
    // Three cells of 30 with two gaps of 5 fill the 100 exactly, so the fifth is the second of row
    // two: x = 35, y = 100 - 20 - 5 - 20 = 55.
    EXPECT_THAT(WorldRect(fifth), IsRect(35, 55, 30, 20));
    EXPECT_EQ(LayoutUtility::PreferredSize(*grid->GetRectTransform(), VerticalAxis), 45);
    grid->SetConstraint(GridConstraint::FixedColumnCount, 2);
    grid->SetStartCorner(GridCorner::UpperRight);
    Step();
    // With two columns filled from the right, the fifth opens row three in the right-hand column.
    // The block itself stays at the left, so that column starts at 35.
    EXPECT_THAT(WorldRect(fifth), IsRect(35, 30, 30, 20));
    // Five cells in two columns need three rows. Filled downwards, the fifth is the second of the
    // next column, which is the left one.
    grid->SetStartAxis(VerticalAxis);
    Step();
    EXPECT_THAT(WorldRect(fifth), IsRect(0, 55, 30, 20));
}

} // namespace
