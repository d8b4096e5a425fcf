// Showing text that a peer sent where a developer reads it.
#pragma once

#include <string>
#include <string_view>

namespace Base {

/// What a peer sent, made safe to print or log, so that it cannot drive a developer's terminal or forge a line of
/// output. Escaped ("\x1b", "\u009b", "\u2028"): C0 controls, DEL and C1 controls, as raw bytes or as characters
/// (0x9B and U+009B both start a control sequence on some terminals); the line and paragraph separators U+2028 and
/// U+2029, on which a script's line reader splits; the bidirectional controls, which reorder a terminal's line; and
/// bytes that are no UTF-8. Line breaks and tabs show as "\n", "\r" and "\t", so that an answer stays one line, and a
/// backslash as "\\", so that an answer that holds the two characters "\n" never reads as a line break.
[[nodiscard]] std::string Escaped(std::string_view text);
/// Escaped, but keeping the text's own line breaks, each later line indented two spaces so that none reads as a line
/// of output of its own: for a message on a terminal.
[[nodiscard]] std::string EscapedLines(std::string_view text);

} // namespace Base
