/*
 * Converts between UTF-8, UTF-16 and UTF-32, and checks and repairs UTF-8. The two NextCodePoint
 * decoders and AppendUtf8 do the work, and the other functions loop over them. A decoder moves the
 * position on by at least one unit whatever it reads, which is what ends those loops. Surrogates
 * pass through the decoders and AppendUtf8, and only IsValidUtf8 and SanitizeUtf8 turn them away.
 */
#include "base/text/Utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Base {
namespace {

constexpr char32_t FirstSupplementary = 0x10000;
constexpr char32_t LastCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t c) {
    return IsHighSurrogate(c) || IsLowSurrogate(c);
}

} // namespace

char32_t NextCodePoint(std::string_view text, size_t& position) noexcept {
    // The position is now one past the lead byte, and every failure below leaves it there, so the
    // next call reads the following byte afresh.
    const auto lead = static_cast<uint8_t>(text[position++]);
    if (lead < 0x80) {
        return lead;
    }
    // The leading one bits count the whole sequence: 0xE2 has three, so two bytes trail. A stray
    // continuation byte gives 0 and 0xFF gives 7, both refused below.
    const auto trailing = static_cast<size_t>(std::countl_one(lead) - 1);
    if (trailing < 1 || trailing > 3 || trailing > text.size() - position) {
        return ReplacementCharacter;
    }
    // Keeps the payload bits of the lead. E2 82 AC starts with 2, then becomes 0x82, then 0x20AC.
    char32_t value = lead & (0x3Fu >> trailing);
    for (const char next : text.substr(position, trailing)) {
        if ((next & 0xC0) != 0x80) {
            return ReplacementCharacter;
        }
        value = value << 6 | (next & 0x3F);
    }
    // The least value that needs each length, by trailing bytes. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    constexpr char32_t Smallest[] = {0, 0x80, 0x800, FirstSupplementary};
    if (value < Smallest[trailing] || value > LastCodePoint) {
        return ReplacementCharacter;
    }
    position += trailing;
    return value;
}

char32_t NextCodePoint(std::u16string_view text, size_t& position) noexcept {
    const char32_t unit = text[position++];
    if (IsHighSurrogate(unit) && position < text.size() && IsLowSurrogate(text[position])) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
        return FirstSupplementary + ((unit & 0x3FF) << 10 | (text[position++] & 0x3FF));
    }
    return unit;
}

void AppendUtf8(std::string& text, char32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
        return;
    }
    if (codePoint > LastCodePoint) {
        codePoint = ReplacementCharacter;
    }
    const int trailing = 1 + (codePoint >= 0x800) + (codePoint >= FirstSupplementary);
    // The shift leaves the length marker in the low byte, and the cast drops the rest. For 0x20AC
    // trailing is 2, so 0xE0 | 2 = 0xE2, and the loop adds 82 and AC.
    text += static_cast<char>(0xFF80u >> trailing | codePoint >> (6 * trailing));
    for (int shift = 6 * (trailing - 1); shift >= 0; shift -= 6) {
        text += static_cast<char>(0x80 | (codePoint >> shift & 0x3F));
    }
}

std::string ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        AppendUtf8(result, NextCodePoint(text, position));
    }
    return result;
}

std::string ToUtf8(std::u32string_view text) {
    std::string result;
    for (const char32_t c : text) {
        AppendUtf8(result, c);
    }
    return result;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        const char32_t c = NextCodePoint(text, position);
        if (c < FirstSupplementary) {
            result += static_cast<char16_t>(c);
        } else {
            result += static_cast<char16_t>(0xD800 | (c - FirstSupplementary) >> 10);
            // Needs no subtraction, as the low ten bits of 0x10000 are zero.
            result += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    }
    return result;
}

std::u32string ToUtf32(std::string_view text) {
    std::u32string result;
    for (size_t position = 0; position < text.size();) {
        result += NextCodePoint(text, position);
    }
    return result;
}

// Equals the size of what ToUtf16 would return, without building it; a malformed byte counts as 1.
size_t Utf16Length(std::string_view text) noexcept {
    size_t length = 0;
    for (size_t position = 0; position < text.size();) {
        length += NextCodePoint(text, position) < FirstSupplementary ? 1 : 2;
    }
    return length;
}

bool IsValidUtf8(std::string_view text) noexcept {
    for (size_t position = 0; position < text.size();) {
        // Most text is ASCII: eight bytes at a time while none has its top bit set.
        if (uint64_t eight = 0; text.size() - position >= sizeof eight) {
            // Copied because the position need not be aligned for a uint64_t.
            std::memcpy(&eight, text.data() + position, sizeof eight);
            if ((eight & 0x8080808080808080u) == 0) {
                position += sizeof eight;
                continue;
            }
        }
        if (static_cast<uint8_t>(text[position]) < 0x80) {
            ++position;
            continue;
        }
        const size_t start = position;
        const char32_t c = NextCodePoint(text, position);
        // A U+FFFD that is really in the text takes three bytes, so one that moved the position by
        // a single byte marks malformed input.
        if (IsSurrogate(c) || (c == ReplacementCharacter && position == start + 1)) {
            return false;
        }
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        const char32_t c = NextCodePoint(text, position);
        // An encoded surrogate is read whole, so its three bytes become one U+FFFD, while other
        // malformed bytes get one each.
        AppendUtf8(result, IsSurrogate(c) ? ReplacementCharacter : c);
    }
    return result;
}

} // namespace Base
