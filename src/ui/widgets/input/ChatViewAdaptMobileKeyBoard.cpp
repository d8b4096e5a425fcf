#include "ui/widgets/input/ChatViewAdaptMobileKeyBoard.h"

#include "base/ErrorText.h"
#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/java/PlayerView.h"
#include "platform/ui/controls/InputField.h"

namespace KVN::UI {
namespace {

bool IsAndroid() {
    return Engine::Application::Platform() == Engine::PlatformKind::Android;
}

int EntryBoxHeight(const Java::Object& playerView) {
    const auto dialog = playerView.Get<Java::Object>("mSoftInputDialog");
    if (!dialog) {
        D::Error("Soft input dialog not found");
        return 0;
    }
    const auto window = dialog.Call<Java::Object>("getWindow");
    if (!window) {
        D::Error("Window not found");
        return 0;
    }
    const auto decor = window.Call<Java::Object>("getDecorView");
    return decor ? decor.Call<int>("getHeight") : 0;
}

} // namespace

void ChatViewAdaptMobileKeyBoard::OnStart() {
    if (IsAndroid()) {
        m_EnginePlayerView = Java::PlayerView();
        m_AndroidGraphicsRect = Java::New("android.graphics.Rect");
    }
}

void ChatViewAdaptMobileKeyBoard::OnUpdate() {
    if (!inputField || !inputField->IsFocused()) {
        m_KeyboardHeight = 0;
        return;
    }
    const float height = GetKeyboardHeight();
    if (height >= 0 && std::exchange(m_KeyboardHeight, height) != height && OnKeyboardHeightChanged) {
        OnKeyboardHeightChanged(height);
    }
    KVN_LOG_IN("Update", "Keyboard focused, Keyboard Height: {0}, Screen Height：{1}", height,
               Engine::Screen::Height());
}

void ChatViewAdaptMobileKeyBoard::OnDestroy() {
    m_EnginePlayerView = nullptr;
    m_AndroidGraphicsRect = nullptr;
}

float ChatViewAdaptMobileKeyBoard::GetKeyboardHeight() const {
    return IsAndroid() ? static_cast<float>(GetKeyboardHeightAndroid(true)) : GetKeyboardHeightIOS();
}

int ChatViewAdaptMobileKeyBoard::GetKeyboardHeightAndroid(bool includeInput) const {
    if (!m_EnginePlayerView) {
        D::Error("Engine player view not found");
        return 0;
    }
    try {
        m_EnginePlayerView.Call("getWindowVisibleDisplayFrame", m_AndroidGraphicsRect);
        const int covered = Engine::Screen::Height() - m_AndroidGraphicsRect.Call<int>("height");
        return includeInput ? covered + EntryBoxHeight(m_EnginePlayerView) : covered;
    } catch (const std::exception&) {
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        D::Error("Failed to get keyboard height, error: {0}\r\n{1}", error.Message, error.StackTrace);
        return 0;
    }
}

float ChatViewAdaptMobileKeyBoard::GetKeyboardHeightIOS() {
    const int height = Engine::Math::RoundToInt(Engine::TouchKeyboard::Area().Height);
    return height < Engine::Screen::Height() ? static_cast<float>(height) : 0;
}

void ChatViewAdaptMobileKeyBoard::RegisterType() {
    Reflect::Class<ChatViewAdaptMobileKeyBoard>().Base<Engine::Component>().Field(
        "inputField", &ChatViewAdaptMobileKeyBoard::inputField);
}

} // namespace KVN::UI
