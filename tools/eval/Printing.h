// How kvn-eval prints what a service or a host answering discovery sends it.
#pragma once

#include "base/Bytes.h"
#include "base/text/Escape.h"

#include <string>
#include <string_view>

namespace Vexar {
struct Reply;
}

namespace Eval {

/// Everything printed from a peer goes through Base::Escaped.
using Base::Escaped;

/// How an answer is printed, escaped and on one line, and whether it reports a failed evaluation.
struct Shown {
    std::string Text;
    bool Failed = false;
    bool Answered = true;
    /// The service gives records and this answer is none: a protocol error, with the start of the frame as its text.
    bool NoRecord = false;
};

/// A failed evaluation shows as "error: " and its message; with `binary`, the stack text follows on the same line.
[[nodiscard]] Shown Show(const Vexar::Reply& reply, bool binary);
/// A service that gives no records shows its answer as it came, where a failure reads "$NoReturn" like an expression
/// without a value.
[[nodiscard]] Shown Show(Base::ByteView message, bool records, bool binary);

} // namespace Eval
