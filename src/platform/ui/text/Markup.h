#pragma once

#include "platform/ui/text/TextSettings.h"

#include <string_view>
#include <vector>

namespace Engine {

/// What one UTF-16 unit of a text stands for once the markup is read.
struct StyledUnit {
    enum class Kind : uint8_t {
        Character,
        /// Part of a tag, or the second half of a surrogate pair.
        Hidden,
        /// The "<" of a quad tag: an empty box that is set like a character.
        Quad
    };

    Kind Is = Kind::Character;
    FontStyle Style = FontStyle::Normal;
    char32_t Character = 0;
    Color32 Tint;
    /// In canvas units; 0 stands for the text's own font size.
    float Size = 0;
    /// A quad's width as a multiple of its size.
    float Aspect = 1;
};

/// Fills `units` with one entry per unit of `text`, in linear time. Rich text knows <b>, <i>, <color=#RRGGBB[AA]> or
/// <color=name>, <size=20> and <quad size=20 width=1.5 />. A tag that is unknown, malformed or unpaired stays text.
void ReadMarkup(std::u16string_view text, const TextGenerationSettings& settings, std::vector<StyledUnit>& units);

} // namespace Engine
