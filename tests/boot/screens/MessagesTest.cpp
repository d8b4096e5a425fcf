/*
 * Drives the boot screens' message hooks and checks what the player sees and which callbacks run.
 * A test shows a box or window through a hook, simulates clicks on its layout, then compares the
 * show events and actions gathered in m_Events, where their order matters as much as their
 * presence. DefaultHooks works on the restored defaults without a screen, BootBox adds the sample
 * content and the prepared box, and BootWindows sets up the window managers on top of that. The
 * boxes come from one shared instance, so showing another replaces the one before.
 */
#include "ScreenTest.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LogoLoading.h"
#include "boot/screens/LogoMessage.h"
#include "boot/screens/UILoginProtocol.h"
#include "config/format/Timestamps.h"
#include "platform/engine/Application.h"
#include "ui/messages/UIMsgBox.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/windows/UIMgr.h"
#include "ui/windows/WndMgr.h"

namespace {

using Box = LogoMessage::LogoMessage;
using Colors = LogoMessage::ButtonColorGroup;
using Hooks = UI::CommonMsgUIProxy;
using KVN::Boot::ChildAt;
using KVN::UI::WndMgr;
using testing::ElementsAre;
using testing::IsEmpty;
using UI::UILoginProtocol;
using enum LogoMessage::EMsgBoxType;

/// The hooks as at launch, whichever box an earlier test put in their place.
struct DefaultHooks : Testing::EngineTest {
    DefaultHooks() { Hooks::RestoreDefaults(); }
};

// The defaults answer without asking anybody: retry runs at once, the bond question is answered
// with no, and a null callback is accepted. ShowPhoneLogin runs its callback before it throws, so
// "phone" is in the list, while ShowFixAssetConfirm throws without running "repair".
TEST_F(DefaultHooks, LetTheCallersFlowGoOnOrThrow) {
    std::vector<std::string> calls;
    Hooks::ShowInternalErrorMessage([&] { calls.push_back("retry"); }, "E42");
    EXPECT_TRUE(Logged(Engine::LogType::Error, "关键步骤发生错误:E42, "));
    Hooks::ShowNetworkError(nullptr);
    Hooks::ShowAccountAlreadyBondMessage([&](bool yes) { calls.push_back(yes ? "yes" : "no"); });
    EXPECT_THROW(Hooks::ShowPhoneLogin([&](auto&&...) { calls.push_back("phone"); }), UI::NotImplementedException);
    EXPECT_THROW(Hooks::ShowFixAssetConfirm([&] { calls.push_back("repair"); }), UI::NotImplementedException);
    EXPECT_FALSE(Hooks::ShowUpdateMessage(7).MoveNext());

    // This callback has not run when the hook returns, so "later" shows up in the list only after
    // the task is awaited.
    const auto tip = Hooks::ShowOtherDeviceLoginTip([&] { calls.push_back("later"); }, "");
    EXPECT_THAT(calls, ElementsAre("retry", "no", "phone"));
    Await(tip);
    EXPECT_EQ(calls.back(), "later");
}

class BootBox : public Testing::ScreenTest {
protected:
    // The content is loaded before the box is prepared from it, and the listener is added last, so
    // m_Events starts with the first box that a test shows.
    BootBox() {
        LoadSample();
        KVN::LogoLoading::Prepare(KVN::LogoLoading::LogoPartMessageBox);
        Listen(Box::onLogoMessageShow, [this](bool shown) { m_Events.push_back(shown ? "shown" : "hidden"); });
    }

    static std::string Button(std::string color) { return Board + "/Content/ButtonGroup/Btn" + color + "M1"; }
    Box::Action Note(std::string what) {
        return [this, what] { m_Events.push_back(what); };
    }
    // A frame passes before the button is looked up, so the click meets the layout as the last
    // show left it.
    void Tap(std::string color) {
        Step();
        Click(At(Button(color)));
    }

    static inline const std::string Board = "LogoMessage/Root/Board";
    std::vector<std::string> m_Events;
};

// Expected strings start with "x" if the close button shows, then list the visible buttons by
// colour with the data they got. For two_nc with GreenGold, " Gold=2 Green=1" means that green
// took the first button's data and gold the second's. A group that does not suit a single button
// falls back to blue, as RedGreen does with one_nc, and zero_nc still keeps its close button.
TEST_F(BootBox, TypeAndColoursChooseTheButtons) {
    const struct {
        LogoMessage::EMsgBoxType Type;
        Colors Group;
        std::string Shown;
    } cases[] = {{zero, Colors::Red, "x"},
                 {zero_nc, Colors::Default, "x"},
                 {one, Colors::Golden, "x Gold=1"},
                 {one_nc, Colors::RedGreen, " Blue=1"},
                 {two, Colors::Red, "x Blue=1 Red=2"},
                 {two_nc, Colors::Default, " Blue=2 Gold=1"},
                 {two_nc, Colors::GreenGold, " Gold=2 Green=1"}};
    for (const auto& each : cases) {
        Box::Instance()->ShowMessage(each.Type, "Title", "", {{.str = "1"}}, {{.str = "2"}}, each.Group);
        std::string shown = Shown(Board + "/TitleBar/BtnClose") ? "x" : "";
        // The colours are visited in alphabetical order, so the string does not depend on the
        // buttons' order in the layout.
        for (const std::string color : {"Blue", "Gold", "Green", "Red"}) {
            shown += Shown(Button(color)) ? " " + color + "=" + TextAt(Button(color) + "/UniformText") : "";
        }
        EXPECT_EQ(shown, each.Shown);
    }
}

// The second message takes over the box without a "hidden" between the two "shown" events, and the
// first one's action is dropped. Green asks for the pay total and leaves the box open. Blue hides
// the box first and runs its action afterwards.
TEST_F(BootBox, SupportLeavesItOpenAndRetryRunsOnceAfterHiding) {
    Hooks::ShowNetworkError(Note("replaced"));
    Hooks::ShowInternalErrorMessage(Note("retry"), "E42");
    EXPECT_EQ(TextAt(Board + "/Content/TxtInfo"), "Something went wrong: E42");
    EXPECT_FALSE(Shown("LogoMessage/BG"));
    // The comma operator records the call and then yields 0.0f as the total.
    Box::GetPayTotalFunc = [this] { return Note("support")(), 0.0f; };
    Tap("Green");
    Tap("Blue");
    EXPECT_THAT(m_Events, ElementsAre("shown", "shown", "support", "hidden", "retry"));
}

// Because the box is hidden before its action runs, a box shown from inside that action stays
// open. Hiding afterwards would close the new question before the player could answer it.
TEST_F(BootBox, AnActionMayShowTheNextBox) {
    Hooks::ShowNetworkError([this] {
        Hooks::ShowAccountAlreadyBondMessage([this](bool yes) { m_Events.push_back(yes ? "yes" : "no"); });
        m_Events.push_back("asked");
    });
    Tap("Blue");
    Tap("Red");
    EXPECT_THAT(m_Events, ElementsAre("shown", "hidden", "shown", "asked", "hidden", "no"));
}

// The second message has no button data, so its blue button must do nothing rather than run the
// handler left by the first. The task of the replaced box stays pending, and code awaiting it does
// not go on.
TEST_F(BootBox, AReplacedBoxLeavesNoHandlerAndItsTaskPending) {
    const auto replaced = Hooks::OnNeedConfirmToRecconect(Note("reconnect"));
    Box::Instance()->ShowMessage(one, "Title", "No button data");
    Tap("Blue");
    EXPECT_THAT(m_Events, ElementsAre("shown", "shown"));
    EXPECT_FALSE(replaced.IsCompleted());
    Click(At(Board + "/TitleBar/BtnClose"));
    EXPECT_FALSE(Shown(Board));
}

TEST_F(BootBox, ALoginElsewhereRestartsTheGame) {
    const auto confirmed = Hooks::ShowOtherDeviceLoginTip(Note("confirm"), "");
    EXPECT_EQ(TextAt(Board + "/Content/TxtInfo"), "Your account has signed in on another device.");
    Tap("Blue");
    EXPECT_TRUE(confirmed.IsCompleted());
    EXPECT_EQ(m_Events.back(), "confirm");
    EXPECT_EQ(m_Game->Restarts, 1);
}

// With 3500 ms to go the countdown shows whole seconds, "03", followed by a tag. The title bar is
// hidden, so the box has no close button meanwhile. When the time is up the game restarts once and
// the box goes away, but the task is not completed, since nobody confirmed.
TEST_F(BootBox, MaintenanceCountsDownToARestart) {
    const auto confirmed = Hooks::ShowServerMaintenanceTip(KVN::Common::GetUtcTimestamp() + 3500, false);
    EXPECT_FALSE(Shown(Board + "/TitleBar"));
    EXPECT_THAT(TextAt(Board + "/Content/Countdown/time"), testing::StartsWith("03<"));
    StepFor(5, 0.25);
    EXPECT_EQ(m_Game->Restarts, 1);
    EXPECT_FALSE(Shown(Board) || confirmed.IsCompleted());

    m_Events.clear();
    // A time of 1 ms after the epoch has long passed, so no box is shown and the open one is
    // hidden. Zero instead means no known end, which gives a box with a title bar and without a
    // countdown.
    Hooks::ShowServerMaintenanceTip(1, false).Forget();
    EXPECT_THAT(m_Events, ElementsAre("hidden"));
    Hooks::ShowServerMaintenanceTip(0, false).Forget();
    EXPECT_TRUE(Shown(Board + "/TitleBar") && !Shown(Board + "/Content/Countdown"));
}

// The background behind the box depends on the player provider: it stays hidden while nobody is
// logged in and shows here because IsLogin answers true. A reconnect takes away both the box and
// the background.
TEST_F(BootBox, DimsTheGameWhileLoggedIn) {
    struct Player : KVN::IPlayerInfoProvider {
        int64_t PlayerID() const override { return 1; }
        int32_t ServerID() const override { return 1; }
        bool IsLogin() const override { return true; }
        float PayTotal() const override { return 0; }
    };
    KVN::GameApp::SetPlayerInfoProvider(std::make_shared<Player>());
    Hooks::OnNeedConfirmToRecconect(nullptr).Forget();
    EXPECT_TRUE(Shown("LogoMessage/BG"));
    Hooks::OnNetReconnected();
    EXPECT_FALSE(Shown("LogoMessage/BG") || Shown(Board));
}

class BootWindows : public BootBox {
protected:
    BootWindows() {
        KVN::UIMgr::Initialize();
        WndMgr::Init();
    }

    // Waits until the window has loaded, or has been destroyed so that a failed load ends the wait
    // too, and gives it one more frame before handing out its layout.
    template <class Window>
    static Object LayoutOf() {
        const auto window = WndMgr::Get<Window>();
        StepUntil([&] { return window->IsLoaded() || window->IsDestroyed(); });
        Step();
        return window->gameObject();
    }
};

TEST_F(BootWindows, OnlyItsButtonClosesTheDownloadBox) {
    // 3 << 19 is 1,572,864 bytes, which is 1.5 times 1,048,576 and so reads "1.50M".
    const auto confirmed = Hooks::ShowResUpdateMessage(3 << 19);
    const Object box = LayoutOf<KVN::UI::UIMsgBox>();
    EXPECT_THAT(ChildAt(box, "CentreOther/Board/Content/TxtInfo")->GetComponent<Engine::Text>()->GetText(),
                testing::StartsWith("1.50M of"));
    const auto mask = KVN::Boot::ComponentAt<KVN::EventTriggerListener>(box, "KVNUIMask");
    Engine::PointerEventData event;
    // The events are raised straight on the mask's listener. They must neither close the window,
    // nor complete the task, nor log an error.
    mask->onClick().Raise(box, event);
    mask->onDrag().Raise(box, event);
    ASSERT_TRUE(WndMgr::Contains<KVN::UI::UIMsgBox>());
    EXPECT_FALSE(confirmed.IsCompleted());
    EXPECT_THAT(Errors(), IsEmpty());

    Click(ChildAt(box, "CentreOther/Board/Content/ButtonGroup/BtnBlueM1"));
    EXPECT_TRUE(confirmed.IsCompleted());
}

TEST_F(BootWindows, TheAgreementIsAcceptedOnlyWithItsToggleOnEvenAfterAReading) {
    // Opened for reading, the window hides its toggle and the green button simply closes it.
    UILoginProtocol::ShowMenu(true);
    Object layout = LayoutOf<UILoginProtocol>();
    EXPECT_FALSE(ChildAt(layout, "Agree")->ActiveSelf());
    Listen(Engine::Application::OpenUrlRequested, [this](const std::string& url) { m_Events.push_back(url); });
    WndMgr::Get<UILoginProtocol>()->OnHyperLinkClick("terms of use", -1);
    Click(ChildAt(layout, "Animation/BtnGreen"));
    EXPECT_FALSE(WndMgr::Contains<UILoginProtocol>());

    const auto data = std::make_shared<UI::UILoginProtocolData>();
    data->callback = [this](bool accepted) { m_Events.push_back(accepted ? "accepted" : "refused"); };
    WndMgr::Show<UILoginProtocol>(data);
    // The layout is fetched again, since the first window was closed and its objects belong to the
    // earlier showing.
    layout = LayoutOf<UILoginProtocol>();
    Click(ChildAt(layout, "Animation/BtnGreen"));
    ASSERT_TRUE(WndMgr::Contains<UILoginProtocol>());
    Click(ChildAt(layout, "Agree"));
    Click(ChildAt(layout, "Animation/BtnGreen"));
    EXPECT_THAT(m_Events, ElementsAre("https://example.invalid/terms", "accepted"));
    EXPECT_FALSE(WndMgr::Contains<UILoginProtocol>());
}

TEST_F(BootWindows, LinksKeepTheirTagsAndLoseTheirAddresses) {
    UILoginProtocol::LinkActions links;
    // The address part is cut out and the space before it stays, hence two spaces after One.
    // Brackets and "$1" inside an address are plain text, not pattern syntax. When a key repeats,
    // the first address wins and the second is logged.
    EXPECT_EQ(UILoginProtocol::MatchHyperLinks("a [-1#One] (herf=http://[::1]/$1) b [-1#Two](herf=2)[-1#Two](herf=3) c",
                                               links),
              "a [-1#One]  b [-1#Two][-1#Two] c");
    EXPECT_TRUE(Logged("Duplicate href key: Two"));
    Listen(Engine::Application::OpenUrlRequested, [this](const std::string& url) { m_Events.push_back(url); });
    links.at("One")();
    links.at("Two")();
    EXPECT_THAT(m_Events, ElementsAre("http://[::1]/$1", "2"));
}

} // namespace
