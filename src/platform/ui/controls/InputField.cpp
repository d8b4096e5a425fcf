/*
 * Edits a UTF-8 string whose caret and anchor count UTF-16 units, so the text is converted for
 * each change. What the player enters goes through Enter, which validates it character by
 * character, and then Store, which applies the limits, updates the touch keyboard and moves the
 * caret. SetText goes straight to Store. A touch keyboard holds its own copy of the text, and
 * ReadKeyboard turns the difference into a call of Enter. Activate and EndEditing bracket the
 * editing through m_Focused, and the view is refreshed whenever the text or the selection is set.
 */
#include "platform/ui/controls/InputField.h"

#include "base/text/Utf.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/Text.h"

#include <algorithm>
#include <limits>

namespace Engine {
namespace {

// Stands for the end without knowing the length, as Snap clamps it.
constexpr int EndOfText = std::numeric_limits<int>::max();

// The bounds also keep both reads inside the text. With "a" and one pair, three units in all, only
// position 2 splits.
bool SplitsPair(std::u16string_view units, size_t position) {
    return position > 0 && position < units.size() && Base::IsLowSurrogate(units[position]) &&
           Base::IsHighSurrogate(units[position - 1]);
}

/// The nearest position inside the text, leaving the middle of a pair in that direction.
int Snap(std::u16string_view units, int position, int direction = -1) {
    const int inside = std::clamp(position, 0, static_cast<int>(units.size()));
    return SplitsPair(units, static_cast<size_t>(inside)) ? inside + direction : inside;
}

bool IsDigit(char32_t character) {
    return character >= '0' && character <= '9';
}

bool FitsNumber(std::u16string_view text, int index, char32_t added, bool decimal) {
    if (index == 0 && text.starts_with(u'-')) {
        return false;
    }
    return IsDigit(added) || (added == '-' && index == 0) || (decimal && added == '.' && text.find(u'.') == text.npos);
}

} // namespace

// The constructor and the destructor are defined here because the header only declares TextView,
// and the unique_ptr needs the whole type to delete it.
InputField::InputField() : m_View(std::make_unique<TextView>()) {}

InputField::~InputField() = default;

void InputField::SetText(std::string_view text) {
    // Store compares after the limits: with a limit of 3 and "abc" stored, setting "abcd" changes
    // nothing and raises nothing.
    if (text != m_Text && Store(Base::ToUtf16(text), EndOfText)) {
        RaiseWithText(ValueChanged);
    }
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    if (text != m_Text) {
        Store(Base::ToUtf16(text), EndOfText);
    }
}

void InputField::SetTextComponent(Text* text) {
    m_TextComponent = text;
    UpdateView();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    m_Placeholder = placeholder;
    UpdateView();
}

void InputField::SetLineType(LineType type) {
    m_LineType = type;
    ReapplyLimits();
}

void InputField::SetContentType(ContentType type) {
    m_ContentType = type;
    UpdateView();
}

void InputField::SetCharacterLimit(int limit) {
    m_CharacterLimit = limit;
    ReapplyLimits();
}

void InputField::Activate() {
    if (m_Focused || !IsUsable()) {
        return;
    }
    // Set before Select, which can come back through OnSelect; the test above then ends that
    // second call.
    m_Focused = true;
    m_TextBeforeEditing = m_Text;
    m_Keyboard = TouchKeyboard::IsSupported() && !m_ReadOnly ? TouchKeyboard::Open(m_Text) : nullptr;
    SetCaretPosition(EndOfText);
    Select();
}

void InputField::Deactivate() {
    // Takes in what was typed since the last late update, before the editing ends.
    if (m_Focused && m_Keyboard) {
        ReadKeyboard();
    }
    EndEditing(KeyboardStatus::LostFocus);
}

TextRange InputField::Selection() const noexcept {
    return {std::min(m_Anchor, m_Caret), std::abs(m_Caret - m_Anchor)};
}

void InputField::SetSelection(int anchor, int caret) {
    const std::u16string units = Base::ToUtf16(m_Text);
    m_Anchor = Snap(units, anchor);
    m_Caret = Snap(units, caret);
    if (m_Keyboard) {
        m_Keyboard->SetSelection(Selection());
    }
    UpdateView();
}

void InputField::SelectAll() {
    SetSelection(0, EndOfText);
}

void InputField::OnSelect(BaseEventData& event) {
    Selectable::OnSelect(event);
    Activate();
}

void InputField::OnDeselect(BaseEventData& event) {
    Selectable::OnDeselect(event);
    Deactivate();
}

void InputField::OnPointerDown(PointerEventData& event) {
    // The press that starts the editing leaves the caret at the end.
    const bool wasFocused = m_Focused;
    // Selecting the field in here leads through OnSelect to Activate, so m_Focused may no longer
    // tell the state before the press.
    Selectable::OnPointerDown(event);
    if (wasFocused && Accepts(event)) {
        const int position = m_View->PositionAt(event);
        SetSelection(Input::IsHeld(KeyCode::Shift) ? m_Anchor : position, position);
    }
}

void InputField::OnPointerClick(PointerEventData& event) {
    if (event.IsPrimary()) {
        Activate();
    }
}

void InputField::OnBeginDrag(PointerEventData& event) {
    m_DraggingSelection = m_Focused && Accepts(event);
}

void InputField::OnDrag(PointerEventData& event) {
    if (m_DraggingSelection && m_Focused) {
        SetSelection(m_Anchor, m_View->PositionAt(event));
    }
}

void InputField::OnEndDrag(PointerEventData& /*event*/) {
    m_DraggingSelection = false;
}

void InputField::OnUpdateSelected(BaseEventData& event) {
    // Decided before the loop, since a stroke such as Return can end the editing.
    event.Used = event.Used || m_Focused;
    for (const Keystroke& stroke : Input::Keystrokes()) {
        // Tested anew for each stroke, so that those following the one that ended the editing are
        // dropped.
        if (m_Focused && IsUsable() && (!m_Keyboard || m_Keyboard->IsActive())) {
            HandleKeystroke(stroke);
        }
    }
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    Store(Base::ToUtf16(m_Text), EndOfText);
}

void InputField::OnDisable() {
    Deactivate();
    Selectable::OnDisable();
}

void InputField::OnLateUpdate() {
    if (!m_Focused) {
        m_Keyboard = nullptr;
    } else if (!IsInteractable()) {
        Deactivate();
    } else if (const auto keyboard = m_Keyboard) {
        // A listener may end the editing during this call and so empty m_Keyboard; the local
        // pointer keeps the keyboard alive for the status. Reading comes first, so the last
        // changes are in the text when the editing ends.
        ReadKeyboard();
        if (!keyboard->IsActive()) {
            EndEditing(keyboard->Status());
        }
    }
    m_View->Update();
}

void InputField::HandleKeystroke(const Keystroke& stroke) {
    if (m_Keyboard) {
        // The stroke has to act on the keyboard's latest text and selection, not on those of the
        // last late update.
        ReadKeyboard();
    }
    switch (stroke.Key) {
    case KeyCode::None:
        return Enter(Selection(), Base::ToUtf16(stroke.Text));
    case KeyCode::Backspace:
        return Erase(-1);
    case KeyCode::Delete:
        return Erase(1);
    case KeyCode::Escape:
        return Finish(KeyboardStatus::Canceled);
    case KeyCode::Return:
        return m_LineType == LineType::MultiLineNewline ? Enter(Selection(), u"\n") : Finish(KeyboardStatus::Done);
    case KeyCode::A:
        return stroke.Control ? SelectAll() : void();
    default:
        return MoveCaret(stroke);
    }
}

void InputField::MoveCaret(const Keystroke& stroke) {
    const TextRange selection = Selection();
    const bool collapses = selection.Length > 0 && !stroke.Shift;
    int caret = 0;
    switch (stroke.Key) {
    case KeyCode::LeftArrow:
        caret = collapses ? selection.Start : m_Caret - 1;
        break;
    case KeyCode::RightArrow:
        // Snaps forward. SetSelection alone would snap back, and the caret could never pass a pair
        // on its right.
        caret = collapses ? selection.Start + selection.Length : Snap(Base::ToUtf16(m_Text), m_Caret + 1, 1);
        break;
    case KeyCode::UpArrow:
        caret = m_View->PositionBelowCaret(-1);
        break;
    case KeyCode::DownArrow:
        caret = m_View->PositionBelowCaret(1);
        break;
    case KeyCode::Home:
        break;
    case KeyCode::End:
        caret = EndOfText;
        break;
    default:
        return;
    }
    SetSelection(stroke.Shift ? m_Anchor : caret, caret);
}

void InputField::Erase(int direction) {
    if (m_Anchor != m_Caret) {
        return Enter(Selection(), {});
    }
    // Before "a" and a pair, with the caret at 3, Backspace aims at 2, snaps to 1 and removes both
    // units. At either end of the text the range is empty and nothing changes.
    const int other = Snap(Base::ToUtf16(m_Text), m_Caret + direction, direction);
    Enter({std::min(m_Caret, other), std::abs(m_Caret - other)}, {});
}

void InputField::Enter(TextRange range, std::u16string_view entered) {
    if (m_ReadOnly) {
        return;
    }
    std::u16string units = Base::ToUtf16(m_Text);
    size_t caret = std::min(static_cast<size_t>(range.Start), units.size());
    units.erase(caret, static_cast<size_t>(range.Length));
    // A deletion enters nothing and so is never refused; an entry is, until one character gets in.
    bool refused = !entered.empty();
    for (size_t next = 0; next < entered.size();) {
        // Each character is tested against the text without the replaced range and with those
        // already accepted. Entering "1.2." into an empty decimal field thus keeps "1.2", as the
        // second point finds the first.
        const char32_t added = Validate(units, static_cast<int>(caret), Base::NextCodePoint(entered, next));
        // A character outside the basic plane gives two units, so it needs two free places under
        // the limit.
        const std::u16string piece = Base::ToUtf16(Base::ToUtf8(std::u32string_view(&added, 1)));
        if (added != 0 &&
            (m_CharacterLimit <= 0 || std::cmp_less_equal(units.size() + piece.size(), m_CharacterLimit))) {
            units.insert(caret, piece);
            caret += piece.size();
            refused = false;
        }
    }
    // A refused entry does not take the selected text with it.
    if (!refused && Store(units, static_cast<int>(caret))) {
        RaiseWithText(ValueChanged);
    }
}

char32_t InputField::Validate(std::u16string_view text, int index, char32_t added) const {
    if (added < ' ' && (added != '\n' || m_LineType == LineType::SingleLine)) {
        return 0;
    }
    // A copy, so that the function stays alive even if it sets another validator while it runs.
    if (const Validator validator = m_Validator) {
        return validator(Base::ToUtf8(text), index, added);
    }
    switch (m_ContentType) {
    case ContentType::IntegerNumber:
        return FitsNumber(text, index, added, false) ? added : 0;
    case ContentType::DecimalNumber:
        return FitsNumber(text, index, added, true) ? added : 0;
    case ContentType::Alphanumeric:
        return IsDigit(added) || (added >= 'a' && added <= 'z') || (added >= 'A' && added <= 'Z') ? added : 0;
    default:
        return added;
    }
}

bool InputField::Store(std::u16string_view units, int caret) {
    std::u16string kept(units);
    if (m_LineType == LineType::SingleLine) {
        std::erase_if(kept, [](char16_t unit) { return unit == u'\n' || unit == u'\r'; });
    }
    if (m_CharacterLimit > 0) {
        // Snap also clamps to the length, so this never lengthens the text. A limit of 2 on "a"
        // and a pair keeps only the "a".
        kept.resize(static_cast<size_t>(Snap(kept, m_CharacterLimit)));
    }
    const bool changed = Change(m_Text, Base::ToUtf8(kept));
    if (m_Keyboard) {
        m_Keyboard->SetText(m_Text);
    }
    // Comes after the text is replaced, because the position is snapped against m_Text. It also
    // refreshes the view.
    SetCaretPosition(caret);
    return changed;
}

void InputField::ReapplyLimits() {
    if (Store(Base::ToUtf16(m_Text), m_Caret)) {
        RaiseWithText(ValueChanged);
    }
}

void InputField::RaiseWithText(const Base::Event<const std::string&>& event) const {
    // A copy, so that a listener may set the text.
    event.Raise(std::string(m_Text));
}

void InputField::Finish(KeyboardStatus outcome) {
    // With a keyboard the late update ends the editing, just as if the player had used the keyboard's own keys.
    m_Keyboard ? m_Keyboard->Close(outcome) : EndEditing(outcome);
}

void InputField::EndEditing(KeyboardStatus outcome) {
    // Clearing the flag first lets only one call per editing through, even if a listener below
    // calls Deactivate.
    if (!std::exchange(m_Focused, false)) {
        return;
    }
    if (m_Keyboard && m_Keyboard->IsActive()) {
        std::exchange(m_Keyboard, nullptr)->Close(outcome);
    }
    if (outcome == KeyboardStatus::Canceled) {
        SetText(m_TextBeforeEditing);
    }
    UpdateView();
    // A copy, so that EditEnded reports the same text as Submitted even if a listener changes it
    // in between.
    const std::string text = m_Text;
    if (outcome == KeyboardStatus::Done) {
        Submitted.Raise(text);
    }
    EditEnded.Raise(text);
}

void InputField::ReadKeyboard() {
    const auto keyboard = m_Keyboard;
    if (keyboard->GetText() == m_Text) {
        if (const TextRange range = keyboard->Selection(); range != Selection()) {
            SetSelection(range.Start, range.Start + range.Length);
        }
        return;
    }
    // The keyboard hands over its whole text; only the part that differs is new, and has to pass validation.
    const std::u16string before = Base::ToUtf16(m_Text);
    const std::u16string after = Base::ToUtf16(keyboard->GetText());
    // Finds the equal start and end. From "abcd" to "abXd" the head is 2 and the tail 1, so "X"
    // replaces the one unit at 2.
    auto head = static_cast<size_t>(std::ranges::mismatch(before, after).in1 - before.begin());
    // Two pairs can share their first unit, which would put the cut inside a pair; the tail has
    // the same case with the second unit.
    head -= SplitsPair(before, head) ? 1 : 0;
    const auto skip = static_cast<ptrdiff_t>(head);
    // The head is left out of the backward search so that the two cannot overlap: from "aa" to
    // "aaa" the head is 2, the tail 0, and one "a" is entered.
    auto tail = static_cast<size_t>(
        std::mismatch(before.rbegin(), before.rend() - skip, after.rbegin(), after.rend() - skip).first -
        before.rbegin());
    tail -= tail > 0 && SplitsPair(before, before.size() - tail) ? 1 : 0;

    // Puts the old state back first, so that a refused change vanishes from the keyboard too. An
    // accepted one is written to it by Store.
    keyboard->SetText(m_Text);
    keyboard->SetSelection(Selection());
    Enter({static_cast<int>(head), static_cast<int>(before.size() - head - tail)},
          std::u16string_view(after).substr(head, after.size() - head - tail));
}

void InputField::UpdateView() {
    if (m_Placeholder) {
        m_Placeholder->SetEnabled(m_Text.empty());
    }
    std::u16string units = Base::ToUtf16(m_Text);
    if (m_ContentType == ContentType::Password) {
        // One star per unit, not per character, keeps the caret and the anchor valid in the masked
        // text.
        std::ranges::fill(units, u'*');
    }
    m_View->Show(m_TextComponent, {std::move(units), m_Anchor, m_Caret, m_LineType != LineType::SingleLine, m_Focused,
                                   m_SelectionColor});
}

} // namespace Engine
