#pragma once

#include <string>
#include <string_view>

// Nothing here fails: each byte of malformed input reads as U+FFFD. A lone surrogate is kept, as three bytes, so text
// that was cut between the halves of a pair survives a round trip.
namespace Base {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

[[nodiscard]] constexpr bool IsHighSurrogate(char32_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] constexpr bool IsLowSurrogate(char32_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

/// Reads the code point at `position`, which must lie inside the text, and moves past it.
char32_t NextCodePoint(std::string_view text, size_t& position) noexcept;
char32_t NextCodePoint(std::u16string_view text, size_t& position) noexcept;
void AppendUtf8(std::string& text, char32_t codePoint);

[[nodiscard]] std::string ToUtf8(std::u16string_view text);
[[nodiscard]] std::string ToUtf8(std::u32string_view text);
[[nodiscard]] std::u16string ToUtf16(std::string_view text);
[[nodiscard]] std::u32string ToUtf32(std::string_view text);
[[nodiscard]] size_t Utf16Length(std::string_view text) noexcept;

/// Well-formed in the strict sense, so without surrogates.
[[nodiscard]] bool IsValidUtf8(std::string_view text) noexcept;
/// The text with U+FFFD for everything IsValidUtf8 would refuse.
[[nodiscard]] std::string SanitizeUtf8(std::string_view text);

} // namespace Base
