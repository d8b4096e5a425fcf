#include "host/simulated/android/Display.h"

#include "host/simulated/android/Activity.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Screen.h"
#include "platform/ui/input/TouchKeyboard.h"

#include <cmath>

namespace Simulated {
namespace {

constexpr int EntryBoxHeight = 64;

void GetRealSize(const Java::Object& point) {
    const Engine::DisplayConfig display = Engine::Screen::Display();
    point.Set("x", display.Width);
    point.Set("y", display.Height);
}

// Left and top keep what the caller's rectangle held, 0 for a new one. With a screen 2400 high and
// a keyboard of 900, bottom becomes 1500, and the rectangle's height method then answers 1500 too.
void GetVisibleFrame(const Java::Object& rect) {
    rect.Set("right", Engine::Screen::Width());
    rect.Set("bottom", Engine::Screen::Height() - std::lround(Engine::TouchKeyboard::Area().Height));
}

/// The box in which the text is edited comes and goes with the keyboard under it.
int GetEntryBoxHeight() {
    return Engine::TouchKeyboard::Area().Height > 0 ? EntryBoxHeight : 0;
}

// Captures the two field names as pointers, so they must outlive the method; string literals do.
auto Span(const char* from, const char* to) {
    return [=](Instance& rect) { return rect.GetField(to).AsInt() - rect.GetField(from).AsInt(); };
}

/// A method that always answers one object of that class.
auto Getter(StandIn& standIn) {
    return [object = Java::Object(standIn.Make())] { return object; };
}

} // namespace

void InstallDisplay() {
    Define("android.graphics.Point").Constructor().Field("x", 0).Field("y", 0);
    Define("android.graphics.Rect")
        .Constructor()
        .Field("left", 0)
        .Field("top", 0)
        .Field("right", 0)
        .Field("bottom", 0)
        .Method("width", Span("left", "right"))
        .Method("height", Span("top", "bottom"));

    StandIn& display = Define("android.view.Display").Method("getRealSize", GetRealSize);
    StandIn& windows = Define("android.view.WindowManager").Method("getDefaultDisplay", Getter(display));
    StandIn& decor = Define("engine.SoftInputDecor").Method("getHeight", GetEntryBoxHeight);
    StandIn& window = Define("engine.SoftInputWindow").Method("getDecorView", Getter(decor));
    StandIn& dialog = Define("engine.SoftInputDialog").Method("getWindow", Getter(window));
    StandIn& view = Define("engine.PlayerView")
                        .Field("mSoftInputDialog", Java::ToValue(Java::Object(dialog.Make())))
                        .Method("getWindowVisibleDisplayFrame", GetVisibleFrame);
    Define(ActivityClass).Method("getWindowManager", Getter(windows)).Method("getPlayerView", Getter(view));
}

} // namespace Simulated
