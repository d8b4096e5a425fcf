/*
 * Measures a text by summing the advances of its UTF-16 units; an empty text gives 0.
 */
#include "config/components/TextExtension.h"

#include "base/text/Utf.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Text.h"

namespace KVN::UI::TextExtension {

int GetTextLength(const Engine::Text& textComponent, std::string_view text) {
    const Engine::Ref<Engine::Font> font = textComponent.GetFont();
    // The font must have the characters at this size and style before Advance can give their
    // widths.
    font->RequestCharactersInTexture(text, textComponent.FontSize(), textComponent.GetFontStyle());
    int width = 0;
    for (const char16_t unit : Base::ToUtf16(text)) {
        width += font->Advance(unit, textComponent.FontSize(), textComponent.GetFontStyle());
    }
    return width;
}

} // namespace KVN::UI::TextExtension
