/*
 * Compares, in each late update, whether the keyboard is open with whether the panel is shifted,
 * and acts only when the two differ. Opening moves or resizes the panel by the covered share of
 * the screen; closing restores the layout recorded at start.
 */
#include "ui/helpers/KVNTouchKeyBoard.h"

#include "base/reflect/Class.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/java/PlayerView.h"
#include "platform/ui/controls/InputField.h"

namespace KVN::UI {
namespace {

constexpr float EditorKeyboardRatio = 0.4f;

// The share of the screen height that is covered: with 2000 pixels of which 1200 are visible,
// (2000 - 1200) / 2000 = 0.4. The casts keep the division from being done in integers.
float GetKeyboardHeightRatio() {
    if (Engine::Application::IsEditor()) {
        return EditorKeyboardRatio;
    }
    const Java::Object visible = Java::New("android.graphics.Rect");
    Java::PlayerView().Call("getWindowVisibleDisplayFrame", visible);
    const int height = Engine::Screen::Height();
    return static_cast<float>(height - visible.Call<int>("height")) / static_cast<float>(height);
}

} // namespace

// Both shifting and restoring start from these recorded values, so repeated openings do not add
// up.
void KVNTouchKeyBoard::OnStart() {
    m_InputField = GetComponent<Engine::InputField>();
    m_PanelRectTrans = m_MovePanel ? m_MovePanel->GetComponent<Engine::RectTransform>() : nullptr;
    if (m_PanelRectTrans) {
        m_PanelOffsetMinOriginal = m_PanelRectTrans->OffsetMin();
        m_PanelPositionMinOriginal = m_PanelRectTrans->AnchoredPosition();
    }
}

void KVNTouchKeyBoard::OnLateUpdate() {
    if (!m_PanelRectTrans || IsKeyboardOpen() == m_IsShifted) {
        return;
    }
    // The flag is cleared before the routine runs, so one closing starts one routine.
    if (m_IsShifted) {
        m_IsShifted = false;
        StartRoutine(DelayedExecute());
        return;
    }
    // The system may take a few frames to report the keyboard.
    if (const float ratio = GetKeyboardHeightRatio(); ratio > 0) {
        m_IsShifted = true;
        Shift(ratio);
    }
}

bool KVNTouchKeyBoard::IsKeyboardOpen() const {
    return m_InputField && m_InputField->IsFocused() && m_InputField->Keyboard() &&
           m_InputField->Keyboard()->IsActive();
}

// With a ratio of 0.4, a bottom offset of 500 becomes 200, or a screen 1000 high lifts the panel
// by 400.
void KVNTouchKeyBoard::Shift(float ratio) {
    if (m_ChangRectSize) {
        m_PanelRectTrans->SetOffsetMin(m_PanelOffsetMinOriginal * Engine::Vector2(1, ratio));
    } else {
        const Engine::Vector2 lift(0, ratio * Engine::Screen::Size().y);
        m_PanelRectTrans->SetAnchoredPosition(m_PanelPositionMinOriginal + lift);
    }
}

// The panel is checked again because it may be gone after the wait.
Base::Routine KVNTouchKeyBoard::DelayedExecute() {
    co_yield Base::WaitForEndOfFrame();
    if (m_PanelRectTrans) {
        m_ChangRectSize ? m_PanelRectTrans->SetOffsetMin(m_PanelOffsetMinOriginal)
                        : m_PanelRectTrans->SetAnchoredPosition(m_PanelPositionMinOriginal);
    }
}

void KVNTouchKeyBoard::RegisterType() {
    Reflect::Class<KVNTouchKeyBoard>()
        .Base<Engine::Component>()
        .Field("m_MovePanel", &KVNTouchKeyBoard::m_MovePanel)
        .Field("m_ChangRectSize", &KVNTouchKeyBoard::m_ChangRectSize);
}

} // namespace KVN::UI
