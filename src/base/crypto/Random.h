#pragma once

#include "base/Bytes.h"

#include <array>
#include <compare>
#include <string>

namespace Base {

/// Bytes that are fit for keys.
[[nodiscard]] Bytes RandomBytes(size_t count);

/// A 128-bit identifier, with its bytes in the order they are written.
struct Guid {
    /// A random one (version 4).
    [[nodiscard]] static Guid New();

    /// Lower-case digits: grouped 8-4-4-4-12 for "D" or no pattern, and unbroken for "N".
    [[nodiscard]] std::string ToString(std::string_view pattern = {}) const;

    friend auto operator<=>(const Guid&, const Guid&) = default;

    std::array<uint8_t, 16> Data{};
};

} // namespace Base
