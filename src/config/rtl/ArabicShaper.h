// Joins and orders Arabic with ICU, around our rich text's tags. Both functions append to `output`. Main thread only.
#pragma once

#include "core/pools/Pool.h"

#include <string>
#include <string_view>

namespace KVN::Localization::ArabicShaper {

/// Work buffers, which come back empty.
using TextPool = Utility::Detail::ContainerPool<std::u32string>;

struct Options {
    bool Farsi = false;
    bool FixTextTags = true;
    bool PreserveNumbers = true;
};

[[nodiscard]] bool IsArabic(char32_t character) noexcept;

/// Gives each letter its contextual form, in logical order. Letters join across diacritics and tags.
void Join(std::u32string_view text, const Options& options, std::u32string& output);

/// Puts one right-to-left line into display order, and says whether it has right-to-left letters. A pair of tags
/// encloses the same characters as before, in several pairs if those have moved apart. Markers are removed.
bool Reorder(std::u32string_view line, bool fixTextTags, std::u32string& output);

} // namespace KVN::Localization::ArabicShaper
