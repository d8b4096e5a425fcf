/*
 * Splits, trims, replaces, pads, case-maps and decodes text held as UTF-8. The splitting functions
 * all end in one loop that is handed a search function. The ignore-case comparison and hash read
 * their texts through the same folding step, and must go on doing so, since texts that compare
 * equal have to hash equal. Nothing here keeps state between calls.
 */
#include "base/text/Strings.h"

#include "base/Exception.h"
#include "base/text/Utf.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace Base {
namespace {

// The separator size must be at least 1. A failed search gives npos, which is clamped to the end,
// so the next start lies past the text and the loop stops. A start equal to the size still runs
// once: "a," yields "a" and then an empty piece.
template <class Find>
std::vector<std::string> SplitWhere(std::string_view text, size_t separatorSize, SplitOptions options, Find find) {
    std::vector<std::string> pieces;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(find(start), text.size());
        if (end > start || options == SplitOptions::None) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + separatorSize;
    }
    return pieces;
}

// Nothing outside ASCII maps into it, so a dotless i or a Kelvin sign cannot pass for a keyword.
char32_t MapCase(char32_t c, UChar32 (*map)(UChar32)) {
    const auto mapped = static_cast<char32_t>(map(static_cast<UChar32>(c)));
    return c >= 0x80 && mapped < 0x80 ? c : mapped;
}

// Maps one code point to one, so a sharp s stays as it is in upper case. Malformed bytes come out
// as U+FFFD, and the result may differ from the text in byte length.
std::string MapCase(std::string_view text, UChar32 (*map)(UChar32)) {
    std::string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        AppendUtf8(result, MapCase(NextCodePoint(text, position), map));
    }
    return result;
}

char32_t NextFolded(std::string_view text, size_t& position) {
    // Asset paths are hashed on every load, and are nearly all ASCII.
    if (const auto byte = static_cast<unsigned char>(text[position]); byte < 0x80) {
        ++position;
        // Must give what u_toupper gives for the same letter, or this short cut and the path below
        // would fold differently: 'a' is 97 - 97 + 65 = 65, 'A'.
        return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
    }
    return MapCase(NextCodePoint(text, position), u_toupper);
}

std::string Padding(std::string_view text, size_t width, char padding) {
    // Taking the smaller of the two keeps the unsigned subtraction from wrapping: width 5 and
    // "abc" give 2, width 2 gives 0, so a long text is never cut.
    return std::string(width - std::min(width, Utf16Length(text)), padding);
}

template <class Unit>
std::string DecodeWide(ByteView bytes, bool bigEndian) {
    std::basic_string<Unit> units;
    for (; bytes.size() >= sizeof(Unit); bytes = bytes.subspan(sizeof(Unit))) {
        uint32_t unit = 0;
        for (size_t i = 0; i < sizeof(Unit); ++i) {
            // The most significant byte goes in first. For the little-endian bytes 41 00 it picks
            // index 1, then 0, and gets 0x0041.
            unit = unit << 8 | bytes[bigEndian ? i : sizeof(Unit) - 1 - i];
        }
        units += static_cast<Unit>(unit);
    }
    // Bytes left over are too few for a unit and together become one U+FFFD.
    if (!bytes.empty()) {
        units += static_cast<Unit>(ReplacementCharacter);
    }
    // ToUtf8 keeps lone surrogates, so the second pass is what replaces them.
    return SanitizeUtf8(ToUtf8(units));
}

} // namespace

std::vector<std::string> Split(std::string_view text, char separator, SplitOptions options) {
    return Split(text, std::string_view(&separator, 1), options);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator, SplitOptions options) {
    if (separator.empty()) {
        // An empty separator would be found at every start and never move the loop on. An empty
        // set of separators is never found, so the text comes back as one piece.
        return SplitAny(text, {}, options);
    }
    return SplitWhere(text, separator.size(), options, [&](size_t start) { return text.find(separator, start); });
}

std::vector<std::string> SplitAny(std::string_view text, std::string_view separators, SplitOptions options) {
    return SplitWhere(text, 1, options, [&](size_t start) { return text.find_first_of(separators, start); });
}

std::vector<std::string> SplitLines(std::string_view text) {
    // CR LF is made one character first, or it would count as two breaks with an empty line
    // between them.
    std::vector<std::string> lines = SplitAny(Replace(text, "\r\n", "\n"), "\r\n");
    // Without RemoveEmpty there is at least one piece, so back() is valid. Empty text gives no
    // lines, and "a\n" gives just "a".
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

bool IsWhiteSpace(char32_t codePoint) noexcept {
    return u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

bool IsBlank(std::string_view text) noexcept {
    return TrimStart(text).empty();
}

std::string_view Trim(std::string_view text) noexcept {
    return TrimEnd(TrimStart(text));
}

std::string_view TrimStart(std::string_view text) noexcept {
    // The decoder sets size to the byte length of the first code point, and it must be back at 0
    // before each decode.
    for (size_t size = 0; !text.empty() && IsWhiteSpace(NextCodePoint(text, size)); size = 0) {
        text.remove_prefix(size);
    }
    return text;
}

std::string_view TrimEnd(std::string_view text) noexcept {
    while (!text.empty()) {
        size_t start = text.size() - 1;
        // Steps back over continuation bytes to where the last code point should begin.
        while (start > 0 && (text[start] & 0xC0) == 0x80) {
            --start;
        }
        size_t end = start;
        // The decode must end exactly at the end of the text. For a space followed by a stray byte
        // 0x80 it ends one byte early, so nothing is trimmed.
        if (!IsWhiteSpace(NextCodePoint(text, end)) || end != text.size()) {
            break;
        }
        text = text.substr(0, start);
    }
    return text;
}

std::string_view Trim(std::string_view text, std::string_view characters) noexcept {
    return TrimEnd(TrimStart(text, characters), characters);
}

std::string_view TrimStart(std::string_view text, std::string_view characters) noexcept {
    // When every character is trimmed the search gives npos, and substr would throw for a position
    // past the end.
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

std::string_view TrimEnd(std::string_view text, std::string_view characters) noexcept {
    // If nothing else is found, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(characters) + 1);
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        throw ArgumentException("String cannot be of zero length.");
    }
    std::string result;
    for (size_t found = text.find(from); found != std::string_view::npos; found = text.find(from)) {
        result.append(text.substr(0, found)).append(to);
        // The search goes on behind the match and never looks into the replacement: "aa" to "a"
        // turns "aaa" into "aa".
        text.remove_prefix(found + from.size());
    }
    result += text;
    return result;
}

std::string PadLeft(std::string_view text, size_t width, char padding) {
    return Padding(text, width, padding).append(text);
}

std::string PadRight(std::string_view text, size_t width, char padding) {
    return std::string(text) + Padding(text, width, padding);
}

std::string ToLower(std::string_view text) {
    return MapCase(text, u_tolower);
}

std::string ToUpper(std::string_view text) {
    return MapCase(text, u_toupper);
}

int CompareIgnoreCase(std::string_view a, std::string_view b) noexcept {
    // Paths share long prefixes, and the same ASCII needs no folding.
    const auto sameAscii = [](char left, char right) { return left == right && static_cast<uint8_t>(left) < 0x80; };
    // The skipped part is equal ASCII, so both positions stand at the start of a code point and
    // are the same number.
    auto inA = static_cast<size_t>(std::ranges::mismatch(a, b, sameAscii).in1 - a.begin());
    size_t inB = inA;
    while (inA < a.size() && inB < b.size()) {
        const char32_t left = NextFolded(a, inA);
        const char32_t right = NextFolded(b, inB);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    // At least one text is used up here, and a proper prefix sorts first: "ab" against "abc" gives
    // 0 - 1 = -1.
    return (inA < a.size()) - (inB < b.size());
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    return CompareIgnoreCase(a, b) == 0;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    // Both are mapped whole because a letter's two cases can differ in byte length, so the
    // prefix's size does not tell how much of the text to compare.
    return ToUpper(text).starts_with(ToUpper(prefix));
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    return ToUpper(text).ends_with(ToUpper(suffix));
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    return Contains(ToUpper(text), ToUpper(part));
}

size_t IgnoreCaseHash::operator()(std::string_view text) const noexcept {
    uint64_t hash = 0;
    for (size_t position = 0; position < text.size();) {
        hash = hash * 131 + NextFolded(text, position);
    }
    // Without this mixing, numbered names hash to a regular pattern and pile up in runs of neighbouring slots.
    hash = (hash ^ (hash >> 32)) * 0xD6E8FEB86659FD93u;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

std::string DecodeText(ByteView bytes) {
    using namespace std::string_view_literals;
    const std::string_view text = AsText(bytes);
    // UTF-32 has to be tried first, since its little-endian mark begins with the UTF-16 one. The
    // sv suffix keeps the zero bytes in the literals.
    if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv)) {
        return DecodeWide<char32_t>(bytes.subspan(4), bytes[0] == 0);
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return DecodeWide<char16_t>(bytes.subspan(2), bytes[0] == 0xFE);
    }
    return SanitizeUtf8(text.substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0));
}

} // namespace Base
