// How kvn-eval prints what a service or a host answering discovery sends it.
#pragma once

#include "base/Bytes.h"

#include <string>
#include <string_view>

namespace Vexar {
struct Reply;
}

namespace Eval {

/// Everything printed from a peer goes through here, so that it cannot drive the developer's terminal or forge a line
/// of the tool's output: C0 controls, DEL and C1 controls, as raw bytes or as characters (0x9B and U+009B both start a
/// control sequence on some terminals), and bytes that are no UTF-8 are escaped ("\x1b", "\u009b"), line breaks
/// and tabs show as "\n", "\r" and "\t", so that an answer stays one line, and a backslash as "\\", so that an answer
/// that holds the two characters "\n" never reads as a line break.
[[nodiscard]] std::string Escaped(std::string_view text);

/// How an answer is printed, escaped and on one line, and whether it reports a failed evaluation.
struct Shown {
    std::string Text;
    bool Failed = false;
    bool Answered = true;
};

/// A failed evaluation shows as "error: " and its message; with `binary`, the stack text follows on the same line.
[[nodiscard]] Shown Show(const Vexar::Reply& reply, bool binary);
/// A service that gives no records shows its answer as it came, where a failure reads "$NoReturn" like an expression
/// without a value.
[[nodiscard]] Shown Show(Base::ByteView message, bool records, bool binary);

} // namespace Eval
