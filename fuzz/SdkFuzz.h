#pragma once
// What the SDK's fuzz targets share: the SDK set up once and quiet, and a first byte that picks the reader.

#include "platform/engine/Log.h"
#include "sdk/RegisterTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace Fuzz {

/// One reader of outside data, with the checks it makes of what it read.
using Reader = void (*)(const std::string& input);

inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

/// Logs nowhere and registers the SDK's types; later calls do nothing.
inline void SetUpSdk() {
    static const bool s_Ready = [] {
        Engine::Log::SetConsoleEnabled(false);
        NYX::RegisterTypes();
        return true;
    }();
    (void)s_Ready;
}

/// Hands the input after its first byte to the reader that the byte picks.
inline int RunPicked(const uint8_t* data, size_t size, std::span<const Reader> readers) {
    SetUpSdk();
    if (size > 0) {
        readers[data[0] % readers.size()](std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    }
    return 0;
}

} // namespace Fuzz
