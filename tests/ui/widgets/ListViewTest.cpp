/*
 * Drives KVNLoopListView, and with it LoopItemShrink and ItemPosMgr, through gestures, jumps and
 * animations, and measures where entries end up on the screen. LoadList builds a 400 by 400 scroll
 * view with two prefabs and has to run before Init, which hands the list its item source. Head and
 * Tail turn world corners into distances along the list's own direction, so the parameterised
 * tests use the same numbers for all four arrangements. The source asks m_Exists on every request,
 * so a test can swap that function to make entries vanish or to change the list in the middle of a
 * fill.
 */
#include "platform/ui/canvas/CanvasGroup.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/list/KVNLoopListView.h"
#include "ui/widgets/list/LoopItemShrink.h"

#include <fmt/format.h>

#include <cmath>

namespace {

using namespace Engine;
using namespace KVN::UI;
using testing::ElementsAre;
using testing::IsEmpty;
using ItemRef = KVNLoopListView::ItemRef;

constexpr float ViewSize = 400;
// At the default size of 50 these entries reach 5,000,000 units, beyond 2^22, where a float can no
// longer hold quarters.
constexpr int Many = 100'000;
/// Floats are half a unit apart at the far end of such a list.
constexpr float Slack = 1;

class ListTest : public Testing::UITest {
protected:
    ListTest() { KVN::UI::RegisterTypes(); }

    // The settings text is pasted into the middle of a JSON object, so a non-empty one must end
    // with a comma. Small takes 40 + 4 units along the list and Large 90 + 10.
    void LoadList(std::string_view arrangement, std::string_view settings = "") {
        m_List = Load(fmt::format(R"({{"components": [
            {{"$type": "RectTransform", "SizeDelta": [400, 400]}}, {{"$type": "Image"}},
            {{"$type": "ScrollView", "Content": "./Viewport/Content", "Viewport": "./Viewport"}},
            {{"$type": "KVN.UI.KVNLoopListView", "mArrangeType": "{}", {} "mItemPrefabDataList": [
                {{"mItemPrefab": "./Small", "mPadding": 4}},
                {{"mItemPrefab": "./Large", "mPadding": 10, "mInitCreateCount": 2}}]}}],
          "children": [
            {{"name": "Viewport", "components": [{{"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1],
                "SizeDelta": [0, 0]}}], "children": [{{"name": "Content", "components": [{{"$type": "RectTransform"}}]}}]}},
            {{"name": "Small", "components": [{{"$type": "RectTransform", "SizeDelta": [40, 40]}}]}},
            {{"name": "Large", "components": [{{"$type": "RectTransform", "SizeDelta": [90, 90]}}]}}]}})",
                                  arrangement, settings))
                     ->GetComponent<KVNLoopListView>();
        const auto type = m_List->ArrangeType();
        // Unit vector on the screen, with y pointing up, from an entry to the one with the next
        // higher index. The table is indexed by the numeric value of the arrangement, so its order
        // has to follow that enum.
        m_Forward = std::array{Vector2(0, -1), Vector2(0, 1), Vector2(1, 0), Vector2(-1, 0)}[static_cast<size_t>(type)];
    }

    void Init(int count) {
        // An empty ItemRef tells the list that there is no entry at this index. Indices divisible
        // by three are Large, which holds for negative ones too: -3 is Large, -1 is Small. The
        // lambda reads m_Exists at call time, so replacing the function after Init takes effect.
        const auto source = [this](KVNLoopListView& list, int index) -> ItemRef {
            return m_Exists(index) ? list.NewListViewItem(index % 3 == 0 ? "Large" : "Small") : ItemRef();
        };
        // The default of 50 matches neither prefab (44 and 100), so the list has to correct its
        // estimated positions as entries get their real sizes.
        m_List->InitListView(count, source, LoopListViewInitParam{.itemDefaultWithPaddingSize = 50});
        Step();
    }

    /// How far an entry's leading edge is from the viewport's, on the screen.
    float Head(int index) const {
        const ItemRef item = m_List->GetShownItemByItemIndex(index);
        const auto corners = item->CachedRectTransform()->WorldCorners();
        const Vector2 middle(640, 360);
        // Corners 0 and 2 are opposite, and which of them leads depends on the arrangement, hence
        // the minimum. Projections are relative to the viewport's middle at (640, 360), so adding
        // half the view size moves the origin to its leading edge: -200 becomes 0.
        return std::min(glm::dot(Vector2(corners[0]) - middle, m_Forward),
                        glm::dot(Vector2(corners[2]) - middle, m_Forward)) +
               ViewSize / 2;
    }
    // ItemSize leaves out the padding, so the next entry starts at Tail plus Padding.
    float Tail(int index) const { return Head(index) + m_List->GetShownItemByItemIndex(index)->ItemSize(); }

    /// Consecutive entries cover the viewport without gaps, and few objects exist.
    void ExpectSound() const {
        const int first = m_List->ShownItemMinIndex();
        for (int i = 1; i < m_List->ShownItemCount(); ++i) {
            ASSERT_EQ(m_List->GetShownItemByIndex(i)->ItemIndex(), first + i);
            ASSERT_NEAR(Head(first + i), Tail(first + i - 1) + m_List->GetShownItemByIndex(i - 1)->Padding(), Slack);
        }
        const int last = m_List->ShowItemMaxIndex();
        // A gap at either edge is allowed only where the list itself ends. For an endless list the
        // total count is not positive, so in practice the Tail condition decides at the far end.
        ASSERT_TRUE(first == 0 || Head(first) <= 0) << first;
        ASSERT_TRUE(last == m_List->ItemTotalCount() - 1 || Tail(last) >= ViewSize) << last;
        // Children may include objects kept for reuse, so their number is merely bounded, while
        // the item components found must match the shown entries exactly.
        ASSERT_LE(m_List->ContainerTrans()->ChildCount(), 30);
        ASSERT_EQ(std::ssize(m_List->ContainerTrans()->GetComponentsInChildren<KVNLoopListViewItem>()),
                  m_List->ShownItemCount());
    }

    // A positive distance goes towards higher indices, because the finger moves against m_Forward.
    // The path is centred on the viewport: for 300 it runs from 150 ahead of the middle to 150
    // behind it, inside the 400 units of the view.
    void FlingBy(float distance) {
        Fling(Vector2(640, 360) + m_Forward * distance / 2.0f, -m_Forward * distance);
        // The checks run after every frame, so a gap that lasts for a single frame of the throw is
        // caught as well.
        for (int frame = 0; frame < 60 && !HasFatalFailure(); ++frame) {
            Step();
            ExpectSound();
        }
    }

    /// Answers how many frames it took.
    int Animate(int index, float offset, double deltaTime = FrameTime) {
        int calls = 0;
        auto data = LoopListAnimData::New();
        data.offset = offset;
        data.isHorizontal = !m_List->IsVertList();
        data.callBack = [&] { ++calls; };
        // Taken before MoveToIndex, because a move with nothing to do calls back from inside that
        // call and then counts as 0 frames.
        const int start = Time::FrameCount();
        m_List->MoveToIndex(index, data);
        EXPECT_TRUE(StepUntil([&] { return calls > 0; }, 10, deltaTime)) << index;
        const int frames = Time::FrameCount() - start;
        // Three more frames would expose a second callback; they are not part of the returned
        // number.
        Step(3);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(m_List->IsPlayingAnim());
        return frames;
    }

    Ref<KVNLoopListView> m_List;
    Vector2 m_Forward{0};
    // Tests replace this to remove entries or to run code while the list is asking for one.
    std::function<bool(int)> m_Exists = [](int) { return true; };
};

// Runs its tests once per arrangement and requires an empty error log after each, so tests that
// provoke errors belong to ListTest.
class ArrangedListTest : public ListTest, public testing::WithParamInterface<const char*> {
    void TearDown() override { EXPECT_THAT(Errors(), IsEmpty()); }
};

INSTANTIATE_TEST_SUITE_P(All, ArrangedListTest,
                         testing::Values("TopToBottom", "BottomToTop", "LeftToRight", "RightToLeft"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(ArrangedListTest, StaysWholeWhenFlungBothWays) {
    LoadList(GetParam());
    Init(Many);
    EXPECT_EQ(Head(0), 0);
    // Covers the beginning, the middle, and a place near the end where positions are largest and
    // floats coarsest.
    for (const int start : {0, Many / 2, Many - 150}) {
        m_List->MovePanelToItemIndex(start, 0);
        FlingBy(300);
        FlingBy(300);
        const int reached = m_List->ShownItemMinIndex();
        EXPECT_GT(reached, start + 20);
        for (int i = 0; i < 3; ++i) {
            FlingBy(-300);
        }
        EXPECT_LT(m_List->ShownItemMinIndex(), reached - 20);
    }
}

TEST_P(ArrangedListTest, JumpsLandAndStayInRange) {
    LoadList(GetParam());
    Init(Many);
    for (const int index : {77'777, 7}) {
        m_List->MovePanelToItemIndex(index, 30);
        Step(2);
        EXPECT_NEAR(Head(index), 30, Slack);
        ExpectSound();
    }
    // An index past the end is brought back to the last entry, which then rests against the far
    // edge.
    m_List->MovePanelToItemIndex(Many + 5, 0);
    Step(30);
    EXPECT_NEAR(Tail(Many - 1), ViewSize, Slack);
    ExpectSound();
    // An offset of 100 would leave a gap before the first entry, so it stays at 0. This holds
    // without a frame in between.
    m_List->MovePanelToItemIndex(0, 100);
    EXPECT_NEAR(Head(0), 0, Slack);

    // Scrolling by the normalized position bypasses the list's own jump, so the entries for the
    // new place must come from estimated positions. That explains the tolerance of 30 entries.
    m_List->ScrollRect()->SetNormalizedPosition(Vector2(0.5f));
    Step();
    EXPECT_NEAR(m_List->ShownItemMinIndex(), Many / 2, 30);
    ExpectSound();
}

TEST_P(ArrangedListTest, AnimatedScrollsTravelLandAndCallBack) {
    LoadList(GetParam());
    Init(Many);
    EXPECT_GT(Animate(100, 120), 60);
    EXPECT_NEAR(Head(100), 120, Slack);
    EXPECT_GT(Animate(20, 300), 60);
    EXPECT_NEAR(Head(20), 300, Slack);
    // The entry is already at 300, so the callback comes at once and no frame passes.
    EXPECT_EQ(Animate(20, 300), 0);

    // Frames so long that they step over the goal.
    Animate(200, 0, 0.4);
    EXPECT_NEAR(Head(200), 0, Slack);

    // The last entry cannot come to the start edge.
    for (const auto movement : {MovementType::Elastic, MovementType::Clamped}) {
        m_List->ScrollRect()->SetMovementType(movement);
        m_List->MovePanelToItemIndex(Many - 60, 0);
        Animate(Many - 1, 0);
        EXPECT_NEAR(Tail(Many - 1), ViewSize, Slack);
    }
    // With no entries there is nothing to travel to, yet the callback must still come.
    m_List->SetListItemCount(0);
    EXPECT_EQ(Animate(3, 0), 0);
}

TEST_P(ArrangedListTest, SnapsTheNearestOrTheChosenItem) {
    // With all pivots at one half, the middle of the entry is aligned with the middle of the view,
    // at 200.
    LoadList(GetParam(), R"("mItemSnapEnable": true, "mViewPortSnapPivot": [0.5, 0.5], "mItemSnapPivot": [0.5, 0.5],)");
    Init(Many);
    std::optional<int> snapped;
    int nearest = -1;
    m_List->mOnSnapItemFinished = [&](auto&, auto& item) { snapped = item.ItemIndex(); };
    m_List->mOnSnapNearestChanged = [&](auto&, auto& item) { nearest = item.ItemIndex(); };
    const auto settle = [&] {
        // Forgets an earlier snap, so that the wait ends with the next one.
        snapped.reset();
        EXPECT_TRUE(StepUntil([&] { return snapped.has_value(); }, 10));
        return snapped.value_or(-1);
    };
    const auto middle = [&](int index) { return (Head(index) + Tail(index)) / 2; };

    for (const int start : {10, Many - 500}) {
        m_List->MovePanelToItemIndex(start, 0);
        FlingBy(200);
        const int index = settle();
        EXPECT_EQ(index, nearest);
        EXPECT_NEAR(middle(index), ViewSize / 2, Slack);

        m_List->SetSnapTargetItemIndex(index + 2);
        EXPECT_EQ(settle(), index + 2);
        // Going back to the first entry is finished without a frame, so the position is checked
        // directly.
        m_List->SetSnapTargetItemIndex(index);
        m_List->FinishSnapImmediately();
        EXPECT_NEAR(middle(index), ViewSize / 2, Slack);
    }
    EXPECT_GT(Animate(Many - 300, 0), 60);

    // The last entry cannot be centred: being Large, it would end at 245 and leave 155 units
    // empty. It rests with its tail at 400 instead, and the snap must still report that it
    // finished.
    m_List->MovePanelToItemIndex(Many - 1, 0);
    m_List->SetSnapTargetItemIndex(Many - 1);
    settle();
    EXPECT_NEAR(Tail(Many - 1), ViewSize, Slack);
}

TEST_P(ArrangedListTest, AnEndlessListRunsIntoNegativeEntries) {
    LoadList(GetParam());
    // A count of -1 makes the list endless in both directions. It has no total length to show, so
    // the request for a scroll bar is turned down.
    Init(-1);
    m_List->SetSupportScrollBar(true);
    EXPECT_FALSE(m_List->SupportScrollBar());
    // The drag alone covers 300 of the view's 400 units, so the throw has to carry on for all
    // entries from 0 upwards to leave.
    FlingBy(-300);
    EXPECT_LT(m_List->ShowItemMaxIndex(), 0);
    FlingBy(300);
    FlingBy(300);
    EXPECT_GT(m_List->ShownItemMinIndex(), 0);
    // The container stays small however far the indices run.
    EXPECT_LT(glm::length(m_List->ContainerTrans()->GetRect().Size()), 1500);
}

TEST_F(ListTest, CountChangesKeepThePlaceWhereTheyCan) {
    LoadList("TopToBottom");
    Init(50);
    m_List->MovePanelToItemIndex(30, 15);
    // Setting the count it already has leaves the place alone, even with true as the second
    // argument: Head(30) is still 15 afterwards.
    m_List->SetListItemCount(50, true);
    m_List->SetListItemCount(500, false);
    EXPECT_EQ(Head(30), 15);
    // Entry 30 is gone, so the view falls back to the new end of the list.
    m_List->SetListItemCount(20, false);
    EXPECT_EQ(Tail(19), ViewSize);
    m_List->SetListItemCount(0, false);
    EXPECT_EQ(m_List->ContainerTrans()->GetRect().Height, 0);
    // With nothing shown there is no smallest index to answer, so asking for it throws.
    EXPECT_THROW((void)m_List->ShownItemMinIndex(), Base::ArgumentOutOfRangeException);
    m_List->SetListItemCount(2, false);
    EXPECT_EQ(Head(0), 0);
    EXPECT_EQ(m_List->ShownItemCount(), 2);
}

TEST_F(ListTest, RefreshesAndResizesInPlace) {
    LoadList("TopToBottom");
    Init(50);
    m_List->MovePanelToItemIndex(10, 0);
    Step();
    const int id = m_List->GetShownItemByItemIndex(11)->ItemId();
    m_List->RefreshItemByItemIndex(11);
    // A refresh asks the source again, and the object gets a higher id even if it is a reused one.
    EXPECT_GT(m_List->GetShownItemByItemIndex(11)->ItemId(), id);
    m_List->GetShownItemByItemIndex(11)->CachedRectTransform()->SetSizeDelta({40, 140});
    m_List->OnItemSizeChanged(11);
    // Entry 10 takes 40 + 4 and the resized entry 11 takes 140 + 4. The list learns of the new
    // size through OnItemSizeChanged.
    EXPECT_EQ(Head(12), 44 + 144);

    const ItemRef resized = m_List->GetShownItemByItemIndex(11);
    m_List->OnItemPrefabChanged("Small");
    // Changing the prefab destroys the objects made from it, so held references turn empty and
    // entry 11 is back at 40 + 4.
    EXPECT_FALSE(resized);
    EXPECT_EQ(Head(12), 44 + 44);

    // An entry that has gone ends the list there, and its object is not handed out twice.
    m_Exists = [](int index) { return index != 13; };
    m_List->RefreshItemByItemIndex(13);
    EXPECT_EQ(m_List->ShowItemMaxIndex(), 12);
    m_Exists = [](int) { return true; };
    // The missing entry is asked for again in the next frame, without a call from outside.
    Step();
    EXPECT_EQ(Head(10), 0);
    ExpectSound();
}

TEST_F(ListTest, TheItemSourceMayChangeTheList) {
    LoadList("LeftToRight");
    Init(30);
    // Both changes happen while the list is waiting for an entry. Asking for 29 grows the list
    // from 30 to 300; the check of the count keeps that to one time. Asking for 100 shrinks it to
    // 25, and the source still returns an object for an entry that no longer exists.
    m_Exists = [&](int index) {
        if (index == 29 && m_List->ItemTotalCount() == 30) {
            m_List->SetListItemCount(300, false);
        } else if (index == 100) {
            m_List->SetListItemCount(25, false);
        }
        return true;
    };
    for (int i = 0; i < 6; ++i) {
        FlingBy(300);
    }
    EXPECT_EQ(m_List->ShowItemMaxIndex(), 24);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(ListTest, MisuseIsReportedAndHarmless) {
    LoadList("TopToBottom", R"("mSupportScrollBar": false,)");
    // These calls come before Init and must neither crash nor log; the two errors expected at the
    // end leave no room for others.
    m_List->SetListItemCount(7);
    m_List->MovePanelToItemIndex(3, 0);
    m_List->MoveToIndex(3, {});
    m_Exists = [](int index) { return index >= 0; };
    Init(1000);
    // The second call is reported and ignored, so the count stays at 1000.
    Init(5);
    EXPECT_EQ(m_List->ItemTotalCount(), 1000);
    m_List->SetSupportScrollBar(true);
    m_List->MovePanelToItemIndex(900, 0);
    EXPECT_EQ(Head(900), 0);
    // An offset that is not a number counts as 0 and does not spoil the position.
    m_List->MovePanelToItemIndex(901, std::nanf(""));
    EXPECT_EQ(Head(901), 0);
    Spawn<KVNLoopListView>()->InitListView(1, nullptr);
    EXPECT_THAT(Errors(), ElementsAre("KVNLoopListView.InitListView method can be called only once.",
                                      "ListView Init Failed! ScrollRect component not found!"));
}

TEST_F(ListTest, ADragReportsItsFirstDirectionOnlyAndSurvivesAPause) {
    LoadList("TopToBottom");
    Init(-1);
    std::string heard;
    m_List->mOnBeginDragAction = [&] { heard += "begin "; };
    m_List->mOnDragUpAction = [&] { heard += "up "; };
    m_List->mOnDragDownAction = [&] { heard += "down "; };
    m_List->mOnEndDragAction = [&] { heard += "end"; };
    // Frames now have a scaled length of 0, which must not turn the velocity into infinity or NaN.
    Time::SetTimeScale(0);
    Press({640, 300});
    MoveTo({640, 500}, 10);
    const float before = Head(3);
    MoveTo({640, 250}, 10);
    // The finger went from 500 down to 250, and the entries follow it exactly along the list's
    // direction. The reversal is not heard as "down".
    EXPECT_NEAR(Head(3), before + 250, 0.01f);
    EXPECT_TRUE(std::isfinite(m_List->ScrollRect()->Velocity().y));
    Release();
    EXPECT_EQ(heard, "begin up end");
}

TEST_F(ListTest, CentresEntriesThatDoNotFillIt) {
    LoadList("LeftToRight", R"("m_ItemCenterIfNotEnough": true,)");
    Init(2);
    // The entries take 90 + 10 + 40 = 140 units, without the padding after the last. The remaining
    // 260 are split into 130 on either side.
    EXPECT_EQ(Head(0), 130);
    EXPECT_EQ(Tail(1), 270);
}

TEST_F(ListTest, AnItemShrinksGrowsBackAndRunsItsFirstAction) {
    const auto group = Make<CanvasGroup>();
    const auto shrink = group->GetSceneObject()->AddComponent<LoopItemShrink>();
    shrink->Init(nullptr);
    std::string heard;
    shrink->PlayShrink([&] { heard += "first"; }, false);
    // A second call during the animation is dropped together with its action.
    shrink->PlayShrink([&] { heard += "second"; }, true);
    // Scale and alpha are at one half both after 0.15 and after 0.35 in total, once on the way
    // down and once on the way back. The steps after the loop bring the total to 0.47, where alpha
    // is 1 again.
    for (const double wait : {0.15, 0.2}) {
        Step(1, wait);
        EXPECT_NEAR(shrink->GetTransform()->LocalScale().x, 0.5f, 1e-3);
        EXPECT_NEAR(group->Alpha(), 0.5f, 1e-3);
    }
    Step(2, 0.06);
    EXPECT_EQ(heard, "first");
    EXPECT_EQ(group->Alpha(), 1);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST(ItemPosMgr, FindsPositionsAndEntriesAcrossResizes) {
    ItemPosMgr positions(20);
    const auto entryAt = [&](float position) {
        std::pair<int, float> found;
        positions.GetItemIndexAndPosAtGivenPos(position, found.first, found.second);
        return found;
    };
    // Without entries the answer is entry 0 at position 0.
    EXPECT_EQ(entryAt(5), std::pair(0, 0.0f));
    positions.SetItemMaxCount(250);
    // 2605 / 20 is 130.25, so the position lies inside entry 130, which starts at 2600. One past
    // the total of 5000 gives the same answer as an empty list.
    EXPECT_EQ(entryAt(2605), std::pair(130, 2600.0f));
    EXPECT_EQ(entryAt(5001), std::pair(0, 0.0f));

    positions.SetItemSize(150, 50);
    positions.SetItemSize(220, 50);
    // Both resized entries lie before 221 and add 30 each.
    EXPECT_EQ(positions.GetItemPos(221), 221 * 20 + 60);
    positions.SetItemMaxCount(120);
    EXPECT_EQ(positions.totalSize, 2400);
    EXPECT_THROW(positions.SetItemSize(120, 1), Base::ArgumentOutOfRangeException);
    EXPECT_THROW((void)positions.GetItemPos(-1), Base::ArgumentOutOfRangeException);
    positions.SetItemMaxCount(250);
    // Shrinking to 120 and growing again keeps one of the two changed sizes and resets the other:
    // 4980 + 30.
    EXPECT_EQ(positions.GetItemPos(249), 249 * 20 + 30);
}

} // namespace
