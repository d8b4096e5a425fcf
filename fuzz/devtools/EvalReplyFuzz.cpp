// The evaluation service's answers as kvn-eval reads and prints them, in every mode it prints in: what it prints is
// well-formed UTF-8 without a control character of any kind, so that no answer drives the terminal or makes two lines.
#include "base/text/Utf.h"
#include "devtools/remote/Reply.h"
#include "eval/Printing.h"

#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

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
    RequirePrintable(Eval::Escaped({reinterpret_cast<const char*>(data), size}));
    return 0;
}
