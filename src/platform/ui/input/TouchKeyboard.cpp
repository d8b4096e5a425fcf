/*
 * Models the on-screen keyboard as an object with a text, a selection and a status, and keeps the
 * settings and the latest keyboard in one state for the process. Open closes the one showing
 * before it stores its successor, so at most one is current.
 */
#include "platform/ui/input/TouchKeyboard.h"

#include "base/Immortal.h"
#include "base/text/Utf.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"

#include <algorithm>

namespace Engine {
namespace {

struct State {
    std::optional<bool> Supported;
    float HeightShare = 0.4f;
    // Weak, so the keyboard lives only as long as the caller holds it.
    std::weak_ptr<TouchKeyboard> Latest;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

} // namespace

bool TouchKeyboard::IsSupported() {
    // Until SetSupported is called, the platform decides.
    return Get().Supported.value_or(Application::IsMobilePlatform());
}

void TouchKeyboard::SetSupported(bool supported) {
    Get().Supported = supported;
}

std::shared_ptr<TouchKeyboard> TouchKeyboard::Open(std::string text) {
    if (const auto showing = Current()) {
        showing->Close(KeyboardStatus::LostFocus);
    }
    auto keyboard = std::make_shared<TouchKeyboard>();
    keyboard->SetText(std::move(text));
    Get().Latest = keyboard;
    return keyboard;
}

std::shared_ptr<TouchKeyboard> TouchKeyboard::Current() {
    auto latest = Get().Latest.lock();
    return latest && latest->IsActive() ? latest : nullptr;
}

Rect TouchKeyboard::Area() {
    const Vector2 screen = Screen::Size();
    // Starts at 0, 0: a screen 1000 high with a share of 0.4 gives a height of 400.
    return Current() ? Rect{0, 0, screen.x, screen.y * Get().HeightShare} : Rect{};
}

void TouchKeyboard::SetHeightShare(float share) {
    Get().HeightShare = Math::Clamp01(share);
}

void TouchKeyboard::RestoreDefaults() {
    Get() = {};
}

void TouchKeyboard::Close(KeyboardStatus outcome) noexcept {
    if (IsActive()) {
        m_Status = outcome;
    }
}

void TouchKeyboard::SetText(std::string text) {
    m_Text = std::move(text);
    // Counted in UTF-16 units, not bytes: "é" is two bytes in UTF-8 but moves the caret by one.
    m_Selection = {static_cast<int>(Base::Utf16Length(m_Text)), 0};
}

void TouchKeyboard::SetSelection(TextRange range) {
    const int length = static_cast<int>(Base::Utf16Length(m_Text));
    m_Selection.Start = std::clamp(range.Start, 0, length);
    // The start is cut first, as it limits the length: 3 and 9 in a text of 5 become 3 and 2.
    m_Selection.Length = std::clamp(range.Length, 0, length - m_Selection.Start);
}

} // namespace Engine
