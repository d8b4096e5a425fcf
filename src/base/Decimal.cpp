/*
 * Does exact decimal arithmetic on a 96-bit coefficient, a sign and a scale that counts the places
 * after the point. Operators widen the coefficients to 256 bits, work on whole numbers there and
 * hand the result to Make, which rounds it back into 96 bits and 28 places or throws. Text is
 * parsed through Make too, and floating-point values are first written as text and then parsed.
 * The helpers share no state, but they leave limits to their callers: operands must stay within
 * the limbs and divisors must not be zero.
 */
#include "base/Decimal.h"

#include "base/Value.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace Base {

/// The coefficient in 32-bit limbs, least significant first, wide enough for a product of two coefficients scaled by
/// the largest power of ten. Only 64-bit arithmetic, as 32-bit targets have nothing wider.
struct DecimalAccess {
    // 256 bits in all. Two 96-bit coefficients multiply to at most 192 bits, and a coefficient
    // times 10^28 needs about 190.
    static constexpr size_t Limbs = 8;
    using Wide = std::array<uint32_t, Limbs>;

    // The five limbs not named are set to zero, which Compare, Fits and the arithmetic rely on.
    static Wide Coefficient(const Decimal& value) noexcept { return {value.m_Low, value.m_Middle, value.m_High}; }

    static bool IsZero(const Wide& value) noexcept {
        for (const uint32_t limb : value) {
            if (limb != 0) {
                return false;
            }
        }
        return true;
    }

    /// Whether it fits in 96 bits.
    static bool Fits(const Wide& value) noexcept {
        for (size_t i = 3; i < Limbs; ++i) {
            if (value[i] != 0) {
                return false;
            }
        }
        return true;
    }

    // Starts at the most significant limb, as the first difference found there decides the order.
    static int Compare(const Wide& a, const Wide& b) noexcept {
        for (size_t i = Limbs; i-- > 0;) {
            if (a[i] != b[i]) {
                return a[i] < b[i] ? -1 : 1;
            }
        }
        return 0;
    }

    // A carry out of the top limb is lost, so the sum must stay below 2^256.
    static Wide Add(const Wide& a, const Wide& b) noexcept {
        Wide sum{};
        uint64_t carry = 0;
        for (size_t i = 0; i < Limbs; ++i) {
            carry += uint64_t(a[i]) + b[i];
            sum[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        return sum;
    }

    /// a - b, for a of at least b.
    static Wide Subtract(const Wide& a, const Wide& b) noexcept {
        // A negative limb borrows 2^32 from the next one: 0 - 1 stores 4294967295 and takes 1 from
        // the limb above. With a smaller than b the last borrow would be lost.
        Wide difference{};
        int64_t borrow = 0;
        for (size_t i = 0; i < Limbs; ++i) {
            const int64_t limb = int64_t(a[i]) - b[i] - borrow;
            borrow = limb < 0 ? 1 : 0;
            difference[i] = static_cast<uint32_t>(limb + (borrow << 32));
        }
        return difference;
    }

    static Wide MultiplySmall(const Wide& a, uint32_t factor) noexcept {
        Wide product{};
        uint64_t carry = 0;
        for (size_t i = 0; i < Limbs; ++i) {
            carry += uint64_t(a[i]) * factor;
            product[i] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        return product;
    }

    /// The caller keeps the product within the limbs.
    static Wide Multiply(const Wide& a, const Wide& b) noexcept {
        Wide product{};
        for (size_t i = 0; i < Limbs; ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; i + j < Limbs; ++j) {
                // This cannot overflow: the largest product plus the largest stored limb and carry
                // is exactly 2^64 - 1.
                carry += uint64_t(a[i]) * b[j] + product[i + j];
                product[i + j] = static_cast<uint32_t>(carry);
                carry >>= 32;
            }
        }
        return product;
    }

    // Leaves the quotient in `a` and returns the remainder. Going from the top limb down keeps the
    // remainder below the divisor, so each partial quotient fits in 32 bits.
    static uint32_t DivideSmall(Wide& a, uint32_t divisor) noexcept {
        uint64_t remainder = 0;
        for (size_t i = Limbs; i-- > 0;) {
            remainder = (remainder << 32) | a[i];
            a[i] = static_cast<uint32_t>(remainder / divisor);
            remainder %= divisor;
        }
        return static_cast<uint32_t>(remainder);
    }

    /// Shift and subtract: the operands have a few hundred bits at most.
    static Wide Divide(const Wide& a, const Wide& b, Wide& remainder) noexcept {
        Wide quotient{};
        // Cleared before the operands are read, so `remainder` must not be the same object as `a`
        // or `b`.
        remainder = {};
        for (size_t bit = Limbs * 32; bit-- > 0;) {
            // Moves from the top limb down, so each limb takes its neighbour's top bit before that
            // neighbour is shifted.
            for (size_t i = Limbs; i-- > 1;) {
                remainder[i] = (remainder[i] << 1) | (remainder[i - 1] >> 31);
            }
            remainder[0] = (remainder[0] << 1) | ((a[bit / 32] >> (bit % 32)) & 1);
            // The remainder was below b before the shift, so one subtraction is enough to bring it
            // back below. A zero b would break this; callers pass a power of ten or a divisor
            // already checked.
            if (Compare(remainder, b) >= 0) {
                remainder = Subtract(remainder, b);
                quotient[bit / 32] |= 1U << (bit % 32);
            }
        }
        return quotient;
    }

    // 10^9 is the largest power of ten that fits the 32-bit factor, so 10^28 takes four
    // multiplications. An exponent of 0 gives 1.
    static Wide PowerOfTen(int exponent) noexcept {
        Wide power{1};
        for (; exponent >= 9; exponent -= 9) {
            power = MultiplySmall(power, 1'000'000'000);
        }
        for (; exponent > 0; --exponent) {
            power = MultiplySmall(power, 10);
        }
        return power;
    }

    /// The quotient rounded half to even, from what the division left.
    static Wide RoundedQuotient(Wide quotient, const Wide& remainder, const Wide& divisor) noexcept {
        // Doubling the remainder avoids halving an odd divisor. Divided by 10, 25 leaves a tie and
        // stays at the even 2, 35 goes to 4, and 26 goes to 3.
        const int half = Compare(Add(remainder, remainder), divisor);
        if (half > 0 || (half == 0 && (quotient[0] & 1) != 0)) {
            quotient = Add(quotient, Wide{1});
        }
        return quotient;
    }

    /// Drops as few places as make the coefficient fit in 96 bits and the scale in 28 places, at least `drop`.
    static Decimal Make(const Wide& coefficient, int scale, bool negative, int drop = 0) {
        drop = std::max(drop, scale - Decimal::MaxScale);
        Wide fitted = coefficient;
        // Each try divides the original coefficient again, because rounding a rounded value could
        // go wrong: 2.45 would become 2.4 and then 2, but 2.451 taken through 2.5 would also end
        // at 2 by a false tie. If rounding up carries past 96 bits, the next try drops one more
        // place. When no places are left to drop, the value is too large.
        for (; drop <= scale; ++drop) {
            if (drop > 0) {
                const Wide divisor = PowerOfTen(drop);
                Wide remainder{};
                fitted = RoundedQuotient(Divide(coefficient, divisor, remainder), remainder, divisor);
            }
            if (Fits(fitted)) {
                Decimal result;
                result.m_Low = fitted[0];
                result.m_Middle = fitted[1];
                result.m_High = fitted[2];
                result.m_Scale = static_cast<uint8_t>(scale - drop);
                // A negative value that rounds to zero loses its sign, so results carry no
                // negative zero.
                result.m_Negative = negative && !IsZero(fitted);
                return result;
            }
        }
        throw OverflowException("Value was either too large or too small for a Decimal.");
    }

    /// Both coefficients at the larger of the two scales.
    static int Align(const Decimal& a, const Decimal& b, Wide& left, Wide& right) noexcept {
        // For 1.5 and 2.25 this gives 150 and 225 at scale 2. One of the two powers is always
        // 10^0, so at least one coefficient stays as it is.
        left = Coefficient(a);
        right = Coefficient(b);
        const int scale = std::max(a.m_Scale, b.m_Scale);
        left = Multiply(left, PowerOfTen(scale - a.m_Scale));
        right = Multiply(right, PowerOfTen(scale - b.m_Scale));
        return scale;
    }

    // Equal signs add the magnitudes; otherwise the smaller is taken from the larger, as Subtract
    // requires, and the larger one's sign is kept. For 1.5 - 2.25, 225 - 150 leaves 75 at scale 2
    // with b's flipped sign: -0.75.
    static Decimal Sum(const Decimal& a, const Decimal& b, bool negateB) {
        Wide left;
        Wide right;
        const int scale = Align(a, b, left, right);
        const bool bNegative = b.m_Negative != negateB;
        if (a.m_Negative == bNegative) {
            return Make(Add(left, right), scale, a.m_Negative);
        }
        if (Compare(left, right) >= 0) {
            return Make(Subtract(left, right), scale, a.m_Negative);
        }
        return Make(Subtract(right, left), scale, bNegative);
    }

    static Decimal Quotient(const Decimal& a, const Decimal& b) {
        const Wide divisor = Coefficient(b);
        if (IsZero(divisor)) {
            throw DivideByZeroException("Attempted to divide by zero.");
        }
        const bool negative = a.m_Negative != b.m_Negative;
        // Start at a scale of zero or more, then take one more place while there is a remainder and room for it.
        int scale = a.m_Scale - b.m_Scale;
        Wide numerator = Coefficient(a);
        // A negative scale cannot be stored, so the numerator is scaled up instead: 1 / 0.5
        // becomes 10 / 5 at scale 0.
        if (scale < 0) {
            numerator = Multiply(numerator, PowerOfTen(-scale));
            scale = 0;
        }
        Wide remainder{};
        Wide quotient = Divide(numerator, divisor, remainder);
        // A quotient this wide can come only from a scaled-up numerator, whose scale is now 0.
        // Make then has no place to drop and throws the overflow.
        if (!Fits(quotient)) {
            return Make(quotient, scale, negative);
        }
        // Long division, one place at a time: 1 / 8 yields 1, 2 and 5 and stops at 0.125 with
        // nothing left. 1 / 3 runs to 28 places. A digit that would push the quotient past 96 bits
        // is not taken, and the old remainder then decides the rounding.
        while (!IsZero(remainder) && scale < Decimal::MaxScale) {
            Wide left{};
            const Wide digit = Divide(MultiplySmall(remainder, 10), divisor, left);
            const Wide next = Add(MultiplySmall(quotient, 10), digit);
            if (!Fits(next)) {
                break;
            }
            quotient = next;
            remainder = left;
            ++scale;
        }
        return Make(RoundedQuotient(quotient, remainder, divisor), scale, negative);
    }
};

namespace {

using Access = DecimalAccess;

/// The most significant digits a coefficient has; one more is kept to round by.
constexpr size_t MaxDigits = 29;

/// The coefficient's decimal digits, most significant first; "0" for zero.
std::string Digits(Access::Wide coefficient) {
    std::string digits;
    // The loop body runs before the test, so a zero coefficient still yields one digit. Digits
    // come out last first and are reversed below.
    do {
        digits.push_back(static_cast<char>('0' + Access::DivideSmall(coefficient, 10)));
    } while (!Access::IsZero(coefficient));
    return {digits.rbegin(), digits.rend()};
}

Decimal FromFloat(double value, int significant) {
    constexpr double Largest = 79228162514264337593543950335.0;
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // refused together with infinity.
    if (!(std::abs(value) < Largest)) {
        throw OverflowException("Value was either too large or too small for a Decimal.");
    }
    // d.ddddde±x: the digits of the rounded value, and where its point goes.
    const std::string text = fmt::format("{:.{}e}", value, significant - 1);
    const size_t exponentAt = text.find('e');
    std::string mantissa;
    for (const char c : std::string_view(text).substr(0, exponentAt)) {
        if (c >= '0' && c <= '9') {
            mantissa.push_back(c);
        }
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(text.data() + exponentAt + 1 + (text[exponentAt + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    // Trailing zeros come from the fixed number of digits; without them 1500 gives the mantissa 15
    // and 0.5 gets a scale of 1.
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    // Places after the point. 1234.5 has mantissa 12345 and exponent 3, so 1 place; 1500 has 15
    // and 3, so -2, meaning two zeros to append; 0.00125 has 125 and -3, so 5, with two zeros put
    // in front.
    const int places = static_cast<int>(mantissa.size()) - 1 - exponent;
    std::string plain = value < 0 ? "-" : "";
    if (places <= 0) {
        plain += mantissa + std::string(size_t(-places), '0');
    } else if (std::cmp_less(places, mantissa.size())) {
        plain += mantissa.substr(0, mantissa.size() - size_t(places)) + "." +
                 mantissa.substr(mantissa.size() - size_t(places));
    } else {
        plain += "0." + std::string(size_t(places) - mantissa.size(), '0') + mantissa;
    }
    return Decimal::Parse(plain);
}

} // namespace

Decimal Decimal::FromDouble(double value) {
    return FromFloat(value, 15);
}

// Seven digits hide the error of the binary form: 0.1f gives 0.1, where fifteen digits would show
// 0.100000001490116.
Decimal Decimal::FromSingle(float value) {
    return FromFloat(value, 7);
}

std::optional<Decimal> Decimal::TryParse(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    Access::Wide coefficient{};
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    size_t significant = 0;
    // Set when a digit past the guard place is not zero, so that a tie and a little more round apart.
    bool sticky = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        anyDigit = true;
        // Gathering stops at 31 significant digits or 29 places. A further digit before the point
        // means a number far beyond the range; after the point it can only affect the rounding.
        if (significant > MaxDigits + 1 || (point && scale > Decimal::MaxScale)) {
            if (!point) {
                return std::nullopt;
            }
            sticky = sticky || c != '0';
            continue;
        }
        coefficient = Access::Add(Access::MultiplySmall(coefficient, 10), Access::Wide{uint32_t(c - '0')});
        // Leading zeros are not counted, so they do not use up the digit limit.
        significant += significant > 0 || c != '0' ? 1 : 0;
        scale += point ? 1 : 0;
    }
    // The extra 1 stands for all the digits left out. A final 5 that looked like a tie becomes 51
    // against a half of 50 and so rounds up.
    if (sticky) {
        coefficient = Access::Add(Access::MultiplySmall(coefficient, 10), Access::Wide{1});
        ++scale;
    }
    // Refuses empty text, a lone sign and a lone point, while "1." and ".5" pass.
    if (!anyDigit) {
        return std::nullopt;
    }
    try {
        return Access::Make(coefficient, scale, negative);
    } catch (const OverflowException&) {
        return std::nullopt;
    }
}

Decimal Decimal::Parse(std::string_view text) {
    if (const auto parsed = TryParse(text)) {
        return *parsed;
    }
    // TryParse does not say why it failed, so the characters of the text choose between the two
    // exceptions.
    const bool digits = !text.empty() && text.find_first_not_of("+-0123456789.") == std::string_view::npos;
    if (digits) {
        throw OverflowException("Value was either too large or too small for a Decimal.");
    }
    throw FormatException("The input string '" + std::string(text) + "' was not in a correct format.");
}

std::string Decimal::ToString() const {
    std::string digits = Digits(Access::Coefficient(*this));
    // Pads until one digit stands before the point: 5 at scale 3 becomes 0005 and then 0.005.
    // Trailing zeros are kept, so 1.50 prints as 1.50.
    if (digits.size() <= m_Scale) {
        digits.insert(0, m_Scale + 1 - digits.size(), '0');
    }
    if (m_Scale > 0) {
        digits.insert(digits.size() - m_Scale, 1, '.');
    }
    return m_Negative ? "-" + digits : digits;
}

double Decimal::ToDouble() const noexcept {
    const std::string text = ToString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Converts the magnitude first and then applies the sign. The negative side reaches one further:
// 2^63 is refused as a positive value but gives the lowest int64_t as a negative one. Fractions
// round half to even, as in ToUInt64.
std::optional<int64_t> Decimal::ToInt64() const noexcept {
    const auto magnitude = (m_Negative ? -*this : *this).ToUInt64();
    if (!magnitude) {
        return std::nullopt;
    }
    if (!m_Negative) {
        return std::in_range<int64_t>(*magnitude) ? std::optional<int64_t>(int64_t(*magnitude)) : std::nullopt;
    }
    constexpr uint64_t MostNegative = uint64_t(1) << 63;
    return *magnitude <= MostNegative ? std::optional<int64_t>(int64_t(0 - *magnitude)) : std::nullopt;
}

std::optional<uint64_t> Decimal::ToUInt64() const noexcept {
    Access::Wide whole = Access::Coefficient(*this);
    if (m_Scale > 0) {
        const Access::Wide divisor = Access::PowerOfTen(m_Scale);
        Access::Wide remainder{};
        whole = Access::RoundedQuotient(Access::Divide(whole, divisor, remainder), remainder, divisor);
    }
    // Tested after the rounding and before the sign, so -0.4 gives 0 while -1 gives no value.
    if (Access::IsZero(whole)) {
        return 0;
    }
    if (m_Negative || whole[2] != 0 || !Access::Fits(whole)) {
        return std::nullopt;
    }
    return (uint64_t(whole[1]) << 32) | whole[0];
}

Decimal Decimal::operator-() const noexcept {
    Decimal negated = *this;
    // Zero stays unsigned, so negating it changes nothing.
    negated.m_Negative = !m_Negative && !IsZero();
    return negated;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    return Access::Sum(a, b, false);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    return Access::Sum(a, b, true);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    // The scales add up to at most 56, and Make brings that back to 28: 1.5 * 0.25 is 375 at scale
    // 3, or 0.375.
    const Access::Wide product = Access::Multiply(Access::Coefficient(a), Access::Coefficient(b));
    return Access::Make(product, a.m_Scale + b.m_Scale, a.m_Negative != b.m_Negative);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    return Access::Quotient(a, b);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept {
    if (a.IsZero() && b.IsZero()) {
        return std::strong_ordering::equal;
    }
    if (a.m_Negative != b.m_Negative) {
        return a.m_Negative ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    Access::Wide left;
    Access::Wide right;
    Access::Align(a, b, left, right);
    // Aligned magnitudes make 1.5 equal to 1.50. For two negatives the order turns round: 2
    // exceeds 1, so -2 is less than -1.
    const int order = Access::Compare(left, right) * (a.m_Negative ? -1 : 1);
    return order < 0   ? std::strong_ordering::less
           : order > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
}

} // namespace Base

namespace Reflect {

// Text keeps every digit and the scale, which a double could not; Load parses it back to the same
// value.
Base::Value Converter<Base::Decimal>::Save(const Base::Decimal& value) {
    return value.ToString();
}

void Converter<Base::Decimal>::Load(const Base::Value& value, Base::Decimal& result) {
    // An integer is taken exactly, whereas a double passes through 15 significant digits. An
    // exception leaves `result` as it was, since the assignment comes last.
    if (const auto* decimal = value.ObjectAs<Base::Decimal>()) {
        result = *decimal;
    } else if (value.IsInt()) {
        result = Base::Decimal(value.AsInt());
    } else if (value.IsDouble()) {
        result = Base::Decimal::FromDouble(value.AsDouble());
    } else if (value.IsText()) {
        result = Base::Decimal::Parse(value.AsText());
    } else {
        throw Base::InvalidCastException("Expected a decimal but found " + std::string(value.KindName()) + ".");
    }
}

} // namespace Reflect
