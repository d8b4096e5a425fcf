#include "base/text/Escape.h"

#include "base/text/Utf.h"

#include <fmt/format.h>

namespace Base {
namespace {

/// Characters that a terminal or a script's line reader acts on though they are no C0 or C1 control: the line and
/// paragraph separators, which split lines for many readers, and the bidirectional controls, which reorder what a
/// terminal shows of the line around them.
[[nodiscard]] bool ActsOnTheLine(char32_t character) noexcept {
    return character == 0x2028 || character == 0x2029 || character == 0x061C || character == 0x200E ||
           character == 0x200F || (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069);
}

} // namespace

std::string Escaped(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '\\' || byte == '\n' || byte == '\r' || byte == '\t') {
                shown += byte == '\\' ? "\\\\" : byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
            } else if (byte < 0x20 || byte == 0x7F) {
                shown += fmt::format("\\x{:02x}", byte);
            } else {
                shown += text[i];
            }
            ++i;
            continue;
        }
        size_t end = i;
        const char32_t character = Base::NextCodePoint(text, end);
        if (!Base::IsValidUtf8(text.substr(i, end - i))) {
            // A byte that starts no well-formed sequence shows as its value; reading goes on at the next.
            shown += fmt::format("\\x{:02x}", byte);
            ++i;
        } else if (character < 0xA0 || ActsOnTheLine(character)) {
            shown += fmt::format("\\u{:04x}", static_cast<unsigned>(character));
            i = end;
        } else {
            shown.append(text.substr(i, end - i));
            i = end;
        }
    }
    return shown;
}

std::string EscapedLines(std::string_view text) {
    std::string shown;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        shown += Escaped(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return shown;
        }
        shown += "\n  ";
        start = end + 1;
    }
}

} // namespace Base
