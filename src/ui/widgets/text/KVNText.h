#pragma once

#include "base/async/Task.h"
#include "platform/ui/text/Text.h"

#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class ContentSizeFitter;
}

namespace KVN::UI {

/// The text of windows: a literal or the text of a localization key, rewritten for display when it is Arabic.
class KVNText : public Engine::Text {
public:
    /// For the editing tools.
    bool EditorMode = false;

    /// The text as it is displayed: localized and reshaped.
    [[nodiscard]] std::string GetText() override;
    /// Ends the binding to the key.
    void SetText(std::string text) override;

    [[nodiscard]] const std::string& Key() const noexcept { return m_Key; }
    /// The key's text is looked up once, and again after each call of this or of SetLanguageIndex.
    void SetKey(std::string key);
    [[nodiscard]] int LanguageIndex() const noexcept { return m_LanguageIndex; }
    /// Marks nothing for redraw.
    void SetLanguageIndex(int index);

    /// Has texts without Arabic letters rewritten and mirrored as well.
    [[nodiscard]] bool SupportRTL() const noexcept { return m_SupportRTL; }
    void SetSupportRTL(bool support) noexcept { m_SupportRTL = support; }
    /// Keeps the breaking of lines from mirroring the alignment.
    [[nodiscard]] bool LockTextAlignment() const noexcept { return m_LockTextAlignment; }
    void SetLockTextAlignment(bool lock) noexcept { m_LockTextAlignment = lock; }
    /// Turns a left alignment into a right one: at once, or in the next frame while graphics are being rebuilt.
    void ApplyRtlTextAlignment();

    void SetEditorText(std::string text) { m_EditorText = std::move(text); }

    /// Turns each backslash and "n" into a newline.
    [[nodiscard]] static std::string Escape(std::string_view src);

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnRectSizeChanged() override;

private:
    std::string GetOutputText(const std::string& input, bool force);
    std::string FixSingleLine(const std::string& input);
    std::string FixLines(const std::string& input, bool force);
    Engine::Vector2 MeasureRoom();
    Engine::Vector2 LargestRectSize();
    [[nodiscard]] bool HoldsACharacter(Engine::Vector2 size) const noexcept;
    void ApplyRtlSupportFontIfNeeded(std::string_view text);
    void ShowOnceTextsAreBack();
    Base::Task<> AlignAfterRebuild(Engine::TextAnchor alignment);

    std::string m_Key;
    std::string m_EditorText;
    bool m_SupportRTL = false;
    bool m_AutoFixLines = true;
    bool m_LockTextAlignment = false;
    bool m_IsGettingSize = false;
    bool m_FontRemapped = false;
    bool m_AwaitsTexts = false;
    int m_LanguageIndex = -1;
    std::string m_SourceText;
    std::string m_CachedInputText;
    std::string m_CachedOutputText;
    std::optional<Engine::Vector2> m_LargestRectSize;
    Engine::Ref<Engine::ContentSizeFitter> m_ContentSizeFitter;
};

} // namespace KVN::UI
