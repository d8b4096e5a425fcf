#pragma once

#include "platform/engine/Math.h"

#include <memory>
#include <string>

namespace Engine {

/// A run of UTF-16 units.
struct TextRange {
    int Start = 0;
    int Length = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class KeyboardStatus { Visible, Done, Canceled, LostFocus };

/// One showing of the on-screen keyboard, which edits its own copy of a text. The device, or a test, plays the player's
/// part through Current().
class TouchKeyboard {
public:
    /// By default, on mobile platforms.
    [[nodiscard]] static bool IsSupported();
    static void SetSupported(bool supported);

    /// The keyboard that was showing loses the focus. Dropping the last pointer closes this one.
    [[nodiscard]] static std::shared_ptr<TouchKeyboard> Open(std::string text);
    /// Null while none is showing.
    [[nodiscard]] static std::shared_ptr<TouchKeyboard> Current();

    /// The part of the screen that it covers; empty while none is showing.
    [[nodiscard]] static Rect Area();
    /// How much of the screen's height it covers, from 0 to 1.
    static void SetHeightShare(float share);
    /// Supported or not by the platform again, at the default height, with none showing: as a process starts.
    static void RestoreDefaults();

    [[nodiscard]] KeyboardStatus Status() const noexcept { return m_Status; }
    [[nodiscard]] bool IsActive() const noexcept { return m_Status == KeyboardStatus::Visible; }
    /// The first outcome stands.
    void Close(KeyboardStatus outcome) noexcept;

    [[nodiscard]] const std::string& GetText() const noexcept { return m_Text; }
    /// Puts the caret at the end.
    void SetText(std::string text);
    [[nodiscard]] TextRange Selection() const noexcept { return m_Selection; }
    /// Cut to fit the text.
    void SetSelection(TextRange range);

private:
    KeyboardStatus m_Status = KeyboardStatus::Visible;
    std::string m_Text;
    TextRange m_Selection;
};

} // namespace Engine
