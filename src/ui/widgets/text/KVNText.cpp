/*
 * Shows a literal or, while a key is set, that key's localized text, and rewrites right-to-left
 * text into the form in which it is drawn. A literal is fixed when it is set and stored that way,
 * a key's text when it is read. The last input and its result are kept, so that repeated reads
 * during a rebuild need no new fix. Where the text calls for it, font and alignment are switched
 * along with it.
 */
#include "ui/widgets/text/KVNText.h"

#include "base/ScopeExit.h"
#include "base/reflect/Class.h"
#include "config/components/KeyBoundText.h"
#include "config/localization/LocalizationMgr.h"
#include "config/rtl/RTLSupport.h"
#include "platform/engine/Application.h"
#include "platform/engine/Waits.h"
#include "platform/ui/layout/ContentSizeFitter.h"
#include "platform/ui/layout/LayoutRebuilder.h"
#include "platform/ui/text/Font.h"

#include <utility>

namespace KVN::UI {

using namespace Engine;
using Localization::RTLSupport;

std::string KVNText::Escape(std::string_view src) {
    return KeyBoundText::Escape(src);
}

std::string KVNText::GetText() {
    if (m_Key.empty()) {
        return Escape(Text::GetText());
    }
    if (m_SourceText.empty()) {
        m_SourceText = Escape(Localization::LocalizationMgr::GetText(m_Key, m_LanguageIndex));
        if (m_SourceText == Escape(m_Key)) {
            ShowOnceTextsAreBack();
        }
    }
    return GetOutputText(m_SourceText, false);
}

// A key without a text shows itself, as every lookup answers. When that is because the texts' bundle had its copy found
// damaged, the key is looked up again once the copy is back, while this text lives.
void KVNText::ShowOnceTextsAreBack() {
    if (m_AwaitsTexts) {
        return;
    }
    m_AwaitsTexts = Localization::LocalizationMgr::OnceTextsAreBack(this, [this] {
        m_AwaitsTexts = false;
        // Unless given a literal meanwhile.
        if (!m_Key.empty()) {
            m_SourceText.clear();
            SetVerticesDirty();
            SetLayoutDirty();
        }
    });
}

void KVNText::SetText(std::string text) {
    m_SourceText = text;
    // The stored text may equal the new one while it was the key's text that showed.
    if (Application::IsPlaying() && !std::exchange(m_Key, {}).empty()) {
        // Reached only while playing: outside of play the first condition ends the test, and the
        // key is kept.
        SetVerticesDirty();
        SetLayoutDirty();
    }
    const std::string output = GetOutputText(text, false);
    Text::SetText(output);
    ApplyRtlSupportFontIfNeeded(output);
}

// The source is emptied even for an equal key, so the next read looks the text up again.
void KVNText::SetKey(std::string key) {
    m_SourceText.clear();
    if (!Change(m_Key, key)) {
        return;
    }
    SetVerticesDirty();
    if (!m_Key.empty()) {
        SetLayoutDirty();
    }
    ApplyRtlSupportFontIfNeeded(GetText());
}

// Marks nothing for redraw: the new language shows once the text is read again.
void KVNText::SetLanguageIndex(int index) {
    m_LanguageIndex = index;
    m_SourceText.clear();
}

void KVNText::ApplyRtlSupportFontIfNeeded(std::string_view text) {
    if (!m_FontRemapped && Application::IsPlaying() && (RTLSupport::IsActive() || RTLSupport::HasArabic(text))) {
        m_FontRemapped = true;
        SetFont(RTLSupport::RemapFont(GetFont()));
    }
}

void KVNText::ApplyRtlTextAlignment() {
    const TextAnchor target = RTLSupport::RemapToRtlAlignment(Alignment());
    if (Application::IsPlaying() && target != Alignment()) {
        AlignAfterRebuild(target).Forget();
    }
}

Base::Task<> KVNText::AlignAfterRebuild(TextAnchor alignment) {
    // Texts are also fixed during a graphic rebuild, where a new alignment would change a text
    // that is just being built.
    if (RebuildQueue::IsRebuildingGraphics()) {
        co_await WaitWhile(&RebuildQueue::IsRebuildingGraphics);
    }
    SetAlignment(alignment);
}

std::string KVNText::GetOutputText(const std::string& input, bool force) {
    // The flag is combined, not overwritten: if it was set before and something cleared it
    // meanwhile, it stays cleared.
    const Base::ScopeExit restore(
        [this, saved = std::exchange(m_IgnoreFontTextureRebuild, true)] { m_IgnoreFontTextureRebuild &= saved; });
    if (input.empty() || m_IsGettingSize || !(m_SupportRTL || RTLSupport::HasArabic(input))) {
        // An empty cached input also tells OnRectSizeChanged that there are no lines to break
        // anew.
        m_CachedInputText.clear();
        m_CachedOutputText.clear();
        if (m_SupportRTL && RTLSupport::IsActive()) {
            ApplyRtlTextAlignment();
        }
        return input;
    }
    const bool wraps = HorizontalOverflow() != HorizontalWrapMode::Overflow;
    return wraps && m_AutoFixLines ? FixLines(input, force) : FixSingleLine(input);
}

std::string KVNText::FixSingleLine(const std::string& input) {
    if (Change(m_CachedInputText, input)) {
        m_CachedOutputText = RTLSupport::Fix(input);
    }
    return m_CachedOutputText;
}

std::string KVNText::FixLines(const std::string& input, bool force) {
    const bool isNew = Change(m_CachedInputText, input);
    // Outside a rebuild even an unchanged text is fixed again, because its lines depend on the
    // rectangle, which may have changed.
    if (!isNew && !force && RebuildQueue::IsRebuildingGraphics()) {
        return m_CachedOutputText;
    }
    Localization::FixResult result;
    // A new text is measured through the fitter, since the rectangle may still have the size of
    // the old one.
    if (HoldsACharacter(isNew ? MeasureRoom() : GetRectTransform()->GetRect().Size())) {
        result = RTLSupport::Fix(input, CachedTextGenerator(), GetGenerationSettings(LargestRectSize()));
    } else {
        result.text = RTLSupport::Fix(input);
    }
    if (!m_LockTextAlignment && (m_SupportRTL || result.generateNewLines || result.serialOrder) &&
        result.text != input) {
        ApplyRtlTextAlignment();
    }
    m_CachedOutputText = result.text;
    return result.text;
}

// The layout system reads this text while it measures, and is then given it unfixed.
Vector2 KVNText::MeasureRoom() {
    const auto rect = GetRectTransform();
    if (!m_ContentSizeFitter) {
        return rect->GetRect().Size();
    }
    m_IsGettingSize = true;
    const Base::ScopeExit done([this] { m_IsGettingSize = false; });
    const auto along = [&](Axis axis, FitMode mode) {
        return mode == FitMode::MinSize ? LayoutUtility::MinSize(*rect, axis)
                                        : LayoutUtility::PreferredSize(*rect, axis);
    };
    return {along(HorizontalAxis, m_ContentSizeFitter->HorizontalFit()),
            along(VerticalAxis, m_ContentSizeFitter->VerticalFit())};
}

// Never shrinks: a fitter narrows the rectangle to the broken lines, which would then be broken again.
Vector2 KVNText::LargestRectSize() {
    // Taken along each axis on its own: 300 by 40 followed by 220 by 80 gives 300 by 80.
    const Vector2 size = GetRectTransform()->GetRect().Size();
    m_LargestRectSize = glm::max(m_LargestRectSize.value_or(size), size);
    return *m_LargestRectSize;
}

bool KVNText::HoldsACharacter(Vector2 size) const noexcept {
    // The smaller side decides: at font size 24, a room of 200 by 20 holds none, and FixLines then
    // fixes the text without regard to the rectangle.
    return std::min(size.x, size.y) >= static_cast<float>(FontSize());
}

void KVNText::OnCreate() {
    Text::OnCreate();
    if (!RTLSupport::IsActive()) {
        return;
    }
    ApplyRtlSupportFontIfNeeded(Text::GetText());
    if (m_SupportRTL) {
        ApplyRtlTextAlignment();
    }
    // Looked up only when right-to-left support is active at creation; without a fitter,
    // MeasureRoom answers the plain rectangle.
    m_ContentSizeFitter = GetComponentInParent<ContentSizeFitter>();
}

void KVNText::OnRectSizeChanged() {
    Text::OnRectSizeChanged();
    if (!m_CachedInputText.empty() && HorizontalOverflow() != HorizontalWrapMode::Overflow &&
        HoldsACharacter(GetRectTransform()->GetRect().Size())) {
        // The input is copied because GetOutputText takes a reference and may clear
        // m_CachedInputText while using it. The fix is forced since the size is what changed, and
        // the base class's SetText leaves the key in place, which KVNText's own would drop.
        Text::SetText(GetOutputText(std::string(m_CachedInputText), true));
    }
}

void KVNText::RegisterType() {
    Reflect::Class<KVNText>()
        .Base<Text>()
        .Field("m_Key", &KVNText::m_Key)
        .Field("m_editorText", &KVNText::m_EditorText)
        .Field("m_supportRTL", &KVNText::m_SupportRTL)
        .Field("m_autoFixLines", &KVNText::m_AutoFixLines)
        .Field("EditorMode", &KVNText::EditorMode);
}

} // namespace KVN::UI
