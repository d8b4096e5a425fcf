#pragma once

#include "platform/ui/controls/InputField.h"

#include <functional>
#include <string>

namespace Engine {
class ScrollView;
}

namespace KVN::UI {

/// An input field for scrolling windows: a click starts the editing, which selection alone does not, and its drags
/// also move a scroll view.
class KVNInputField : public Engine::InputField {
public:
    /// Answers what to insert for `addedChar`: only its first UTF-16 unit counts, and an empty text refuses it.
    using TextValidator =
        std::function<std::string(const std::string& text, int charIndex, const std::string& addedChar)>;

    /// Selects the whole text on the touch keyboard when the editing starts.
    bool SelectAllFlag = false;
    Engine::Ref<Engine::ScrollView> scrollRect;
    /// Raised when the field is selected.
    Base::Event<> OnKeyboardPopup;
    /// Called in each frame in which the field holds a keyboard that was closed with Done.
    Base::Delegate<void()> OnKeyboardDone;

    /// The callback is asked once for each UTF-16 unit; a character of which it passes only half is refused. Without a
    /// callback everything passes.
    void SetOnValidateInput(TextValidator callback);

    void OnSelect(Engine::BaseEventData& event) override;
    void OnPointerDown(Engine::PointerEventData& event) override;
    void OnPointerClick(Engine::PointerEventData& event) override;
    void OnBeginDrag(Engine::PointerEventData& event) override;
    void OnDrag(Engine::PointerEventData& event) override;
    void OnEndDrag(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    bool m_ShouldSelectAll = false;
};

} // namespace KVN::UI
