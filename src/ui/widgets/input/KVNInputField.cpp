#include "ui/widgets/input/KVNInputField.h"

#include "base/reflect/Class.h"
#include "base/text/Utf.h"
#include "config/rtl/RTLSupport.h"
#include "platform/ui/controls/ScrollView.h"
#include "ui/widgets/text/KVNText.h"

#include <algorithm>

namespace KVN::UI {
namespace {

using Engine::PointerEventData;

char32_t ValidateByUnit(const KVNInputField::TextValidator& callback, const std::string& text, int index,
                        char32_t added) {
    std::u16string units = Base::ToUtf16(text);
    std::u16string accepted;
    size_t place = std::min(static_cast<size_t>(index), units.size());
    for (const char16_t unit : Base::ToUtf16(Base::ToUtf8(std::u32string(1, added)))) {
        const std::u16string answer = Base::ToUtf16(
            callback(Base::ToUtf8(units), static_cast<int>(place), Base::ToUtf8(std::u16string(1, unit))));
        if (!answer.empty()) {
            accepted += answer.front();
            units.insert(place++, 1, answer.front());
        }
    }
    size_t start = 0;
    const char32_t result = accepted.empty() ? 0 : Base::NextCodePoint(accepted, start);
    return Base::IsHighSurrogate(result) || Base::IsLowSurrogate(result) ? 0 : result;
}

void SetUpRtl(const Engine::Ref<Engine::Graphic>& graphic, bool rightToLeft) {
    if (const auto text = graphic.As<KVNText>()) {
        text->SetSupportRTL(rightToLeft);
        if (rightToLeft) {
            text->ApplyRtlTextAlignment();
        }
    }
}

} // namespace

void KVNInputField::SetOnValidateInput(TextValidator callback) {
    SetValidator([callback = std::move(callback)](const std::string& text, int index, char32_t added) {
        return callback ? ValidateByUnit(callback, text, index, added) : added;
    });
}

void KVNInputField::OnSelect(Engine::BaseEventData& /*event*/) {
    m_ShouldSelectAll |= SelectAllFlag;
    OnKeyboardPopup.Raise();
}

void KVNInputField::OnPointerDown(PointerEventData& event) {
    if (!event.Dragging) {
        InputField::OnPointerDown(event);
    }
}

void KVNInputField::OnPointerClick(PointerEventData& event) {
    if (event.Dragging) {
        return;
    }
    // The press that selected the field was frames ago, when there was no keyboard to select on yet.
    m_ShouldSelectAll |= SelectAllFlag && !IsFocused();
    InputField::OnPointerClick(event);
}

void KVNInputField::OnBeginDrag(PointerEventData& event) {
    InputField::OnBeginDrag(event);
    if (scrollRect) {
        scrollRect->OnBeginDrag(event);
    }
}

void KVNInputField::OnDrag(PointerEventData& event) {
    InputField::OnDrag(event);
    if (scrollRect) {
        scrollRect->OnDrag(event);
    }
}

void KVNInputField::OnEndDrag(PointerEventData& event) {
    InputField::OnEndDrag(event);
    if (scrollRect) {
        scrollRect->OnEndDrag(event);
    }
}

void KVNInputField::OnCreate() {
    InputField::OnCreate();
    const bool rightToLeft = Localization::RTLSupport::IsActive();
    SetUpRtl(TextComponent(), rightToLeft);
    SetUpRtl(Placeholder(), rightToLeft);
}

void KVNInputField::OnLateUpdate() {
    InputField::OnLateUpdate();
    if (std::exchange(m_ShouldSelectAll, false) && Keyboard()) {
        Keyboard()->SetSelection({0, static_cast<int>(Base::Utf16Length(GetText()))});
    }
    if (Keyboard() && Keyboard()->Status() == Engine::KeyboardStatus::Done && OnKeyboardDone) {
        OnKeyboardDone();
    }
}

void KVNInputField::RegisterType() {
    Reflect::Class<KVNInputField>()
        .Base<Engine::InputField>()
        .Field("SelectAllFlag", &KVNInputField::SelectAllFlag)
        .Field("scrollRect", &KVNInputField::scrollRect);
}

} // namespace KVN::UI
