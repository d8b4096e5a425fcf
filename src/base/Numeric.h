#pragma once

#include "base/Exception.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace Base {

/// The value truncated towards zero; nothing for NaN or when that does not fit.
template <std::integral To, std::floating_point From>
[[nodiscard]] std::optional<To> TryCast(From value) noexcept {
    const From whole = std::trunc(value);
    // The type's maximum may not be exact as a From, but the power of two above it is.
    const From limit = static_cast<From>(std::numeric_limits<To>::max() / 2 + 1) * 2;
    if (whole >= static_cast<From>(std::numeric_limits<To>::min()) && whole < limit) {
        return static_cast<To>(whole);
    }
    return std::nullopt;
}

template <std::integral To, std::integral From>
[[nodiscard]] constexpr std::optional<To> TryCast(From value) noexcept {
    return std::in_range<To>(value) ? std::optional<To>(static_cast<To>(value)) : std::nullopt;
}

/// As TryCast, but throws OverflowException.
template <std::integral To, class From>
[[nodiscard]] To CheckedCast(From value) {
    if (const std::optional<To> result = TryCast<To>(value)) {
        return *result;
    }
    throw OverflowException("Arithmetic operation resulted in an overflow.");
}

/// As TryCast, but clamps to the type's range; NaN gives 0.
template <std::integral To, class From>
[[nodiscard]] To SaturatingCast(From value) noexcept {
    if (const std::optional<To> result = TryCast<To>(value)) {
        return *result;
    }
    if (value > 0) {
        return std::numeric_limits<To>::max();
    }
    return value < 0 ? std::numeric_limits<To>::min() : To{0};
}

template <std::floating_point T>
[[nodiscard]] T RoundHalfEven(T value) noexcept {
    return std::nearbyint(value);
}

template <std::floating_point T>
[[nodiscard]] T RoundHalfAway(T value) noexcept {
    return std::round(value);
}

/// Halves go to the even neighbour. Like the two below, it saturates.
template <std::floating_point T>
[[nodiscard]] int RoundToInt(T value) noexcept {
    return SaturatingCast<int>(RoundHalfEven(value));
}

template <std::floating_point T>
[[nodiscard]] int FloorToInt(T value) noexcept {
    return SaturatingCast<int>(std::floor(value));
}

template <std::floating_point T>
[[nodiscard]] int CeilToInt(T value) noexcept {
    return SaturatingCast<int>(std::ceil(value));
}

/// Two's-complement arithmetic that wraps where the plain operator would be undefined.
template <std::integral T>
[[nodiscard]] constexpr T WrappingAdd(T a, std::type_identity_t<T> b) noexcept {
    return static_cast<T>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

template <std::integral T>
[[nodiscard]] constexpr T WrappingSub(T a, std::type_identity_t<T> b) noexcept {
    return static_cast<T>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

} // namespace Base
