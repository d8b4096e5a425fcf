#pragma once
// What every fuzz target shares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace Fuzz {

/// Stops the run as a finding when a target's check of what it read fails.
inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

/// One reader of outside data, with the checks it makes of what it read.
using Reader = void (*)(const std::string& input);

/// Hands the input after its first byte to the reader that the byte picks.
inline int Pick(const uint8_t* data, size_t size, std::span<const Reader> readers) {
    if (size > 0) {
        readers[data[0] % readers.size()](std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    }
    return 0;
}

} // namespace Fuzz
