/*
 * Queues what the host feeds and, early in each frame, applies as much of it as one frame can show
 * to the state that the queries read. BeginFrame first ages the old state, then offers the reports
 * in order to the Take overloads until one answers false; that report and all behind it stay
 * queued. ActAsMouse mirrors one chosen finger onto the mouse position and left button. Queue and
 * state are shared without a lock.
 */
#include "platform/ui/input/Input.h"

#include "base/Immortal.h"
#include "platform/engine/FrameLoop.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace Engine {
namespace {

/// Keys or buttons.
class Switches {
public:
    // Covers every uint8_t, so an index cast to that type is in range.
    static constexpr size_t Count = 256;

    // Only a change is marked, so a repeated key does not go down again. A key that goes down and
    // up in one frame is marked in both Down and Up and ends not held.
    void Set(auto which, bool down) {
        const auto index = static_cast<uint8_t>(which);
        if (Held[index] != down) {
            Held[index] = down;
            (down ? Down : Up)[index] = true;
        }
    }
    [[nodiscard]] bool Changed() const noexcept { return Down.any() || Up.any(); }
    void ForgetChanges() noexcept { Down = Up = {}; }
    // All that was held counts as gone up, while Down keeps the presses of this frame.
    void ReleaseAll() noexcept { Up |= std::exchange(Held, {}); }

    std::bitset<Count> Held, Down, Up;
};

struct MouseMove {
    Vector2 Position;
};
struct MouseClick {
    MouseButton Button;
    bool Down;
};
struct Wheel {
    Vector2 Notches;
};
struct KeyChange {
    KeyCode Key;
    bool Down;
};
struct ReleaseAll {};
using Report = std::variant<Touch, MouseMove, MouseClick, Wheel, KeyChange, Keystroke, ReleaseAll>;

class State {
public:
    State() { FrameLoop::On(Phase::Early).Add({this, &State::BeginFrame}); }

    void Forget() {
        Pending.clear();
        Touches.clear();
        Keystrokes.clear();
        Buttons = {};
        Keys = {};
        MousePosition = Vector2(0);
        Scroll = Vector2(0);
        MousePresent = false;
        m_MouseFinger.reset();
    }

    std::deque<Report> Pending;
    std::vector<Touch> Touches;
    std::vector<Keystroke> Keystrokes;
    Switches Buttons, Keys;
    Vector2 MousePosition{0};
    Vector2 Scroll{0};
    bool MousePresent = false;

private:
    void BeginFrame() {
        // A touch that ended stays listed for the rest of that frame and goes here. Making the
        // others Stationary lets Take read Began as begun in this frame.
        std::erase_if(Touches, [](const Touch& touch) { return touch.IsOver(); });
        for (Touch& touch : Touches) {
            touch.Phase = TouchPhase::Stationary;
            touch.Delta = Vector2(0);
        }
        Keystrokes.clear();
        Buttons.ForgetChanges();
        Keys.ForgetChanges();
        Scroll = Vector2(0);
        // For a button press and release fed between two frames, the first frame takes the press
        // and stops; the second clears the marks and takes the release.
        while (!Pending.empty() && std::visit([this](const auto& report) { return Take(report); }, Pending.front())) {
            Pending.pop_front();
        }
    }

    // Each answers false when the report has to wait for the next frame.

    bool Take(const Touch& report) {
        const auto touch = std::ranges::find(Touches, report.FingerId, &Touch::FingerId);
        if (touch == Touches.end()) {
            if (report.Phase == TouchPhase::Began) {
                // A finger becomes the mouse only when no touch is listed, and one that ended in
                // this frame still is.
                m_MouseFinger = Touches.empty() ? report.FingerId : m_MouseFinger;
                ActAsMouse(Touches.emplace_back(report));
            }
            return true;
        }
        if (touch->Phase == TouchPhase::Began || touch->IsOver()) {
            return false;
        }
        if (report.Phase == TouchPhase::Began) {
            // Its release was never reported.
            Cancel(*touch);
            // By the next frame the canceled touch is gone, and the same report begins a new one.
            return false;
        }
        // Moves within a frame add up: from x 10 to 14 and then 19 gives a Delta of 9. The old
        // position must be read before it is overwritten.
        touch->Delta += report.Position - touch->Position;
        touch->Position = report.Position;
        touch->Phase = report.Phase;
        ActAsMouse(*touch);
        return true;
    }

    bool Take(const MouseMove& report) {
        // Waiting keeps the position at which a button changed in view for the whole frame.
        if (Buttons.Changed()) {
            return false;
        }
        MousePresent = true;
        MousePosition = report.Position;
        return true;
    }

    bool Take(const MouseClick& report) {
        if (Buttons.Changed()) {
            return false;
        }
        MousePresent = true;
        Buttons.Set(report.Button, report.Down);
        return true;
    }

    bool Take(const Wheel& report) {
        MousePresent = true;
        Scroll += report.Notches;
        return true;
    }

    bool Take(const KeyChange& report) {
        Keys.Set(report.Key, report.Down);
        // A repeat adds a keystroke although Set saw no change. Shift and Control are read as of
        // this report, so a Shift taken earlier in the same frame counts.
        if (report.Down) {
            Keystrokes.push_back({.Key = report.Key,
                                  .Text = {},
                                  .Shift = Input::IsHeld(KeyCode::Shift),
                                  .Control = Input::IsHeld(KeyCode::Control)});
        }
        return true;
    }

    bool Take(const Keystroke& report) {
        Keystrokes.push_back(report);
        return true;
    }

    bool Take(ReleaseAll) {
        const auto isNews = [](const Touch& touch) { return touch.Phase == TouchPhase::Began || touch.IsOver(); };
        // Canceling now would overwrite a beginning or an end that this frame has yet to show.
        // Keys are not waited for.
        if (Buttons.Changed() || std::ranges::any_of(Touches, isNews)) {
            return false;
        }
        for (Touch& touch : Touches) {
            Cancel(touch);
        }
        Buttons.ReleaseAll();
        Keys.ReleaseAll();
        return true;
    }

    void Cancel(Touch& touch) {
        touch.Phase = TouchPhase::Canceled;
        ActAsMouse(touch);
    }

    void ActAsMouse(const Touch& touch) {
        // An empty m_MouseFinger equals no id, so without a chosen finger the mouse is left alone.
        if (m_MouseFinger != touch.FingerId) {
            return;
        }
        MousePosition = touch.Position;
        Buttons.Set(MouseButton::Left, !touch.IsOver());
        if (touch.IsOver()) {
            m_MouseFinger.reset();
        }
    }

    std::optional<int> m_MouseFinger;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

} // namespace

std::span<const Touch> Input::Touches() noexcept {
    // The span views the live list, which the next frame changes.
    return Get().Touches;
}

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= TouchCount()) {
        throw Base::ArgumentOutOfRangeException("There is no touch with this index.");
    }
    return Touches()[static_cast<size_t>(index)];
}

bool Input::MousePresent() noexcept {
    return Get().MousePresent;
}

Vector2 Input::MousePosition() noexcept {
    return Get().MousePosition;
}

Vector2 Input::ScrollDelta() noexcept {
    return Get().Scroll;
}

bool Input::IsHeld(MouseButton button) noexcept {
    return Get().Buttons.Held[static_cast<uint8_t>(button)];
}

bool Input::WentDown(MouseButton button) noexcept {
    return Get().Buttons.Down[static_cast<uint8_t>(button)];
}

bool Input::WentUp(MouseButton button) noexcept {
    return Get().Buttons.Up[static_cast<uint8_t>(button)];
}

bool Input::IsHeld(KeyCode key) noexcept {
    return Get().Keys.Held[static_cast<uint8_t>(key)];
}

bool Input::WentDown(KeyCode key) noexcept {
    return Get().Keys.Down[static_cast<uint8_t>(key)];
}

bool Input::WentUp(KeyCode key) noexcept {
    return Get().Keys.Up[static_cast<uint8_t>(key)];
}

std::span<const Keystroke> Input::Keystrokes() noexcept {
    return Get().Keystrokes;
}

void Input::FeedTouch(int fingerId, TouchPhase phase, Vector2 position) {
    Get().Pending.emplace_back(Touch{.FingerId = fingerId, .Phase = phase, .Position = position});
}

void Input::FeedMouseMove(Vector2 position) {
    Get().Pending.emplace_back(MouseMove{position});
}

void Input::FeedMouseButton(MouseButton button, bool down) {
    Get().Pending.emplace_back(MouseClick{button, down});
}

void Input::FeedScroll(Vector2 notches) {
    Get().Pending.emplace_back(Wheel{notches});
}

void Input::FeedKey(KeyCode key, bool down) {
    Get().Pending.emplace_back(KeyChange{key, down});
}

void Input::FeedText(std::string_view text) {
    // The text is copied, since the view need not last until a frame takes the report.
    Get().Pending.emplace_back(Keystroke{.Text = std::string(text)});
}

void Input::FeedReleaseAll() {
    Get().Pending.emplace_back(ReleaseAll{});
}

void Input::ForgetAll() {
    // Acts at once instead of queuing, and leaves the frame subscription in place.
    Get().Forget();
}

} // namespace Engine
