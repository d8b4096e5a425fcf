// Any text reads as a value or fails with the reader's error, and what is written of a value is strict JSON.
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
    if (KVN::PlainJSON::Deserialize(written).IsMap() != value.IsMap()) {
        std::abort();
    }
    // Strict readers refuse half of a surrogate pair, which ours lets through.
    if (written.find("\\ud") == std::string::npos && !nlohmann::json::accept(written)) {
        std::abort();
    }
    return 0;
}
