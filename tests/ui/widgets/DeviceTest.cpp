/*
 * Checks how panels fit the safe area of a simulated phone screen, and how a chat view reports the
 * height of the touch keyboard. A test sets up the screen, model or keyboard first, then lets
 * frames run and compares the outcome: Covered steps and measures a panel, and MakeChat gathers
 * heights in m_Heights. Some tests ask UISafeArea::GetSafeArea directly, with no frame between.
 * Rectangles read x, y, width, height, on a screen of 1280 by 720 unless a test configures
 * another.
 */
#include "Layouts.h"
#include "host/simulated/Install.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Script.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/java/PlayerView.h"
#include "platform/ui/controls/InputField.h"
#include "support/main/Process.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/helpers/AndroidDevice.h"
#include "ui/widgets/input/ChatViewAdaptMobileKeyBoard.h"
#include "ui/widgets/safearea/UISafeArea.h"

namespace {

using namespace Engine;
using namespace KVN;
using enum ScreenOrientation;
using testing::ElementsAre;

constexpr float StatusBar = 48;

/// A process meets one device: what it tells, its model, its screen's real size and the lists of models are each read
/// once, on first use. So each test runs in a process of its own.
class OnADevice : public Testing::UITest {
protected:
    OnADevice() {
        Simulated::Install();
        UI::RegisterTypes();
    }

    // Must run before anything asks about the device, because the first answers are kept. Only the
    // model changes in the system info, and the height, not named here, stays 720.
    static void SetDevice(const char* model, int apiLevel, int width) {
        SystemInfo info = SystemInfo::Get();
        info.DeviceModel = model;
        SystemInfo::Set(info);
        Simulated::Define(Simulated::BuildVersionClass).StaticField("SDK_INT", apiLevel);
        Screen::Configure({.Width = width});
    }

    template <class T = UISafeArea>
    Ref<T> MakePanel() {
        const auto rect = RectTransform::Create("Panel", m_Canvas->GetTransform());
        rect->StretchOverParent();
        return rect->GetSceneObject()->AddComponent<T>();
    }

    // Runs two frames so that the panel can take up a changed area, then builds the rectangle from
    // two opposite corners. Rounding lets tests compare with whole numbers exactly.
    static Rect Covered(const Ref<Component>& panel) {
        Step(2);
        const auto corners = panel->GetComponent<RectTransform>()->WorldCorners();
        return Rect::FromMinMax(glm::round(Vector2(corners[0])), glm::round(Vector2(corners[2])));
    }

    Ref<UI::ChatViewAdaptMobileKeyBoard> MakeChat() {
        const auto object = Load(Testing::Layouts::InputField);
        const auto chat = object->AddComponent<UI::ChatViewAdaptMobileKeyBoard>();
        chat->inputField = object->GetComponent<InputField>();
        chat->OnKeyboardHeightChanged = [this](float height) { m_Heights.push_back(height); };
        return chat;
    }

    std::vector<float> m_Heights;
};

TEST_F(OnADevice, ANotchAndARotationMoveThePanelsAndMoveThemBack) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    struct Counter : UI::UISafeAreaEventHandler {
        int Calls = 0;
        void AfterApplySafeArea(Rect /*safeArea*/) override { ++Calls; }
    };
    const auto mirrored = MakePanel();
    const auto oneSided = MakePanel<UISafeAreaChooseHorde>();
    const auto counter = Make<Counter>();
    oneSided->MirrorX = oneSided->MirrorY = false;
    oneSided->rectTest = counter->GetComponent<RectTransform>();
    oneSided->m_SafeAreaEventHandlers = {nullptr, counter};

    Screen::Configure({.SafeArea = Rect{80, 0, 1200, 720}});
    EXPECT_EQ(Covered(mirrored), (Rect{80, 0, 1120, 720}));
    EXPECT_EQ(Covered(oneSided), (Rect{80, 0, 1200, 720}));

    // The area now ends 80 short of the right edge. The mirrored panel repeats that inset on the
    // left and is 1280 - 2 * 80 = 1120 wide, while the one-sided panel starts at 0.
    Screen::Configure({.Orientation = LandscapeRight, .SafeArea = Rect{0, 0, 1200, 720}});
    EXPECT_EQ(Covered(mirrored), (Rect{80, 0, 1120, 720}));
    EXPECT_EQ(Covered(oneSided), (Rect{0, 0, 1200, 720}));
    EXPECT_EQ(oneSided->rectTest->AnchoredPosition(), Vector2(80, 0));

    Screen::Configure({.Width = 720, .Height = 1280, .Orientation = Portrait, .SafeArea = Rect{0, 0, 720, 1200}});
    EXPECT_EQ(Covered(mirrored), (Rect{0, 80, 720, 1120}));

    Screen::Configure({});
    EXPECT_EQ(Covered(mirrored), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(Covered(oneSided), (Rect{0, 0, 1280, 720}));
    // Seven Covered calls ran fourteen frames, yet the handler ran four times, once for each
    // configured screen. The null entry ahead of it in the list is passed over.
    EXPECT_EQ(counter->Calls, 4);
}

TEST_F(OnADevice, AReportedInsetBecomesOneSidedUnlessItIsSmallerThanTheStatusBar) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    MakePanel();
    // Each row holds the orientation, the reported area and the expected one. In the first two
    // rows 60 is missing on both sides, and the orientation decides which inset stays: the left
    // one for LandscapeLeft, the right one for LandscapeRight. The last two rows pin the limit: an
    // inset of 46 stays where it was reported, one of 47 moves to the right.
    const std::tuple<ScreenOrientation, Rect, Rect> cases[] = {
        {LandscapeLeft, {60, 10, 1160, 710}, {60, 10, 1220, 710}},
        {LandscapeRight, {60, 10, 1160, 710}, {0, 10, 1220, 710}},
        {LandscapeRight, {46, 0, 1234, 720}, {46, 0, 1234, 720}},
        {LandscapeRight, {47, 0, 1233, 720}, {0, 0, 1233, 720}},
    };
    for (const auto& [orientation, reported, expected] : cases) {
        Screen::Configure({.Orientation = orientation, .SafeArea = reported});
        EXPECT_EQ(UISafeArea::GetSafeArea(), expected);
    }
}

TEST_F(OnADevice, Android8GuessesANotchFromTheShapeOrTheModel) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    SetDevice("Xiaomi MI 8", 27, 1600);
    MakePanel();
    EXPECT_EQ(UISafeArea::GetSafeArea(), (Rect{StatusBar, 0, 1600 - StatusBar, 720}));
    Screen::SetResolution(800, 360);
    EXPECT_EQ(UISafeArea::GetSafeArea(), (Rect{StatusBar / 2, 0, 800 - StatusBar / 2, 360}));
    // At 16:9 the shape no longer suggests a notch, so the whole screen is expected. Once the
    // model list is loaded below, the model yields an inset at this same shape.
    Screen::SetResolution(1600, 900);
    EXPECT_EQ(UISafeArea::GetSafeArea(), (Rect{0, 0, 1600, 900}));
    UI::AndroidDeviceStorage::InitDeviceList();
    EXPECT_GT(UISafeArea::GetSafeArea().X, 0);
}

TEST_F(OnADevice, AListedTabletIsNarrowedAndAPanelWithoutARectangleGoes) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    SetDevice("HUAWEI MRX-W29", 29, 1280);
    EXPECT_EQ(UISafeArea::GetSafeArea(), (Rect{0, 0, 1240, 720}));
    const auto flat = SceneObject::Create("Flat");
    flat->AddComponent<UISafeArea>();
    Step();
    EXPECT_FALSE(flat);
    EXPECT_THAT(Errors(), ElementsAre("Cannot apply safe area - no RectTransform found on Flat"));
}

TEST_F(OnADevice, ALateKeyboardIsReportedWhenItComesWhenItGoesAndAtEachNewFocus) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    const auto chat = MakeChat();
    TouchKeyboard::SetHeightShare(0);
    Click(chat);
    for (const float share : {0.0f, 0.5f, 0.0f, 0.25f}) {
        TouchKeyboard::SetHeightShare(share);
        Step(3);
    }
    chat->inputField->Deactivate();
    Step();
    chat->inputField->Activate();
    Step();
    constexpr float EntryBox = 64;
    // Half of 720 plus the entry box is 424, a quarter plus the box is 244, and a keyboard that
    // has gone gives a plain 0. The first share of 0 adds no entry because no keyboard had come
    // yet; the second 244 belongs to the new focus.
    EXPECT_THAT(m_Heights, ElementsAre(360 + EntryBox, 0, 180 + EntryBox, 180 + EntryBox));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(OnADevice, AFailedKeyboardMeasurementIsLoggedAndGivesWhatIsKnown) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    Java::PlayerView().Set("mSoftInputDialog", nullptr);
    Click(MakeChat());
    Step();
    EXPECT_TRUE(Logged(LogType::Error, "Soft input dialog not found"));
    Simulated::ScriptFailure("engine.PlayerView", "getWindowVisibleDisplayFrame", "detached");
    Step();
    EXPECT_TRUE(Logged(LogType::Error, "Failed to get keyboard height, error: "));
    // A missing dialog still leaves a height to report, 288, while an unreadable window frame
    // brings it down to 0.
    EXPECT_THAT(m_Heights, ElementsAre(288, 0));
}

} // namespace
