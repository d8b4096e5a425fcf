#pragma once

#include "base/Bytes.h"

#include <string>
#include <string_view>
#include <vector>

namespace Base {

enum class SplitOptions { None, RemoveEmpty };

/// Empty text gives one empty piece, unless those are removed.
[[nodiscard]] std::vector<std::string> Split(std::string_view text, char separator, SplitOptions options = {});
[[nodiscard]] std::vector<std::string> Split(std::string_view text, std::string_view separator,
                                             SplitOptions options = {});
/// Splits at each of the ASCII `separators`.
[[nodiscard]] std::vector<std::string> SplitAny(std::string_view text, std::string_view separators,
                                                SplitOptions options = {});
/// Lines end at LF, CR or CR LF; a final line break starts no further line.
[[nodiscard]] std::vector<std::string> SplitLines(std::string_view text);

/// Joins a range of texts.
template <class Range>
[[nodiscard]] std::string Join(std::string_view separator, const Range& pieces) {
    std::string result;
    std::string_view before;
    for (const auto& piece : pieces) {
        result += before;
        result += piece;
        before = separator;
    }
    return result;
}

[[nodiscard]] constexpr bool IsAsciiDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool IsAsciiLetter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] bool IsWhiteSpace(char32_t codePoint) noexcept;
/// Empty, or only white space.
[[nodiscard]] bool IsBlank(std::string_view text) noexcept;

/// These remove Unicode white space, or else the given ASCII characters. The result is a view into `text`.
[[nodiscard]] std::string_view Trim(std::string_view text) noexcept;
[[nodiscard]] std::string_view TrimStart(std::string_view text) noexcept;
[[nodiscard]] std::string_view TrimEnd(std::string_view text) noexcept;
[[nodiscard]] std::string_view Trim(std::string_view text, std::string_view characters) noexcept;
[[nodiscard]] std::string_view TrimStart(std::string_view text, std::string_view characters) noexcept;
[[nodiscard]] std::string_view TrimEnd(std::string_view text, std::string_view characters) noexcept;

[[nodiscard]] inline bool Contains(std::string_view text, std::string_view part) noexcept {
    return text.find(part) != std::string_view::npos;
}
/// Replaces every occurrence. Throws ArgumentException when `from` is empty.
[[nodiscard]] std::string Replace(std::string_view text, std::string_view from, std::string_view to);

/// The width counts UTF-16 units.
[[nodiscard]] std::string PadLeft(std::string_view text, size_t width, char padding = ' ');
[[nodiscard]] std::string PadRight(std::string_view text, size_t width, char padding = ' ');

/// Case is mapped one code point at a time, the same in every locale.
[[nodiscard]] std::string ToLower(std::string_view text);
[[nodiscard]] std::string ToUpper(std::string_view text);
[[nodiscard]] int CompareIgnoreCase(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;
[[nodiscard]] bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
[[nodiscard]] bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);
[[nodiscard]] bool ContainsIgnoreCase(std::string_view text, std::string_view part);

/// For OrderedMap<std::string, V, IgnoreCaseHash, IgnoreCaseEqual>, and likewise the unordered containers.
struct IgnoreCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept;
};

struct IgnoreCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsIgnoreCase(a, b); }
};

/// Decodes UTF-8, UTF-16 or UTF-32 as the byte-order mark says, and UTF-8 without one. The mark is dropped.
[[nodiscard]] std::string DecodeText(ByteView bytes);

} // namespace Base
