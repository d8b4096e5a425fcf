#include "eval/Printing.h"

#include "devtools/remote/Reply.h"

#include <fmt/format.h>

namespace Eval {
namespace {

/// The length of the well-formed UTF-8 sequence that starts the text, 0 when it starts with none.
size_t SequenceLength(std::string_view text) {
    const auto at = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    const unsigned lead = at(0);
    const auto continues = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if ((at(i) & 0xC0) != 0x80) {
                return false;
            }
        }
        return true;
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continues(1, 2) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = at(1);
        const bool ranged = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second <= 0x9F : true;
        return ranged && continues(1, 3) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = at(1);
        const bool ranged = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second <= 0x8F : true;
        return ranged && continues(1, 4) ? 4 : 0;
    }
    return 0;
}

} // namespace

std::string Escaped(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            shown += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += fmt::format("\\x{:02x}", byte);
            ++i;
        } else if (byte < 0x80) {
            shown += text[i++];
        } else if (const size_t length = SequenceLength(text.substr(i)); length == 0) {
            shown += fmt::format("\\x{:02x}", byte);
            ++i;
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            shown += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            shown.append(text.substr(i, length));
            i += length;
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
