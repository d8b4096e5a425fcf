/*
 * Passes between text and raw bytes; AsBytes and AsText copy nothing, so their views must not
 * outlive the characters, whereas ToBytes returns a copy of its own.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Base {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

[[nodiscard]] inline ByteView AsBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::string_view AsText(ByteView bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] inline Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace Base
