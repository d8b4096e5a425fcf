#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"
#include "platform/ui/input/TouchKeyboard.h"

#include <functional>
#include <memory>
#include <string>

namespace Engine {

class Text;
class TextView;

/// In both kinds with several lines the text wraps; Return ends the editing in all but the last kind.
enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };

/// An editable text, shown through a text component. Positions and lengths are in UTF-16 units; the caret never splits
/// a pair of them.
class InputField : public Selectable,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IUpdateSelectedHandler,
                   public ISubmitHandler {
public:
    /// Is given the text so far, the place and the character; answers the character to insert, or 0 for none.
    using Validator = std::function<char32_t(const std::string& text, int index, char32_t added)>;

    InputField();
    ~InputField() override;

    [[nodiscard]] const std::string& GetText() const noexcept { return m_Text; }
    /// The line type and the character limit apply; validation is only for what the player enters.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    Base::Event<const std::string&> ValueChanged;
    /// However the editing ended. Submitted comes first, when it ended with Return or the keyboard's Done.
    Base::Event<const std::string&> EditEnded;
    Base::Event<const std::string&> Submitted;

    [[nodiscard]] Ref<Text> TextComponent() const noexcept { return m_TextComponent; }
    void SetTextComponent(Text* text);
    /// Shown while the text is empty.
    [[nodiscard]] Ref<Graphic> Placeholder() const noexcept { return m_Placeholder; }
    void SetPlaceholder(Graphic* placeholder);
    [[nodiscard]] LineType GetLineType() const noexcept { return m_LineType; }
    void SetLineType(LineType type);
    [[nodiscard]] ContentType GetContentType() const noexcept { return m_ContentType; }
    void SetContentType(ContentType type);
    /// 0 is no limit.
    [[nodiscard]] int CharacterLimit() const noexcept { return m_CharacterLimit; }
    void SetCharacterLimit(int limit);
    [[nodiscard]] bool ReadOnly() const noexcept { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) noexcept { m_ReadOnly = readOnly; }
    /// Takes the place of the content type's own test.
    void SetValidator(Validator validator) { m_Validator = std::move(validator); }

    /// Whether it is being edited.
    [[nodiscard]] bool IsFocused() const noexcept { return m_Focused; }
    void Activate();
    void Deactivate();
    /// Null without one. A keyboard that the player closed is kept until the next late update, for its status.
    [[nodiscard]] const std::shared_ptr<TouchKeyboard>& Keyboard() const noexcept { return m_Keyboard; }

    [[nodiscard]] int CaretPosition() const noexcept { return m_Caret; }
    void SetCaretPosition(int position) { SetSelection(position, position); }
    [[nodiscard]] TextRange Selection() const noexcept;
    void SetSelection(int anchor, int caret);
    void SelectAll();

    void OnSelect(BaseEventData& event) override;
    void OnDeselect(BaseEventData& event) override;
    void OnPointerDown(PointerEventData& event) override;
    void OnPointerClick(PointerEventData& event) override;
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
    void OnUpdateSelected(BaseEventData& event) override;
    void OnSubmit(BaseEventData& /*event*/) override { Activate(); }

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    void HandleKeystroke(const Keystroke& stroke);
    void MoveCaret(const Keystroke& stroke);
    void Erase(int direction);
    /// Puts what passes validation in the place of the range, and the caret after it.
    void Enter(TextRange range, std::u16string_view entered);
    [[nodiscard]] char32_t Validate(std::u16string_view text, int index, char32_t added) const;
    /// Says whether the text is another now.
    bool Store(std::u16string_view units, int caret);
    void ReapplyLimits();
    void RaiseWithText(const Base::Event<const std::string&>& event) const;
    void Finish(KeyboardStatus outcome);
    void EndEditing(KeyboardStatus outcome);
    void ReadKeyboard();
    void UpdateView();

    std::string m_Text;
    Ref<Text> m_TextComponent;
    Ref<Graphic> m_Placeholder;
    LineType m_LineType = LineType::SingleLine;
    ContentType m_ContentType = ContentType::Standard;
    int m_CharacterLimit = 0;
    bool m_ReadOnly = false;
    Color m_SelectionColor{0.4f, 0.65f, 1, 0.5f};

    Validator m_Validator;
    std::shared_ptr<TouchKeyboard> m_Keyboard;
    std::unique_ptr<TextView> m_View;
    std::string m_TextBeforeEditing;
    int m_Anchor = 0;
    int m_Caret = 0;
    bool m_Focused = false;
    bool m_DraggingSelection = false;
};

} // namespace Engine
