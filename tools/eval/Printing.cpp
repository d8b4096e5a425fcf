#include "eval/Printing.h"

#include "base/text/Utf.h"
#include "devtools/remote/Reply.h"

#include <fmt/format.h>

namespace Eval {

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
        } else if (character < 0xA0) {
            shown += fmt::format("\\u{:04x}", static_cast<unsigned>(character));
            i = end;
        } else {
            shown.append(text.substr(i, end - i));
            i = end;
        }
    }
    return shown;
}

Shown Show(const Vexar::Reply& reply, bool binary) {
    if (reply.HasError) {
        const bool withStack = binary && !reply.StackTrace.empty();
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
        return {"kvn-eval: an answer that is no record: " + Escaped(text), true};
    }
    return Show(*reply, binary);
}

} // namespace Eval
