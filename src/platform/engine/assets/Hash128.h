#pragma once

#include "base/Bytes.h"

#include <array>
#include <compare>
#include <string>

namespace Engine {

/// The version of a bundle. All zeros is "no hash".
struct Hash128 {
    std::array<uint8_t, 16> Value{};

    /// From 32 hexadecimal digits of either case; any other text gives no hash.
    [[nodiscard]] static Hash128 Parse(std::string_view text) noexcept;
    [[nodiscard]] static Hash128 Compute(Base::ByteView content);

    [[nodiscard]] bool IsValid() const noexcept { return *this != Hash128(); }
    /// 32 lower-case digits.
    [[nodiscard]] std::string ToString() const;

    friend auto operator<=>(const Hash128&, const Hash128&) = default;
};

} // namespace Engine
