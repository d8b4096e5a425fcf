/*
 * Turns a key or a plain text into the string to show and hands it to the text components.
 * Enabling, a new text and, for UniformText, a change of children all end in UpdateContent, which
 * asks ShownText for the string.
 */
#include "config/components/KeyBoundText.h"

#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "config/localization/LocalizationMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/text/TextMesh.h"

namespace KVN::UI {

using Localization::LocalizationMgr;

std::string KeyBoundText::Text() const {
    // The key wins over the stored text. Only a key's text is unescaped; a plain one is returned
    // as it is.
    return m_Key.empty() ? m_Text : Escape(LocalizationMgr::GetText(m_Key, m_LanguageIndex));
}

std::string KeyBoundText::ShownText() {
    std::string text = Text();
    // A key without a text shows itself. When that is because the texts' bundle had its copy found damaged, the key is
    // looked up again once the copy is back, while this component lives.
    if (!m_Key.empty() && !m_AwaitsTexts && text == Escape(m_Key)) {
        m_AwaitsTexts = LocalizationMgr::OnceTextsAreBack(this, [this] {
            // Cleared before updating, since ShownText can wait again only while this is false.
            m_AwaitsTexts = false;
            // SetText may have dropped the key during the wait, and its plain text is then already
            // in place.
            if (!m_Key.empty()) {
                UpdateContent();
            }
        });
    }
    return text;
}

void KeyBoundText::SetText(std::string text) {
    // Outside play the key stays and Text still prefers it, so the new text is stored but not
    // shown.
    if (Engine::Application::IsPlaying()) {
        m_Key.clear();
    }
    m_Text = std::move(text);
    UpdateContent();
}

void KeyBoundText::SetKey(std::string key) {
    m_Key = std::move(key);
    // The lookup is done before SetText runs, which in play clears the key.
    SetText(LocalizationMgr::Get(m_Key));
}

std::string KeyBoundText::Escape(std::string_view src) {
    return Base::Replace(src, "\\n", "\n");
}

void KeyBoundText::RegisterType() {
    Reflect::Class<KeyBoundText>()
        .Base<Engine::UIComponent>()
        .Field("Key", &KeyBoundText::m_Key)
        .Field("Text", &KeyBoundText::m_Text)
        .Field("LanguageIndex", &KeyBoundText::m_LanguageIndex);
    Reflect::Class<TextMeshProLocalization>().Base<KeyBoundText>();
    Reflect::Class<UniformText>().Base<KeyBoundText>();
}

void TextMeshProLocalization::OnEnable() {
    m_TmpText = GetComponent<Engine::TextMesh>();
    UpdateContent();
}

void TextMeshProLocalization::UpdateContent() {
    // Before the first enabling there is no mesh. A text set by then is merely stored, and
    // OnEnable shows it.
    if (m_TmpText) {
        m_TmpText->SetText(ShownText());
    }
}

void UniformText::OnEnable() {
    CollectTexts();
}

void UniformText::OnChildrenChanged() {
    CollectTexts();
}

void UniformText::CollectTexts() {
    m_ChildrenTexts = GetComponentsInChildren<Engine::Text>();
    // A TextMesh is also a Text, so meshes are taken out here and left to TextMeshProLocalization.
    std::erase_if(m_ChildrenTexts, [](const auto& text) { return text.template As<Engine::TextMesh>() != nullptr; });
    UpdateContent();
}

void UniformText::UpdateContent() {
    if (m_ChildrenTexts.empty()) {
        return;
    }
    const std::string shown = ShownText();
    // Loops over a copy, so CollectTexts may replace the member meanwhile.
    for (const auto texts = m_ChildrenTexts; const Engine::Ref<Engine::Text>& text : texts) {
        if (text) {
            text->SetText(shown);
        }
    }
}

} // namespace KVN::UI
