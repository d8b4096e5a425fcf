/*
 * Works out the part of the screen that is free of cut-outs and anchors a panel to it. Refresh
 * runs at creation and in each update; when GetSafeArea answers a new area, it calls the handlers,
 * ApplySafeArea and the handlers again. GetSafeArea prefers the system's own report and falls back
 * on what is known of the device. The status bar height, shared by all instances, has to be read
 * before the first Refresh, since the estimates depend on it.
 */
#include "ui/widgets/safearea/UISafeArea.h"

#include "app/quality/GameQuality.h"
#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/foundation/Foundation.h"
#include "ui/helpers/AndroidDevice.h"

#include <cmath>

namespace KVN {
namespace {

using Engine::Rect;
using Engine::Screen;
using UI::AndroidDeviceInfo;
using UI::AndroidDeviceStorage;

/// Android 8.0 and 8.1 run on devices with notches, but have no way to report them.
constexpr int FirstSilentApiLevel = 26;
constexpr int LastSilentApiLevel = 27;
/// Insets less than this many pixels apart count as the same.
constexpr float InsetTolerance = 2;

int s_StatusBarHeight = 0;

const std::string& DeviceModel() {
    static Base::Immortal<std::string> s_Model;
    if (s_Model->empty()) {
        *s_Model = Engine::SystemInfo::Get().DeviceModel;
    }
    return *s_Model;
}

/// From the display's pixels to those drawn at.
template <class T>
T ToScreenPixels(T length) {
    const int rawWidth = GameQuality::RawScreenWidth();
    // Multiplying first matters for whole numbers: 90 at a drawn width of 1200 and a raw width of
    // 2400 gives 45, while 1200 / 2400 alone would be 0.
    return rawWidth > 0 ? length * static_cast<T>(Screen::Width()) / static_cast<T>(rawWidth) : length;
}

Rect WithInsetOnNotchSide(Rect area, float inset) {
    // In LandscapeRight the area starts at 0, which leaves the inset on the right.
    area.X = Screen::Orientation() == Engine::ScreenOrientation::LandscapeRight ? 0 : inset;
    area.Width = Screen::Size().x - inset;
    return area;
}

Rect FromReportedInset(Rect reported) {
    if (reported.X <= 0) {
        return reported;
    }
    // Here the report took the inset off both sides: on a screen 2000 wide, x 80 and width 1840
    // become width 1920, with the inset on one side.
    if (std::abs(Screen::Size().x - reported.Width - 2 * reported.X) < InsetTolerance) {
        return WithInsetOnNotchSide(reported, reported.X);
    }
    // An inset clearly below the status bar's height is left alone. With a height of 80, an x of
    // 80 exceeds the limit of 78 and is scaled, while 40 is not.
    if (s_StatusBarHeight < 1 || reported.X <= static_cast<float>(s_StatusBarHeight) - InsetTolerance) {
        return reported;
    }
    return WithInsetOnNotchSide(reported, ToScreenPixels(reported.X));
}

Rect GuessNotch(Rect reported) {
    const Rect whole = Rect::FromMinMax({0, 0}, Screen::Size());
    // The system already keeps the game off the notch.
    if (AndroidDeviceInfo::RealScreenX() > GameQuality::RawScreenWidth()) {
        return whole;
    }
    int notch = 0;
    // A black-listed device gets an inset whatever its shape, an unlisted one if its screen is
    // longer than the limit. Where the lookup leaves notch at 0, the status bar's height stands
    // in.
    if (!AndroidDeviceStorage::IsInBlackList(DeviceModel(), notch) &&
        (AndroidDeviceStorage::IsInWhiteList(DeviceModel()) ||
         whole.Width / whole.Height <= AndroidDeviceStorage::GuessNotchScreenAspectRatio)) {
        return reported;
    }
    return WithInsetOnNotchSide(whole, static_cast<float>(ToScreenPixels(notch > 0 ? notch : s_StatusBarHeight)));
}

void FitAxis(float& start, float& length, float screen, bool mirror, bool conform) {
    if (!conform) {
        start = 0;
        length = screen;
    } else if (mirror) {
        // With an inset on one side of a screen 2000 wide, start 0 and length 1920 give an inset
        // of 80, hence start 80 and length 1840.
        const float inset = screen - length;
        start = start == 0 ? inset : start;
        length -= inset;
    }
}

} // namespace

Rect UISafeArea::GetSafeArea() {
    const Rect reported = Screen::SafeArea();
    // A pixel of rounding does not count as a reported inset.
    if (reported.Width < Screen::Size().x - 1 || reported.Height < Screen::Size().y - 1) {
        return FromReportedInset(reported);
    }
    if (const int level = AndroidDeviceInfo::SDK_INT(); level >= FirstSilentApiLevel && level <= LastSilentApiLevel) {
        return GuessNotch(reported);
    }
    if (Engine::Vector2 offset(0); AndroidDeviceStorage::IsInMannualAdjustAndroidDeviceList(DeviceModel(), offset)) {
        return {reported.X, reported.Y, reported.Width + offset.x, reported.Height + offset.y};
    }
    return reported;
}

void UISafeArea::OnCreate() {
    m_Panel = GetComponent<Engine::RectTransform>();
    if (!m_Panel) {
        Engine::Log::Error("Cannot apply safe area - no RectTransform found on " + Name());
        Engine::Destroy(GetSceneObject());
        return;
    }
    s_StatusBarHeight = NYX::Foundation::GetAndroidStatusBarHeight();
    Refresh();
}

Rect UISafeArea::ApplySafeArea(Rect r) {
    // Kept as it came, before fitting, because Refresh compares it with a fresh GetSafeArea; a
    // fitted area could differ and be applied again in each update.
    m_LastSafeArea = r;
    const Engine::Vector2 screen = Screen::Size();
    FitAxis(r.X, r.Width, screen.x, MirrorX, ConformX);
    FitAxis(r.Y, r.Height, screen.y, MirrorY, ConformY);
    m_Panel->SetAnchors(r.Min() / screen, r.Max() / screen);
    KVN_LOG("New safe area applied to {0}: x={1}, y={2}, w={3}, h={4} on full extents w={5}, h={6}", Name(), r.X, r.Y,
            r.Width, r.Height, Screen::Width(), Screen::Height());
    return r;
}

void UISafeArea::Refresh() {
    // Anchors are fractions of the screen, so a size of zero would mean a division by zero.
    if (!m_Panel || Screen::Width() <= 0 || Screen::Height() <= 0) {
        return;
    }
    const Rect area = GetSafeArea();
    if (area == m_LastSafeArea) {
        return;
    }
    TellHandlers(&UI::UISafeAreaEventHandler::BeforeApplySafeArea, area);
    ApplySafeArea(area);
    TellHandlers(&UI::UISafeAreaEventHandler::AfterApplySafeArea, area);
}

void UISafeArea::TellHandlers(void (UI::UISafeAreaEventHandler::*hook)(Rect), Rect area) {
    // A copy: a handler may change the list.
    for (const auto& handler : std::vector(m_SafeAreaEventHandlers)) {
        if (handler) {
            (handler.Get()->*hook)(area);
        }
    }
}

void UISafeArea::RegisterType() {
    Reflect::Class<UI::UISafeAreaEventHandler>().Base<Engine::Component>();
    Reflect::Class<UISafeArea>()
        .Base<Engine::Component>()
        .Field("ConformX", &UISafeArea::ConformX)
        .Field("ConformY", &UISafeArea::ConformY)
        .Field("MirrorX", &UISafeArea::MirrorX)
        .Field("MirrorY", &UISafeArea::MirrorY)
        .Field("m_SafeAreaEventHandlers", &UISafeArea::m_SafeAreaEventHandlers);
}

Rect UISafeAreaChooseHorde::ApplySafeArea(Rect r) {
    const Rect applied = UISafeArea::ApplySafeArea(r);
    if (rectTest) {
        // The applied area includes mirroring, so the offset does too: 2000 - 80 - 1840 = 80.
        rectTest->SetAnchoredPosition({Screen::Size().x - applied.X - applied.Width, 0});
    }
    return applied;
}

void UISafeAreaChooseHorde::RegisterType() {
    Reflect::Class<UISafeAreaChooseHorde>().Base<UISafeArea>().Field("rectTest", &UISafeAreaChooseHorde::rectTest);
}

} // namespace KVN
