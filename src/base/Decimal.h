// A decimal number: a 96-bit coefficient, a sign and a scale of 0 to 28 decimal places.
#pragma once

#include "base/Exception.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Base {

class Value;

struct DivideByZeroException : Exception {
    using Exception::Exception;
};

/// Exact where a binary float is not: sums, differences and products are exact while they fit in 96 bits and 28
/// places, and a quotient keeps as many digits as fit. Digits that do not fit are rounded half to even; a whole part
/// that does not fit throws OverflowException, and a division by zero DivideByZeroException. The scale shows in the
/// text, as it does in the sum of 1.50 and 1: 2.50.
class Decimal {
public:
    static constexpr int MaxScale = 28;

    constexpr Decimal() noexcept = default;
    template <std::signed_integral T>
    constexpr Decimal(T value) noexcept : Decimal(Magnitude(value), value < 0) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    constexpr Decimal(T value) noexcept : Decimal(static_cast<uint64_t>(value), false) {}

    /// To the 15 significant digits that a double holds for certain; 7 for a float. OverflowException for a value out
    /// of range, an infinity or not-a-number.
    [[nodiscard]] static Decimal FromDouble(double value);
    [[nodiscard]] static Decimal FromSingle(float value);
    /// An optional sign, digits, and optionally a point and more digits. Places past 28 are rounded.
    [[nodiscard]] static std::optional<Decimal> TryParse(std::string_view text);
    /// As TryParse, but throws FormatException, or OverflowException for too many whole digits.
    [[nodiscard]] static Decimal Parse(std::string_view text);

    [[nodiscard]] int Scale() const noexcept { return m_Scale; }
    [[nodiscard]] bool IsNegative() const noexcept { return m_Negative; }
    [[nodiscard]] bool IsZero() const noexcept { return (m_Low | m_Middle | m_High) == 0; }

    /// Invariant: digits, a point before the last Scale() of them, and a minus before a value below zero.
    [[nodiscard]] std::string ToString() const;
    [[nodiscard]] double ToDouble() const noexcept;
    /// Rounded half to even; nothing when that does not fit.
    [[nodiscard]] std::optional<int64_t> ToInt64() const noexcept;
    [[nodiscard]] std::optional<uint64_t> ToUInt64() const noexcept;

    [[nodiscard]] Decimal operator-() const noexcept;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);

    /// By value: 1.5 equals 1.50.
    friend bool operator==(const Decimal& a, const Decimal& b) noexcept { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept;

private:
    friend struct DecimalAccess;

    template <std::signed_integral T>
    static constexpr uint64_t Magnitude(T value) noexcept {
        return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    }
    constexpr Decimal(uint64_t magnitude, bool negative) noexcept
        : m_Low(static_cast<uint32_t>(magnitude)), m_Middle(static_cast<uint32_t>(magnitude >> 32)),
          m_Negative(negative && magnitude != 0) {}

    uint32_t m_Low = 0;
    uint32_t m_Middle = 0;
    uint32_t m_High = 0;
    uint8_t m_Scale = 0;
    bool m_Negative = false;
};

} // namespace Base

namespace Reflect {

template <class T>
struct Converter;

/// A call passes a decimal as an object, as a class; its stored form is its text, and it loads from a number too.
template <>
struct Converter<Base::Decimal> {
    static constexpr bool IsPlainClass = true;
    static Base::Value Save(const Base::Decimal& value);
    static void Load(const Base::Value& value, Base::Decimal& result);
};

} // namespace Reflect
