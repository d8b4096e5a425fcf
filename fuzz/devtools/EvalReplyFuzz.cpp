// The evaluation service's answers as kvn-eval reads and prints them, in every mode it prints in: what it prints is
// well-formed UTF-8 without a control character of any kind, so that no answer drives the terminal or makes two lines,
// and it reads back as the answer it shows, so that no answer can pass for another.
#include "../Fuzz.h"
#include "base/text/Utf.h"
#include "devtools/remote/Reply.h"
#include "eval/Printing.h"

#include <optional>
#include <string>

namespace {

using Fuzz::Require;

/// C0, DEL and C1 (as U+0080 to U+009F, which UTF-8 writes as C2 80 to C2 9F).
bool HoldsControls(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            return true;
        }
    }
    return false;
}

void RequirePrintable(const std::string& text) {
    Require(Base::SanitizeUtf8(text) == text);
    Require(!HoldsControls(text));
}

/// The bytes that an escaped text stands for, as a reader of kvn-eval's output would take them back; nothing for an
/// escape that kvn-eval does not write.
std::optional<std::string> Unescaped(std::string_view shown) {
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            text += shown[i];
            continue;
        }
        if (++i == shown.size()) {
            return std::nullopt;
        }
        const char kind = shown[i];
        if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't') {
            text += kind == '\\' ? '\\' : kind == 'n' ? '\n' : kind == 'r' ? '\r' : '\t';
            continue;
        }
        const size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 0;
        if (digits == 0 || shown.size() - i - 1 < digits) {
            return std::nullopt;
        }
        const std::string hex(shown.substr(i + 1, digits));
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return std::nullopt;
        }
        const auto value = static_cast<char32_t>(std::stoul(hex, nullptr, 16));
        if (kind == 'x') {
            text += static_cast<char>(value);
        } else {
            Base::AppendUtf8(text, value);
        }
        i += digits;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Base::ByteView input(data, size);
    if (const auto reply = Vexar::Reply::Decode(input)) {
        // A record reads back as it was written; a text beside no value is not written, as no reader shows it.
        const auto again = Vexar::Reply::Decode(reply->Encode());
        Require(again && again->Encode() == reply->Encode());
        Require(!reply->WithReturn || again == reply);
    }
    for (const bool records : {false, true}) {
        for (const bool binary : {false, true}) {
            RequirePrintable(Eval::Show(input, records, binary).Text);
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string shown = Eval::Escaped(text);
    RequirePrintable(shown);
    Require(Unescaped(shown) == text);
    return 0;
}
