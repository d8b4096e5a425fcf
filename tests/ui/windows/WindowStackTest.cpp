/*
 * Tests the window manager through windows that write their lifecycle hooks into one shared trace.
 * A Look describes how a window behaves; With wraps it as window data, Panel copies it in OnInit,
 * and Open shows the window and steps until the top one has finished loading. Game classes
 * registered through reflection supply the map switches and the mask layer, so their state shows
 * what the manager asked for. Many tests finish with a common check that no window, background,
 * layout reference or temporary texture remains.
 */
#include "app/session/GameAppBase.h"
#include "base/reflect/Class.h"
#include "platform/render/Texture.h"
#include "platform/ui/graphics/RawImage.h"
#include "resources/facade/ResourceMgr.h"
#include "support/ui/UITest.h"
#include "support/windows/Layouts.h"
#include "ui/windows/CameraUtils.h"
#include "ui/windows/UICommonBluredBackground.h"
#include "ui/windows/UICommonFakeBackground.h"
#include "ui/windows/UIMgr.h"
#include "ui/windows/WndMgr.h"

namespace {

using namespace KVN;
using namespace KVN::UI;
using Kind = EPopPanelType;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Shared by all panels so that the order of hooks across different windows can be compared. The
// fixture empties it before each test.
std::vector<std::string> s_Trace;

/// The game's side: its map and the layer that gives a mask its area.
struct Map {
    static inline bool Zoom = true;
    static inline bool Camera = true;
};

// Stands in for the layer that the manager finds by its registered name. Its two flags are reached
// through reflection, so the names given at registration matter as much as the members.
struct MaskLayer : Engine::Image {
    bool BlockClick = false;
    bool BlockDrag = false;

    void OnCreate() override {
        Image::OnCreate();
        GetRectTransform()->StretchOverParent();
        // As the first sibling the mask lies beneath the window's other children, which therefore
        // get a click before it does.
        GetTransform()->SetAsFirstSibling();
    }
};

void RegisterGameCode() {
    struct Cameras {};
    {
        const Reflect::ModuleScope module("MapCore");
        Reflect::Class<Cameras>("KVN.Map.MapCameraMgr").Method("EnableCameraZoom", +[](bool on) { Map::Zoom = on; });
    }
    const Reflect::ModuleScope module("KVN.Core.Runtime");
    Reflect::Class<Map>("KVN.Map.MapMgr")
        .Method(
            "SetCameraEnable", +[](bool on) { Map::Camera = on; })
        .Method("GetCameraEnable", +[] { return Map::Camera; });
    Reflect::Class<MaskLayer>("KVN.UI.KVNUIMaskLayer")
        .Base<Engine::Image>()
        .Field("BlockClick", &MaskLayer::BlockClick)
        .Field("BlockDrag", &MaskLayer::BlockDrag);
}

// An aggregate, so a test names just the members that differ from the defaults. Designated
// initializers must follow the order of declaration, so reordering the members breaks the callers.
struct Look {
    EPopPanelType Kind = Kind::FullScreen;
    std::string Layout = "Panel";
    bool Sync = false;
    bool Animated = false;
    std::function<void()> Hidden;
    std::function<void()> Loaded;
    /// Set to some text once the layout is in place.
    std::vector<std::string> Texts;
    /// Listened to for clicks once the layout is in place.
    std::vector<std::string> Buttons;
};

struct PanelData : UIData, Look {};

UIDataPtr With(Look look) {
    auto data = std::make_shared<PanelData>();
    // Assigns the Look part alone and leaves the UIData base as it was constructed.
    static_cast<Look&>(*data) = std::move(look);
    return data;
}

class Panel : public UIBase {
public:
    // Answer to the manager's question whether the hide animation is over; a test sets it by hand
    // to end the animation.
    bool AnimationDone = false;

    bool NeedHideAnimation() const override { return m_Look.Animated; }
    void ReShow() override { Note("reshow"); }

private:
    std::string assetPath() const override { return m_Look.Layout; }
    bool SyncLoad() const override { return m_Look.Sync; }
    bool IsHideAnimationDone() override { return AnimationDone; }
    void OnInit() override {
        // The cast is to a reference, so data of another type throws. This has to run before the
        // layout path and the sync flag are read, because both come from m_Look.
        m_Look = dynamic_cast<PanelData&>(*InitData());
        SetPopPanelType(m_Look.Kind);
    }
    void OnLoad() override {
        // The entry and the test's hook come first. If the hook throws, the listeners below are
        // not added and a click on Ok cannot close that window.
        Note("load", m_Look.Loaded);
        AddListener(EventTriggerType::Click, "Ok", [this](auto, auto&) { OnReturn(); });
        for (const std::string& path : m_Look.Texts) {
            SetText(path, "text");
        }
        for (const std::string& path : m_Look.Buttons) {
            AddListener(EventTriggerType::Click, path, [](auto, auto&) {});
        }
    }
    void OnShown() override { Note("shown"); }
    void OnHidden() override { Note("hidden", m_Look.Hidden); }
    void OnFocus() override { Note("focus"); }
    void OnLostFocus() override { Note("blur"); }
    void OnDestroyed() override { Note("destroyed"); }
    void Note(const std::string& what, const std::function<void()>& then = {}) {
        // Recorded before the hook runs, so the entry is there even if the hook throws or opens
        // and closes windows, and its place in the order is that of the event itself.
        s_Trace.push_back(Name() + " " + what);
        if (then) {
            then();
        }
    }

    Look m_Look;
};

// Separate classes let tests address windows by type. Shown without a name, such a window goes by
// its class name in the trace.
class Reward : public Panel {};
class Letter : public Panel {};

class Windows : public Testing::EngineTest, public Testing::Gestures {
protected:
    // Ok hits the button that closes a panel, while Outside lies beyond the panel, on a mask, the
    // background or nothing.
    static inline const Engine::Vector2 Ok{640, 260};
    static inline const Engine::Vector2 Outside{50, 50};

    Windows() {
        // The game's side and the trace are this file's own, and stay as an earlier test left them.
        Map::Zoom = Map::Camera = true;
        s_Trace.clear();
        // Panel is a working layout. Broken names a class that does not exist, and Misspelt has a
        // real class with a wrong field name, so they fail at different stages.
        Testing::InitWindows({{Testing::LayoutPath("Panel"), Testing::PanelLayout()},
                              {Testing::LayoutPath("Broken"), R"({"components": [{"$type": "NoSuchClass"}]})"},
                              {Testing::LayoutPath("Misspelt"),
                               R"({"components": [{"$type": "RectTransform", "SizeDleta": [1, 1]}]})"}});
        RegisterGameCode();
    }

    // Returns after the window has settled. Tests that need the state during loading call
    // WndMgr::Show directly.
    static std::shared_ptr<Panel> Open(const std::string& name, Look look = {}) {
        auto window = WndMgr::Show<Panel>(name, With(std::move(look)));
        Settle();
        return window;
    }
    static void Settle() {
        // Waits for the top window only; a lower one may still be loading. The three extra frames
        // let work that was put off, such as the destruction of closed windows, take place.
        EXPECT_TRUE(StepUntil([] { return !WndMgr::GetTop() || !WndMgr::GetTop()->IsLoading(); }, 10));
        Step(3);
    }
    static std::string Top() { return WndMgr::GetTop() ? WndMgr::GetTop()->Name() : ""; }
    // Hands over the trace and leaves it empty, so the next check sees just what happened since.
    static std::vector<std::string> TakeTrace() { return std::exchange(s_Trace, {}); }
    // Zero also stands for a layout that the asset manager does not hold.
    static int References(const std::string& layout = "Panel") {
        const auto asset = ResourceMgr::AssetManager::FindAsset(Testing::LayoutPath(layout));
        return asset ? asset->references() : 0;
    }
    // The steps come first because closing is not finished in the frame that asks for it. A leaked
    // reference, texture or map switch is caught here even if the test itself did not look for it.
    static void ExpectNothingHeld() {
        Step(3);
        EXPECT_TRUE(WndMgr::IsUIStackEmpty());
        EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown());
        EXPECT_TRUE(Map::Zoom);
        EXPECT_TRUE(Map::Camera);
        EXPECT_EQ(References(), 0);
        EXPECT_EQ(Engine::RenderTexture::TemporariesInUse(), 0);
        EXPECT_EQ(WndMgr::GetNormalGroupRoot()->GetTransform()->ChildCount(), 0);
    }
};

TEST_F(Windows, AStackIsCoveredAndUnwoundByClicks) {
    const auto city = Open("City", {.Kind = Kind::FullScreenAndCloseMapCamera});
    EXPECT_FALSE(Map::Camera);
    const auto shop = Open("Shop", {.Kind = Kind::Mask});
    const auto tip = Open("Tip", {.Kind = Kind::PopUp});
    // The lower window loses focus as soon as the next is requested, before the new layout loads.
    // No "hidden" appears for it, since being covered is not being closed.
    EXPECT_THAT(TakeTrace(), ElementsAre("City load", "City shown", "City blur", "Shop load", "Shop shown", "Shop blur",
                                         "Tip load", "Tip shown"));
    // The city is left out because the shop's kind covers it, while the shop stays listed beneath
    // a pop-up. All three use the same layout, hence three references further down.
    EXPECT_EQ(WndMgr::PrintShownUIName(), "NormalShop:Shop;Tip:Tip;\n");
    EXPECT_THAT((std::array{city->CanvasOrder(), shop->CanvasOrder(), tip->CanvasOrder()}), ElementsAre(100, 101, 102));
    EXPECT_TRUE(tip->gameObject()->GetComponentInChildren<MaskLayer>()->BlockDrag);
    EXPECT_TRUE(WndMgr::IsCommonBlurredBackgroundShown());
    EXPECT_EQ(References(), 3);

    Click(Outside);
    // Focus returns to the shop before the closed window is destroyed.
    EXPECT_THAT(TakeTrace(), ElementsAre("Tip hidden", "Shop focus", "Tip destroyed"));
    Click(Outside);
    EXPECT_EQ(Top(), "Shop") << "this kind's mask only blocks";
    Click(Ok);
    EXPECT_TRUE(WndMgr::IsUIOnTop(*city));
    EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown());
    // The blurred background is gone, but the city is still open and keeps the map's zoom off.
    EXPECT_FALSE(Map::Zoom);
    Click(Ok);
    ExpectNothingHeld();
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Windows, TheWindowOnTopDecidesTheBackgroundWhateverArrivesFirst) {
    // Each pair is shown within one frame, so the lower window's layout arrives under the upper one.
    WndMgr::Show<Panel>("Page", With({.Kind = Kind::FullScreen}));
    WndMgr::Show<Panel>("Offer", With({.Kind = Kind::Mask}));
    Settle();
    EXPECT_TRUE(WndMgr::IsCommonBlurredBackgroundShown());
    EXPECT_FALSE(Map::Camera);
    EXPECT_EQ(WndMgr::PrintShownUIName(), "NormalOffer:Offer;\n");
    Click(Ok);
    EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown());
    EXPECT_EQ(WndMgr::PrintShownUIName(), "NormalPage:Page;\n");

    WndMgr::Show<Panel>("Shop", With({.Kind = Kind::Mask}));
    WndMgr::Show<Panel>("Tip", With({.Kind = Kind::PopUp}));
    Settle();
    EXPECT_TRUE(WndMgr::IsCommonBlurredBackgroundShown()) << "the shop's, below a pop-up";
    // Removes the tip and leaves the shop, so the full-screen inbox comes to lie directly over a
    // window that wants the background.
    WndMgr::Pop();
    WndMgr::Show<Panel>("Inbox", With({.Kind = Kind::FullScreen}));
    WndMgr::Show<Panel>("Tip", With({.Kind = Kind::PopUp}));
    Settle();
    EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown()) << "the inbox covers the shop";
    WndMgr::HideAll();
    ExpectNothingHeld();
}

TEST_F(Windows, ClosingTheLastShownWindowClearsTheScreenWhileAnotherStillLoads) {
    int emptied = 0;
    Listen(WndMgr::OnUIStackEmpty, [&] { ++emptied; });
    Open("Tip", {.Kind = Kind::PopUp});
    WndMgr::Show<Panel>("Shop", With({.Kind = Kind::Mask}));
    // Called without settling in between, so the shop is still loading when the only visible
    // window goes. The stack is not empty, yet the event fires and the zoom returns.
    WndMgr::Hide("Tip");
    EXPECT_EQ(emptied, 1) << "no window is shown while the shop loads";
    EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown());
    EXPECT_TRUE(Map::Zoom);
    Settle();
    EXPECT_EQ(Top(), "Shop");
    Click(Ok);
    ExpectNothingHeld();
}

TEST_F(Windows, ABackgroundThatComesBackBringsAPicture) {
    // Being shown is not enough: the image must be enabled and hold a texture, or the background
    // would return blank.
    const auto picture = [] {
        const auto image = WndMgr::CommonBlurredBackground()->GetComponentInChildren<Engine::RawImage>();
        return WndMgr::IsCommonBlurredBackgroundShown() && image->Enabled() && image->GetTexture();
    };
    Open("Shop", {.Kind = Kind::Mask});
    EXPECT_TRUE(picture());
    Open("Page", {.Kind = Kind::FullScreen});
    EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown());
    WndMgr::Pop();
    EXPECT_TRUE(picture()) << "after a window without one";
    WndMgr::PushGroup("Battle");
    WndMgr::PopGroup();
    EXPECT_TRUE(picture()) << "after another group";
    WndMgr::Pop();
    ExpectNothingHeld();
}

TEST_F(Windows, ATextOrListenerByAPathThatTheLayoutLacksIsOneErrorNamingBoth) {
    ClearLog();
    // Four paths, three errors. Board/Title and Board/Nope do not exist and Board has no Text,
    // whereas Board/Ok is found and stays silent. The log is cleared first because the list is
    // compared as a whole.
    Open("Panel", {.Texts = {"Board/Title", "Board"}, .Buttons = {"Board/Nope", "Board/Ok"}});
    EXPECT_THAT(Errors(), ElementsAre("[UIBase] Failed to GetComponent Text in Board/Title (layout 'Panel' of window "
                                      "Panel: no object at that path)",
                                      "[UIBase] Failed to GetComponent Text in Board (layout 'Panel' of window Panel: "
                                      "the object at that path has no such component)",
                                      "[UIBase] Failed to find EventTriggerListener on Board/Nope. (layout 'Panel' of "
                                      "window Panel: no object at that path)"));
    WndMgr::Pop();
    ExpectNothingHeld();
}

TEST_F(Windows, AClassOfTheGameCodeOpensOnlyIfItIsAWindow) {
    struct Ledger {};
    const Reflect::ModuleScope module("Game");
    // Letter is registered with UIBase as its base and Ledger without one. That registration
    // decides: Ledger gives null and an error, Letter opens and can then be found by its C++ type.
    Reflect::Class<Letter>("Game.Letter").Base<UIBase>();
    Reflect::Class<Ledger>("Game.Ledger");
    EXPECT_EQ(WndMgr::Show(WindowClass(*Reflect::Find("Game.Ledger")), With({})), nullptr);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Ledger is not a window class"));
    const WindowPtr letter = WndMgr::Show(WindowClass(*Reflect::Find("Game.Letter")), With({.Kind = Kind::PopUp}));
    Settle();
    EXPECT_EQ(WndMgr::Get<Letter>(), letter);
    EXPECT_TRUE(letter->IsLogicShown());
    Click(Outside);
    ExpectNothingHeld();
}

TEST_F(Windows, TheBackgroundTakesAClickAndAPopUpsMaskADrag) {
    Open("Plain", {.Kind = Kind::Other});
    Open("Tip", {.Kind = Kind::PopUp});
    // The drag begins on the pop-up's mask and closes that window alone. The click that follows
    // reaches the background and closes the plain one.
    Drag(Outside, {100, 0});
    EXPECT_EQ(Top(), "Plain");
    Click(Outside);
    ExpectNothingHeld();
}

TEST_F(Windows, ShowingAnOpenWindowRaisesItOnlyFromBelow) {
    int shows = 0;
    Listen(WndMgr::OnShowUI, [&] { ++shows; });
    const auto first = Open("A", {.Sync = true});
    // A synchronous load reports "shown" twice, and the event is raised twice as well.
    EXPECT_THAT(TakeTrace(), ElementsAre("A load", "A shown", "A shown"));
    EXPECT_EQ(shows, 2);
    const auto second = Open("B");
    TakeTrace();
    // The first call raises A above B and blurs B. The second finds A on top already and adds
    // nothing to the trace.
    EXPECT_EQ(Open("A"), first);
    EXPECT_EQ(Open("A"), first);
    EXPECT_THAT(TakeTrace(), ElementsAre("A reshow", "B blur"));
    EXPECT_GT(first->CanvasOrder(), second->CanvasOrder());
    EXPECT_FALSE(second->IsLogicShown());

    // The name belongs to a window of another class, so the request is refused with null, and
    // neither window gets a hook call.
    EXPECT_EQ(WndMgr::Show<Reward>("B", With({}), true), nullptr);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "another class"));
    EXPECT_THAT(TakeTrace(), IsEmpty());
}

TEST_F(Windows, AnExclusivePopUpStandsAlone) {
    Open("A");
    // Exclusive works in both directions: opening the menu closes A, and opening B closes the
    // menu.
    Open("Menu", {.Kind = Kind::PopUpMaskExclusive});
    EXPECT_FALSE(WndMgr::Exist("A"));
    Open("B");
    EXPECT_FALSE(WndMgr::Exist("Menu"));
}

TEST_F(Windows, PopUpsComeOneAtATimeAndPauseDropsTheRest) {
    WndMgr::ShowPop<Panel>("Named", With({.Kind = Kind::PopUp}));
    // This request waits in the queue, and its window comes up as "Reward", not under the name
    // passed here. The first request, which does not have to wait, keeps its name.
    WndMgr::ShowPop<Reward>("Ignored", With({.Kind = Kind::PopUp}));
    WndMgr::ShowPop<Letter>(With({.Kind = Kind::PopUp}));
    for (const char* name : {"Named", "Reward"}) {
        Settle();
        EXPECT_EQ(WndMgr::PrintShownUIName(), fmt::format("Normal{0}:{0};\n", name));
        if (Top() == "Reward") {
            // Raised while Reward is open, the pause drops the waiting Letter but not the open
            // window. The click then closes Reward and nothing follows.
            GameAppBase::ApplicationPauseEvent.Raise();
        }
        Click(Outside);
    }
    ExpectNothingHeld();
}

TEST_F(Windows, ALateLayoutIsDiscardedAndAdvancesNothing) {
    WndMgr::ShowPop<Reward>(With({}));
    WndMgr::ShowPop<Reward>(With({}));
    WndMgr::ShowPop<Letter>(With({}));
    ASSERT_TRUE(WndMgr::GetTop()->IsLoading());
    // Without a layout there is no canvas to ask, so the order is 0 and the scale 1.
    EXPECT_EQ(WndMgr::GetTop()->CanvasOrder(), 0);
    EXPECT_EQ(UIBaseExtensions::GetCanvasScreenScale(WndMgr::GetTop().get()), Engine::Vector2(1));
    // The first Reward goes while its layout is on the way, so it is destroyed without a load
    // entry, and the second takes its place. Neither the late layout nor the Restart gives a
    // second load, and Letter stays in the queue.
    WndMgr::Pop();
    WndMgr::GetTop()->Restart();
    Settle();
    EXPECT_EQ(Top(), "Reward");
    EXPECT_THAT(TakeTrace(), ElementsAre("Reward destroyed", "Reward load", "Reward shown"));
    EXPECT_EQ(References(), 1);
    WndMgr::HideAll();
    ExpectNothingHeld();
}

TEST_F(Windows, ALayoutWithAFieldItsClassLacksIsReportedForThatFieldAndNotAsAPathToCheck) {
    // The bundle holds the layout, so the hint to check the letter case and the path of its name would mislead.
    ClearLog();
    WndMgr::ShowPop<Reward>(With({.Kind = Kind::Mask, .Layout = "Misspelt"}));
    Settle();
    const std::vector<std::string> errors = Errors();
    EXPECT_THAT(errors, Contains(HasSubstr("Engine.RectTransform has no stored field 'SizeDleta'")));
    EXPECT_THAT(errors, Contains(HasSubstr(Testing::LayoutPath("Misspelt"))));
    EXPECT_THAT(errors, Not(Contains(HasSubstr("请检查大小写和资源路径"))));
    WndMgr::HideAll();
    ExpectNothingHeld();
}

TEST_F(Windows, ALayoutThatFailsToLoadBlocksNothing) {
    for (const char* layout : {"Missing", "Broken"}) {
        // Each failure is tried with deferred and immediate loading, as both must log the error,
        // release the layout and let the queue move on to Letter.
        for (const bool sync : {false, true}) {
            ClearLog();
            WndMgr::ShowPop<Reward>(With({.Kind = Kind::Mask, .Layout = layout, .Sync = sync}));
            WndMgr::ShowPop<Letter>(With({}));
            Settle();
            EXPECT_TRUE(Logged(Engine::LogType::Error, Testing::LayoutPath(layout)));
            // Only a layout that is not there is said to be missing from the folder, with the class that names it.
            EXPECT_EQ(Logged(Engine::LogType::Error, Base::Format("The window class Reward (window Reward) names the "
                                                                  "layout '{0}', and no '{0}.prefab' is in the "
                                                                  "layouts folder",
                                                                  layout)),
                      std::string_view(layout) == "Missing")
                << layout;
            EXPECT_EQ(Top(), "Letter");
            Click(Ok);
            ExpectNothingHeld();
            EXPECT_EQ(References(layout), 0);
        }
    }
}

TEST_F(Windows, HooksMayThrowCloseAndOpen) {
    // The exception is caught and logged under the class name, and the window still counts as
    // loaded.
    EXPECT_TRUE(Open("Faulty", {.Loaded = [] { throw Base::Exception("no data"); }})->IsLoaded());
    EXPECT_TRUE(Logged(Engine::LogType::Error, "[Panel] Failed to load ui, no data"));
    // This window closes itself from inside its own load hook, so the one below must be on top
    // again and the map camera back on.
    Open("Shy", {.Kind = Kind::FullScreenAndCloseMapCamera, .Loaded = [] { WndMgr::Pop(); }});
    EXPECT_EQ(Top(), "Faulty");
    // Opens a window while the group is being closed. The new Letter must survive that pass and be
    // the only one left.
    Open("Parting", {.Hidden = [] { WndMgr::Show<Letter>(With({})); }});
    WndMgr::HideAllCurGroup();
    Settle();
    EXPECT_EQ(WndMgr::PrintShownUIName(), "NormalLetter:Letter;\n");
    Click(Ok);
    ExpectNothingHeld();
}

TEST_F(Windows, AnAnimatedHideEndsWithItsAnimationOrANewShow) {
    const auto first = Open("A", {.Animated = true});
    WndMgr::Hide("A");
    Step(5);
    // The manager has let go of the window, but its object stays active as long as the animation
    // reports that it is not done.
    EXPECT_FALSE(WndMgr::Exist("A"));
    EXPECT_TRUE(first->gameObject()->ActiveSelf());
    // Showing the same name again does not wait for the old animation: the first window is
    // destroyed and a new one made.
    const auto second = Open("A", {.Animated = true});
    EXPECT_TRUE(first->IsDestroyed());
    Click(Ok);
    second->AnimationDone = true;
    ExpectNothingHeld();
}

TEST_F(Windows, APushedGroupTakesOverUntilItIsPopped) {
    // The fixture has already started the manager, so calling Init again must not add a second set
    // of roots.
    WndMgr::Init();
    EXPECT_EQ(UIMgr::UIRoot()->GetTransform()->ChildCount(), 3) << "the background and two groups";
    const auto below = Open("Below", {.Kind = Kind::Bubble});
    WndMgr::PushGroup("Battle");
    Click(Outside);
    // Exist looks through the groups below as well, while Get by name searches just the current
    // one. The click does not reach the window under the pushed group.
    EXPECT_TRUE(WndMgr::Exist("Below"));
    EXPECT_EQ(WndMgr::Get("Below"), nullptr);
    Open("Report", {.Kind = Kind::Mask});
    const auto leaving = Open("Leaving", {.Animated = true});
    WndMgr::Pop();
    const auto proxy = WndMgr::AddProxy<Reward>("Hud", With({.Sync = true}));
    // A proxy is also found by a base class: Reward is asked for as Panel.
    EXPECT_EQ(WndMgr::GetProxy<Panel>(), proxy);
    const auto shared = WndMgr::AddProxyToCommonGroup<Letter>("", With({.Kind = Kind::PopupNoMask, .Sync = true}));

    // Takes with it what belongs to the group, including the proxy and a window whose animation
    // would never end. The proxy in the common group survives and has to be destroyed by hand
    // below.
    WndMgr::PopGroup();
    Step(4);
    EXPECT_TRUE(proxy->IsDestroyed());
    EXPECT_TRUE(leaving->IsDestroyed());
    EXPECT_TRUE(shared->IsLogicShown());
    EXPECT_TRUE(Map::Zoom);
    EXPECT_THAT(Errors(), IsEmpty());
    // The last group cannot be popped; the attempt logs an error. The check for an empty error
    // list therefore stands before it.
    WndMgr::PopGroup();
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Only One Group"));
    shared->Destroy();
    Click(Outside);
    ExpectNothingHeld();
}

TEST_F(Windows, AStillOfTheMapFollowsItsWindow) {
    const auto layout = Testing::InstantiateLayout(R"({"components": [{"$type": "Canvas"}, {"$type": "RawImage"},
        {"$type": "KVN.UI.UICommonFakeBackground", "m_ImageBackground": "."}]})");
    const auto still = layout->GetComponent<UICommonFakeBackground>();
    const auto image = layout->GetComponent<Engine::RawImage>();
    const auto window = Open("A");
    // Ties the picture to the window: hiding the window switches the image off a frame later,
    // without a call to the still. Hiding the still afterwards must do no harm.
    still->Show(window);
    EXPECT_EQ(image->GetTexture()->Width(), 320);
    EXPECT_FALSE(Map::Camera);
    window->Hide();
    Step();
    EXPECT_FALSE(image->Enabled());
    still->Hide();
    WndMgr::Pop();
    ExpectNothingHeld();
}

class NoWindowManager : public Testing::EngineTest {
protected:
    // An earlier test of the process may have started the manager.
    NoWindowManager() { WndMgr::ForgetAll(); }
};

// With the manager forgotten, requests return null or false instead of failing, so callers can run
// before it has been started.
TEST_F(NoWindowManager, AnswersNothing) {
    EXPECT_EQ(WndMgr::Show<Panel>(), nullptr);
    EXPECT_EQ(WndMgr::AddProxyToCommonGroup<Panel>(), nullptr);
    EXPECT_FALSE(WndMgr::Pop());
    EXPECT_FALSE(WndMgr::IsCommonBlurredBackgroundShown());
    EXPECT_FALSE(CameraUtils::CameraWillBeDisabled());
}

} // namespace
