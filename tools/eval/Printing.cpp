/*
 * Turns a peer's answer into one printable line: raw bytes are either shown as they came or
 * decoded into a record, which the other overload formats.
 */
#include "eval/Printing.h"

#include "devtools/remote/Reply.h"

#include <fmt/format.h>

namespace Eval {

Shown Show(const Vexar::Reply& reply, bool binary) {
    if (reply.HasError) {
        const bool withStack = binary && !reply.StackTrace.empty();
        // Joined before escaping, so the line break ahead of the stack is escaped too.
        return {Escaped("error: " + reply.Message + (withStack ? "\n" + reply.StackTrace : "")), true};
    }
    if (binary) {
        return {reply.WithReturn ? "= " + Escaped(reply.Text) : "(no value)"};
    }
    return {Escaped(reply.ToText())};
}

Shown Show(Base::ByteView message, bool records, bool binary) {
    const std::string_view text(reinterpret_cast<const char*>(message.data()), message.size());
    if (!records) {
        return {Escaped(text)};
    }
    const auto reply = Vexar::Reply::Decode(message);
    if (!reply) {
        // Counted before escaping: a 100-byte frame shows its first 80 bytes and "...".
        constexpr size_t ShownBytes = 80;
        return {.Text = Escaped(text.substr(0, ShownBytes)) + (text.size() > ShownBytes ? "..." : ""),
                .Failed = true,
                .NoRecord = true};
    }
    return Show(*reply, binary);
}

} // namespace Eval
