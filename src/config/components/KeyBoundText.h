#pragma once

#include "platform/ui/canvas/UIComponent.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Text;
class TextMesh;
} // namespace Engine

namespace KVN::UI {

/// Shows the text of a localization key or rich message, or else a plain text. The key is resolved on enabling, so a
/// change of language shows only then.
class KeyBoundText : public Engine::UIComponent {
public:
    [[nodiscard]] std::string Text() const;
    /// While the application runs, this ends the binding to the key.
    void SetText(std::string text);
    [[nodiscard]] const std::string& Key() const noexcept { return m_Key; }
    /// Sets the key's text, so while the application runs the key reads empty afterwards.
    void SetKey(std::string key);
    [[nodiscard]] int LanguageIndex() const noexcept { return m_LanguageIndex; }
    void SetLanguageIndex(int index) noexcept { m_LanguageIndex = index; }

    /// Turns each backslash and "n" into a newline.
    [[nodiscard]] static std::string Escape(std::string_view src);

    static void RegisterType();

protected:
    virtual void UpdateContent() = 0;
    /// Text, for UpdateContent to show.
    [[nodiscard]] std::string ShownText();

private:
    std::string m_Key;
    std::string m_Text;
    int m_LanguageIndex = -1;
    bool m_AwaitsTexts = false;
};

/// Binds the text mesh on its object.
class TextMeshProLocalization : public KeyBoundText {
protected:
    void OnEnable() override;
    void UpdateContent() override;

private:
    Engine::Ref<Engine::TextMesh> m_TmpText;
};

/// Binds every plain text on its object and its active descendants.
class UniformText : public KeyBoundText {
protected:
    void OnEnable() override;
    void OnChildrenChanged() override;
    void UpdateContent() override;

private:
    void CollectTexts();

    std::vector<Engine::Ref<Engine::Text>> m_ChildrenTexts;
};

} // namespace KVN::UI
