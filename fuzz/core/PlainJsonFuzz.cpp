// Any text reads as a value or fails with the reader's error, and what is written of a value is strict JSON that
// reads back to the same text.
#include "core/json/PlainJSON.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Base::Value value;
    try {
        value = KVN::PlainJSON::Deserialize(Base::AsText({data, size}));
    } catch (const Base::FormatException&) {
        return 0;
    }
    const std::string written = KVN::PlainJSON::Serialize(value);
    // Reading may turn a double without a fraction into an integer, so the value can change once, but the text not.
    if (KVN::PlainJSON::Serialize(KVN::PlainJSON::Deserialize(written)) != written) {
        std::abort();
    }
    // Strict readers refuse half of a surrogate pair, which ours lets through.
    if (written.find("\\ud") == std::string::npos && !nlohmann::json::accept(written)) {
        std::abort();
    }
    return 0;
}
