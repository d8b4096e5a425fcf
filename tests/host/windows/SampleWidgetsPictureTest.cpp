// The sample's widget tour, from its own layout and code, drawn and handled as a player would.
#include "WidgetsWindow.h"
#include "base/io/File.h"
#include "host/simulated/Install.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/text/Text.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/ui/UITest.h"
#include "support/windows/Layouts.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/controls/KVNContainerItem.h"
#include "ui/widgets/list/KVNLoopListView.h"
#include "ui/widgets/scroll/KVNPageView.h"
#include "ui/widgets/text/KVNRichText.h"
#include "ui/windows/WndMgr.h"

namespace {

using namespace Engine;
using KVN::UI::ScrollViewPro;
using Testing::IsColor;

// Unlike the mail and shop fixtures, this one builds its window support itself, because the tour
// needs neither their art and texts nor a data object. Gestures adds the clicks, drags and flings
// that the tests steer by.
class SampleWidgets : public Testing::DrawTest, public Testing::Gestures {
protected:
    SampleWidgets() : DrawTest(1280, 720) {
        Simulated::Install();
        const std::string layout = "Assets/Q9/ResNew/UI/Prefab/Widgets.prefab";
        Testing::AssetFiles files;
        // The layout is registered under the same path that it has below the content folder, so
        // one string serves as both key and file name.
        files.emplace(layout, Base::AsText(Base::File::ReadBytes(Testing::SourceDir() / "sample/content" / layout)));
        Testing::InitWindows(std::move(files));
        Spawn<Camera>()->BackgroundColor = {0, 0, 0, 1};
        m_Window = KVN::UI::WndMgr::Show<Sample::WidgetsWindow>();
        EXPECT_TRUE(StepUntil(KVN::UI::WndMgr::IsAnyUIShown, 10));
        // The wait ends as soon as the window counts as shown; two more steps let it be laid out
        // and drawn before a test looks at pixels.
        Step(2);
    }

    // Paths are relative to the window's "Safe" node, the part that the notch test sees moving. A
    // path that leads nowhere gives null.
    [[nodiscard]] Ref<SceneObject> Child(std::string_view path) const {
        const auto found = m_Window->gameObject()->GetTransform()->Find("Safe/" + std::string(path));
        return found ? found->GetSceneObject() : nullptr;
    }
    // The path has to exist, since the object is used straight away; Child or Shown is the one to
    // ask when it may not.
    template <class T>
    [[nodiscard]] Ref<T> At(std::string_view path) const {
        return Child(path)->GetComponent<T>();
    }
    // Asks for the state in the hierarchy, so a widget on a hidden page counts as hidden even when
    // its own flag is on. A missing path reads as not shown.
    [[nodiscard]] bool Shown(std::string_view path) const { return Child(path) && Child(path)->ActiveInHierarchy(); }

    std::shared_ptr<Sample::WidgetsWindow> m_Window;
};

TEST_F(SampleWidgets, EachTabShowsItsWidgetsAndTheyAnswerThePlayer) {
    EXPECT_TRUE(Shown("Pages/Carousels") && !Shown("Pages/Charts") && !Shown("Pages/Controls"));
    SavePicture("sample-widgets-carousels");
    EXPECT_THAT(PixelAt(600, 545), IsColor(255, 255, 255)) << "the strip's first item, in front";
    EXPECT_THAT(PixelAt(615, 275), IsColor(255, 255, 255)) << "the ring's first item, in front";
    EXPECT_THAT(PixelAt(500, 160), IsColor(217, 102, 102)) << "the first page";

    const auto strip = At<ScrollViewPro>("Pages/Carousels/Strip");
    Fling(Testing::ScreenPoint(Child("Pages/Carousels/Strip")), {-160, 0});
    StepFor(3);
    // An index above 1 shows that the fling's momentum carried the strip past the neighbouring
    // item, not just one place on.
    EXPECT_GT(strip->CurrIndex(), 1);
    const auto pages = At<KVN::UI::KVNPageView>("Pages/Carousels/Paged");
    // Starts at -1, which is no page, so a callback that stays silent cannot be taken for page 0.
    int page = -1;
    pages->OnPageChanged = [&](int index) { page = index; };
    Drag(Testing::ScreenPoint(Child("Pages/Carousels/Paged")), {-260, 0});
    StepFor(1);
    EXPECT_EQ(page, 1);

    Click(Testing::ScreenPoint(Child("Tabs/Charts")));
    Step(2);
    EXPECT_TRUE(Shown("Pages/Charts") && !Shown("Pages/Carousels"));
    SavePicture("sample-widgets-charts");
    EXPECT_THAT(PixelAt(315, 400), IsColor(255, 128, 0)) << "the radar's values";
    EXPECT_THAT(PixelAt(1010, 223), IsColor(255, 51, 51)) << "the marker on the line";

    Click(Testing::ScreenPoint(Child("Tabs/Controls")));
    Step(2);
    const auto item = At<KVN::UI::KVNContainerItem>("Pages/Controls/Item");
    // The state is read before the click, so the check below is about the toggle and not about how
    // the layout starts.
    const bool selected = item->Selected();
    Click(Testing::ScreenPoint(Child("Pages/Controls/Item")));
    EXPECT_NE(item->Selected(), selected);
    // Both are opened before the next look, so the check and the picture cover the two unfolded at
    // the same time.
    Click(Testing::ScreenPoint(Child("Pages/Controls/Fold")));
    Click(Testing::ScreenPoint(Child("Pages/Controls/Dropdown")));
    Step(2);
    EXPECT_TRUE(Shown("Pages/Controls/Fold/List") && Shown("Pages/Controls/Dropdown/Open"));
    SavePicture("sample-widgets-controls");
    EXPECT_THAT(PixelAt(200, 530), IsColor(0, 153, 255)) << "the slider's fill";
    EXPECT_THAT(PixelAt(890, 530), IsColor(217, 89, 77)) << "the item, now unselected";
    EXPECT_THAT(PixelAt(890, 360), IsColor(128, 128, 255)) << "the folded-out list";
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(SampleWidgets, EachListRecyclesItsHundredThousandEntriesThroughAFlingAndAJump) {
    using KVN::UI::KVNLoopListView;
    Click(Testing::ScreenPoint(Child("Tabs/Lists")));
    // Later lines use the lists directly, so the test stops here if the page does not come up in
    // time.
    ASSERT_TRUE(StepUntil([this] { return Shown("Pages/Lists") && !Shown("Pages/Carousels"); }, 5));
    Step(2);
    // Each list with the way its entries run on the screen.
    const std::pair<const char*, Vector2> lists[] = {{"Pages/Lists/Down", {0, -1}},
                                                     {"Pages/Lists/Up", {0, 1}},
                                                     {"Pages/Lists/Right", {1, 0}},
                                                     {"Pages/Lists/Left", {-1, 0}}};
    for (const auto& [path, forward] : lists) {
        SCOPED_TRACE(path);
        const auto list = At<KVNLoopListView>(path);
        ASSERT_EQ(list->ItemTotalCount(), 100'000);
        // The finger starts 100 pixels along the entries' direction and moves 200 against it. For
        // "Down", with {0, -1}, it starts 100 below the list's point and ends 100 above it, which
        // pulls later entries into view.
        Fling(Testing::ScreenPoint(Child(path)) + forward * 100.0f, -forward * 200.0f);
        StepFor(2);
        EXPECT_FALSE(list->GetShownItemByItemIndex(0)) << "the first entry has gone back to the pool";
    }
    SavePicture("sample-widgets-lists-flung");

    constexpr int Target = 77'777;
    // The jumps have a loop of their own so that the picture above catches all four lists after
    // their flings and before one of them has jumped.
    for (const auto& [path, forward] : lists) {
        SCOPED_TRACE(path);
        const auto list = At<KVNLoopListView>(path);
        list->MovePanelToItemIndex(Target, 0);
        Step(2);
        const auto entry = list->GetShownItemByItemIndex(Target);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->GetComponentInChildren<Text>()->GetText(), "77777");
        // Out of 100,000 entries at most 30 objects may exist under the container, wherever the
        // list stands.
        EXPECT_LE(list->ContainerTrans()->ChildCount(), 30) << "the entries are recycled";
        // The entry's own colour, beside its label, where the viewport begins.
        const auto corners = entry->CachedRectTransform()->WorldCorners();
        // Corners 0 and 2 lie diagonally opposite, so this is a tenth of the way along the
        // diagonal. In an entry of 300 by 60 the point lies 30 and 6 from the corner, clear of
        // both the edge and the label.
        const Vector2 inside = Vector2(corners[0]) + (Vector2(corners[2]) - Vector2(corners[0])) * 0.1f;
        EXPECT_THAT(PixelAt(static_cast<int>(inside.x), static_cast<int>(inside.y)), IsColor(128, 163, 242, 6));
    }
    const auto rich = At<KVN::UI::KVNRichText>("Pages/Lists/Rich/Text");
    ASSERT_EQ(rich->Links().size(), 1u);
    SavePicture("sample-widgets-lists-jumped");
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(SampleWidgets, ANotchMovesTheWholeTourInAndItsEndMovesItBack) {
    // Measures anew at each call, so the same lambda serves before, during and after the notch.
    const auto left = [this] { return Testing::ScreenPoint(Child("Back")).x; };
    const float before = left();
    // The area starts at x = 80 and is 1200 wide, so it still ends at 1280: the left edge alone
    // moves, by the 80 pixels expected below.
    Screen::Configure({.SafeArea = Rect{80, 0, 1200, 720}});
    Step(2);
    SavePicture("sample-widgets-notch");
    // A failed EXPECT does not leave the test, so the screen is still set back below.
    EXPECT_NEAR(left(), before + 80, 1);
    Screen::Configure({});
    Step(2);
    EXPECT_NEAR(left(), before, 1);
}

} // namespace
