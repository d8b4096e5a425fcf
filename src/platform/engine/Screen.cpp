/*
 * Keeps the host's display and the size drawn at in one guarded state. Configure sets both,
 * SetResolution changes only the size and the full-screen flag, and SafeArea scales from the first
 * to the second.
 */
#include "platform/engine/Screen.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "platform/engine/Guarded.h"

namespace Engine {
namespace {

struct State {
    DisplayConfig Display;
    // Members are initialised in order, so this starts from the display's defaults, 1280 by 720.
    Vector2Int Size{Display.Width, Display.Height};
    bool FullScreen = true;
    int SleepTimeout = Screen::SystemSleepSetting;
};

Guarded<State>& Get() {
    static Base::Immortal<Guarded<State>> s_State;
    return *s_State;
}

Vector2Int CheckedSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw Base::ArgumentOutOfRangeException("The screen needs at least one pixel each way.");
    }
    return {width, height};
}

} // namespace

void Screen::Configure(const DisplayConfig& display) {
    Get().Edit([&](State& state) {
        // The check throws before either field is assigned, so a bad size leaves the state as it
        // was.
        state.Size = CheckedSize(display.Width, display.Height);
        state.Display = display;
    });
}

DisplayConfig Screen::Display() {
    return Get().Read(&State::Display);
}

int Screen::Width() {
    return Get().Read(&State::Size).x;
}

int Screen::Height() {
    return Get().Read(&State::Size).y;
}

Vector2 Screen::Size() {
    return Get().Read(&State::Size);
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    Get().Set(&State::Size, CheckedSize(width, height));
    Get().Set(&State::FullScreen, fullScreen);
}

bool Screen::IsFullScreen() {
    return Get().Read(&State::FullScreen);
}

Rect Screen::SafeArea() {
    // One copy, so that the size and the display belong together even if another thread reads
    // during a change.
    const State state = Get().Read();
    const Vector2 size = state.Size;
    if (!state.Display.SafeArea) {
        return {0, 0, size.x, size.y};
    }
    // Drawing at 640 by 360 on a 1280 by 720 display gives a scale of 0.5, so a left edge at 80
    // becomes 40.
    const Vector2 scale = size / Vector2(state.Display.Width, state.Display.Height);
    return Rect::FromMinMax(state.Display.SafeArea->Min() * scale, state.Display.SafeArea->Max() * scale);
}

ScreenOrientation Screen::Orientation() {
    return Display().Orientation;
}

int Screen::SleepTimeout() {
    return Get().Read(&State::SleepTimeout);
}

void Screen::SetSleepTimeout(int timeout) {
    Get().Set(&State::SleepTimeout, timeout);
}

} // namespace Engine
