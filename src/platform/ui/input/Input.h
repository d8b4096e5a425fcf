#pragma once

#include "platform/engine/Math.h"

#include <span>
#include <string>
#include <string_view>

namespace Engine {

// clang-format off
/// A key that prints has the code of its unshifted ASCII character, so `KeyCode{'q'}` names one too.
/// Android's back key arrives as Escape.
enum class KeyCode : uint8_t {
    None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = ' ',
    A = 'a', Delete = 127,
    UpArrow, DownArrow, LeftArrow, RightArrow, Home, End, PageUp, PageDown, Shift, Control, Alt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

enum class MouseButton { Left, Right, Middle };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int FingerId = 0;
    TouchPhase Phase = TouchPhase::Began;
    Vector2 Position{0};
    /// Since the last frame.
    Vector2 Delta{0};

    [[nodiscard]] bool IsOver() const noexcept { return Phase == TouchPhase::Ended || Phase == TouchPhase::Canceled; }
};

/// A key that went down or repeated, or else a piece of entered text.
struct Keystroke {
    KeyCode Key = KeyCode::None;
    std::string Text;
    bool Shift = false;
    bool Control = false;
};

/// What the player does in this frame. Positions are in screen pixels from the bottom left. Main thread only.
class Input {
public:
    [[nodiscard]] static std::span<const Touch> Touches() noexcept;
    [[nodiscard]] static int TouchCount() noexcept { return static_cast<int>(Touches().size()); }
    /// Throws ArgumentOutOfRangeException.
    [[nodiscard]] static Touch GetTouch(int index);

    /// Whether a real mouse has been heard from. The first finger down also acts as the mouse and its left button.
    [[nodiscard]] static bool MousePresent() noexcept;
    [[nodiscard]] static Vector2 MousePosition() noexcept;
    /// In notches; y is positive away from the player.
    [[nodiscard]] static Vector2 ScrollDelta() noexcept;
    [[nodiscard]] static bool IsHeld(MouseButton button) noexcept;
    [[nodiscard]] static bool WentDown(MouseButton button) noexcept;
    [[nodiscard]] static bool WentUp(MouseButton button) noexcept;

    [[nodiscard]] static bool IsHeld(KeyCode key) noexcept;
    [[nodiscard]] static bool WentDown(KeyCode key) noexcept;
    [[nodiscard]] static bool WentUp(KeyCode key) noexcept;
    /// In the order they came.
    [[nodiscard]] static std::span<const Keystroke> Keystrokes() noexcept;

    // For the host and for tests. What is fed shows from the next frame on, in order. No press or release is lost or
    // displaced by a slow frame: what follows one on the same pointer waits for the frame after.
    static void FeedTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void FeedMouseMove(Vector2 position);
    static void FeedMouseButton(MouseButton button, bool down);
    static void FeedScroll(Vector2 notches);
    /// Feeding a held key again is a repeat.
    static void FeedKey(KeyCode key, bool down);
    static void FeedText(std::string_view text);
    /// Cancels the touches and lets go of all that is held: for when the window loses the focus.
    static void FeedReleaseAll();
    /// Forgets at once every touch, key and button held and every report not yet taken, with no release reported: the
    /// state of a process that has heard nothing yet, for tests that run one after another in one process.
    static void ForgetAll();
};

} // namespace Engine
