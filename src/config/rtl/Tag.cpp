/*
 * Recognises a rich-text tag at a given position and keeps only its bounds, its kind and a hash of
 * its name. The characters are read again from the text when needed, so the other methods must be
 * given the text that At scanned. Equal hashes are what pairs a closing tag with its opening one.
 */
#include "config/rtl/Tag.h"

#include "base/text/Strings.h"

#include <algorithm>

namespace KVN::Localization {
namespace {

std::u32string_view LeadingLetters(std::u32string_view text) noexcept {
    // Without the bound, the cast would turn U+0141 into 0x41, the letter A.
    const auto isLetter = [](char32_t c) { return c < 0x80 && Base::IsAsciiLetter(static_cast<char>(c)); };
    return {text.begin(), std::ranges::find_if_not(text, isLetter)};
}

int HashName(std::u32string_view name) noexcept {
    constexpr uint32_t LowerCaseBit = 0x20;
    uint32_t hash = 0;
    for (const char32_t letter : name) {
        // Setting the bit gives 98 for both B and b.
        hash = hash * 131 + (letter | LowerCaseBit);
    }
    return static_cast<int>(hash);
}

} // namespace

std::optional<Tag> Tag::At(std::u32string_view text, size_t position) noexcept {
    if (position + 2 >= text.size() || text[position] != '<') {
        return std::nullopt;
    }
    const bool closing = text[position + 1] == '/';
    const std::u32string_view name = LeadingLetters(text.substr(position + (closing ? 2 : 1)));
    const size_t end = text.find_first_of(U"<>\n", position + 1);
    if (name.empty() || end == text.npos || text[end] != '>') {
        return std::nullopt;
    }
    const TagType unlessClosing = text[end - 1] == '/' ? TagType::SelfContained : TagType::Opening;
    return Tag{static_cast<int>(position), static_cast<int>(end), HashName(name),
               closing ? TagType::Closing : unlessClosing};
}

std::u32string_view Tag::NameIn(std::u32string_view text) const noexcept {
    return LeadingLetters(TextIn(text).substr(Type == TagType::Closing ? 2 : 1));
}

bool Tag::Is(std::string_view marker, std::u32string_view text) const noexcept {
    return std::ranges::equal(TextIn(text), marker, [](char32_t a, char b) { return a == static_cast<uint8_t>(b); });
}

void Tag::AppendClosing(std::u32string_view text, std::u32string& output) const {
    // For "<color=red>" this appends "</color>", since the name stops at the equals sign.
    output.append(U"</").append(NameIn(text)) += '>';
}

} // namespace KVN::Localization
