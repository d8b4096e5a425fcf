#pragma once

#include <string_view>

namespace Engine {
class Text;
}

namespace KVN::UI::TextExtension {

/// The width in pixels of `text` on one line, in the component's font, size and style. Markup counts as text.
[[nodiscard]] int GetTextLength(const Engine::Text& textComponent, std::string_view text);

} // namespace KVN::UI::TextExtension
