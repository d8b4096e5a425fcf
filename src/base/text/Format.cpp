/*
 * Turns a format string and its arguments into text. FormatList copies the literal text and hands
 * what stands between braces to WriteItem, which reads index, width and pattern and calls the
 * argument's writer. Numbers that need rounding or a layout become a Decimal, a row of digits with
 * a point position, so that rounding works on decimal digits rather than binary fractions.
 * WriteDecimal then picks the layout by the letter that Pattern found, or runs a CustomPattern.
 * Malformed formats end in a FormatException.
 */
#include "base/text/Format.h"

#include "base/TypeName.h"
#include "base/reflect/Type.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace Base {
namespace {

// Exclusive at both ends: widths run from -999,999 to 999,999, which bounds the padding of one
// item.
constexpr int MaxWidth = 1'000'000;
// Cannot clash with a written precision, as Pattern accepts nothing but digits after the letter.
constexpr int NoPrecision = -1;

[[noreturn]] void ThrowBadPattern() {
    throw FormatException("Format specifier was invalid.");
}

[[noreturn]] void ThrowBadFormat() {
    throw FormatException("Input string was not in a correct format.");
}

[[noreturn]] void ThrowTooLong() {
    throw FormatException("The formatted text is too long.");
}

/// The number 0.Digits x 10^Point. Digits has no trailing zeros, so it is empty for zero.
struct Decimal {
    bool Negative = false;
    std::string Digits;
    int Point = 0;

    int Count() const { return static_cast<int>(Digits.size()); }
    // A value that rounds to zero loses its minus: -0.001 under F2 gives "0.00".
    std::string Sign() const { return Negative && !Digits.empty() ? "-" : ""; }
    // For 0.5 (Digits "5", Point 0), Whole(1) reads index -1 and gives "0", while Whole(0) gives
    // an empty text.
    std::string Whole(int minDigits) const { return Range(std::min(0, Point - minDigits), Point); }
    std::string Fraction(int digits) const { return Range(Point, Point + digits); }

    // An index outside Digits reads as zero, on either side. 0.05 is Digits "5" with Point -1, so
    // Fraction(2) reads indexes -1 and 0 and gives "05".
    std::string Range(int begin, int end) const {
        std::string text;
        for (int index = begin; index < end; ++index) {
            text += index >= 0 && index < Count() ? Digits[index] : '0';
        }
        return text;
    }

    // Zero keeps Point 0, so scaling cannot give it an exponent or extra whole digits.
    void Scale(int power) { Point = Digits.empty() ? 0 : Point + power; }

    /// Keeps `count` digits, rounding halves away from zero.
    void Round(int count) {
        // A negative count lies left of even the first digit's neighbour, so nothing rounds up and
        // the value becomes zero. Count 0 can still round up: 0.7 becomes 1.
        const bool up = count >= 0 && count < Count() && Digits[count] >= '5';
        Digits.resize(std::clamp(count, 0, Count()));
        // Rounding up turns trailing nines into zeros, which Digits does not store, so they are
        // cut here. 0.996 kept to two digits leaves "99", then nothing, and becomes "1" with Point
        // 1.
        Digits.resize(TrimEnd(Digits, up ? "9" : "0").size());
        if (up && Digits.empty()) {
            Digits = "1";
            ++Point;
        } else if (up) {
            // No carry can follow, because the nines at the end are already gone.
            ++Digits.back();
        } else if (Digits.empty()) {
            Point = 0;
        }
    }
};

Decimal MakeDecimal(bool negative, std::string_view digits, int point) {
    Decimal number{negative, std::string(digits), point};
    // Rounding to the full length changes no value but strips trailing zeros: "1200" with point 4
    // becomes "12" with Point 4.
    number.Round(number.Count());
    return number;
}

/// NoPrecision asks for the fewest digits that identify the value.
Decimal ToDecimal(double value, bool isFloat, int digits) {
    // The longest request is 100 digits, from E99. With point and exponent that takes 106
    // characters.
    char buffer[128];
    const auto write = [&](auto number, auto... precision) {
        return std::to_chars(buffer, std::end(buffer), std::abs(number), std::chars_format::scientific, precision...)
            .ptr;
    };
    // The cast back to float matters for the shortest form: 0.1f gives 0.1, where its double value
    // would give many more digits.
    const char* end = digits != NoPrecision ? write(value, digits - 1)
                      : isFloat             ? write(static_cast<float>(value))
                                            : write(value);
    const std::string_view text(buffer, end - buffer);
    const size_t mark = text.find('e');
    // 1234.5 is written as "1.2345e+03". Without the point the digits are "12345", and the
    // exponent plus one gives Point 4, as Decimal puts the point before the first digit.
    return MakeDecimal(value < 0, Replace(text.substr(0, mark), ".", ""), Parse<int>(text.substr(mark + 1)) + 1);
}

/// A standard pattern is a letter and up to two digits. Kind is that letter in upper case, or 0 for a custom pattern.
struct Pattern {
    explicit Pattern(std::string_view text) : Text(text) {
        if (text.empty()) {
            // An empty pattern acts as G without a precision.
            Kind = 'G';
        } else if (IsAsciiLetter(text[0]) && text.size() <= 3 && std::ranges::all_of(text.substr(1), IsAsciiDigit)) {
            Lower = text[0] >= 'a';
            Kind = static_cast<char>(Lower ? text[0] - 'a' + 'A' : text[0]);
            Precision = TryParse<int>(text.substr(1)).value_or(NoPrecision);
        }
    }

    int PrecisionOr(int fallback) const { return Precision == NoPrecision ? fallback : Precision; }

    std::string_view Text;
    char Kind = 0;
    bool Lower = false;
    int Precision = NoPrecision;
};

std::string Fixed(Decimal number, int decimals, bool grouped) {
    // Point + decimals is the count of digits to keep: 1234.567 with two decimals keeps 4 + 2.
    // Whole and sign are read afterwards, since rounding can move Point or leave zero.
    number.Round(number.Point + decimals);
    std::string whole = number.Whole(1);
    // Works from the right, so the places still to come do not shift: 1234567 becomes "1234,567",
    // then "1,234,567".
    for (auto end = std::ssize(whole) - 3; grouped && end > 0; end -= 3) {
        whole.insert(end, ",");
    }
    return number.Sign() + whole + (decimals > 0 ? "." + number.Fraction(decimals) : "");
}

std::string Scientific(Decimal number, int decimals, bool lower, int exponentDigits) {
    // Rounding comes before the exponent is read, because it can raise it: 9.99 with one decimal
    // becomes 1.0E+001.
    number.Round(decimals + 1);
    const int exponent = number.Digits.empty() ? 0 : number.Point - 1;
    number.Scale(-exponent);
    // The extra place in the width is for the exponent's sign.
    return fmt::format("{}{}{:+0{}}", Fixed(number, decimals, false), lower ? 'e' : 'E', exponent, exponentDigits + 1);
}

std::string General(Decimal number, int precision, bool lower) {
    number.Round(precision);
    // 0.0001 has Point -3 and stays fixed; 0.00001 has Point -4 and becomes "1E-05".
    if (number.Point > precision || number.Point < -3) {
        return Scientific(number, number.Count() - 1, lower, 2);
    }
    return Fixed(number, std::max(0, number.Count() - number.Point), false);
}

/// One section of a custom pattern: digit places, each with the literal text that precedes it.
class CustomPattern {
public:
    explicit CustomPattern(std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\'' || text[i] == '"') {
                // A quote without a partner runs to the end of the section.
                const size_t end = std::min(text.find(text[i], i + 1), text.size());
                // Literal text gathers in m_Suffix until a digit place or the point takes it; what
                // is left at the end follows the number.
                m_Suffix += text.substr(i + 1, end - i - 1);
                i = end;
            } else if (text[i] == '\\') {
                m_Suffix += text.substr(++i, 1);
            } else {
                Add(text[i]);
            }
        }
        // Settles trailing commas when the section has no point. After a point the count is
        // already zero.
        EndWhole();
    }

    std::string Apply(Decimal number) const {
        const auto decimals = static_cast<int>(m_Fraction.size());
        // Scaling must precede rounding, so that "0.0%" rounds 0.12345 as 12.345 and gives
        // "12.3%".
        number.Scale(m_Scale);
        number.Round(number.Point + decimals);
        std::string text = number.Sign() + WholeText(number.Whole(m_MinWhole)) + m_BeforePoint;
        // Shows the digits that exist but at least up to the last '0' place: "0.0#" gives "1.0"
        // for 1 and "1.25" for 1.25.
        const std::string fraction = number.Fraction(std::max(m_MinFraction, number.Count() - number.Point));
        text += fraction.empty() ? "" : ".";
        for (size_t i = 0; i < m_Fraction.size(); ++i) {
            // A place beyond the last digit adds just its literal text.
            text += m_Fraction[i] + fraction.substr(std::min(i, fraction.size()), 1);
        }
        return text + m_Suffix;
    }

private:
    void Add(char c) {
        if (c == '0' || c == '#') {
            AddPlace(c == '0');
        } else if (c == ',') {
            // Its meaning is open until the next character that matters: another whole place makes
            // it grouping, the point or the end makes it a division.
            m_Commas += !m_HasPoint && !m_Whole.empty();
        } else if (c != '.') {
            m_Scale += c == '%' ? 2 : 0;
            m_Suffix += c;
        } else if (!std::exchange(m_HasPoint, true)) {
            // Later points are ignored. A pattern such as ".00" gets an empty whole place here,
            // without which the whole digits of 12.5 would be lost.
            EndWhole();
            (m_Whole.empty() ? m_Whole.emplace_back() : m_BeforePoint) = std::exchange(m_Suffix, {});
        }
    }

    void AddPlace(bool required) {
        (m_HasPoint ? m_Fraction : m_Whole).push_back(std::exchange(m_Suffix, {}));
        if (!m_HasPoint) {
            m_Grouped |= std::exchange(m_Commas, 0) > 0;
            // Once a '0' is seen, each later whole place counts too: "0##" asks for three digits,
            // "#,##0" for one.
            m_MinWhole += required || m_MinWhole > 0;
        } else if (required) {
            m_MinFraction = static_cast<int>(m_Fraction.size());
        }
    }

    // A comma after the last whole place divides by a thousand.
    void EndWhole() { m_Scale -= 3 * std::exchange(m_Commas, 0); }

    // The first place takes all the digits that the others have no room for.
    std::string WholeText(const std::string& digits) const {
        if (m_Whole.empty()) {
            return {};
        }
        std::string text = m_Whole.front();
        // `left` counts places from the right. "#-##" with 1234 writes 1 and 2 in the first place,
        // then the literal and 34: "12-34".
        for (size_t left = std::max(digits.size(), m_Whole.size()); left > 0; --left) {
            if (left < m_Whole.size()) {
                text += m_Whole[m_Whole.size() - left];
            }
            if (left <= digits.size()) {
                text += digits[digits.size() - left];
                text += m_Grouped && left > 1 && left % 3 == 1 ? "," : "";
            }
        }
        return text;
    }

    std::vector<std::string> m_Whole;
    std::vector<std::string> m_Fraction;
    std::string m_BeforePoint;
    std::string m_Suffix;
    int m_MinWhole = 0;
    int m_MinFraction = 0;
    int m_Scale = 0;
    int m_Commas = 0;
    bool m_HasPoint = false;
    bool m_Grouped = false;
};

// The sections are "positive;negative;zero".
std::string Custom(Decimal number, std::string_view pattern) {
    const std::vector<std::string> sections = Split(pattern, ';');
    // A bool as an index: 0 for positive, 1 for negative, with 2 for zero.
    const size_t wanted = number.Digits.empty() ? 2 : size_t{number.Negative};
    const size_t section = wanted < sections.size() && !sections[wanted].empty() ? wanted : 0;
    // A negative section of its own replaces the minus: "0;(0)" writes -5 as "(5)".
    number.Negative &= section == 0;
    return CustomPattern(sections[section]).Apply(number);
}

std::string WriteDecimal(Decimal number, const Pattern& pattern, int naturalDigits) {
    switch (pattern.Kind) {
    case 0:
        return Custom(number, pattern.Text);
    case 'E':
        return Scientific(number, pattern.PrecisionOr(6), pattern.Lower, 3);
    case 'F':
    case 'N':
        return Fixed(number, pattern.PrecisionOr(2), pattern.Kind == 'N');
    case 'G':
        // G0 counts as no precision.
        return General(number, pattern.Precision > 0 ? pattern.Precision : naturalDigits, pattern.Lower);
    case 'P':
        number.Scale(2);
        return Fixed(number, pattern.PrecisionOr(2), true) + "%";
    case 'R':
        return General(number, naturalDigits, false);
    default:
        ThrowBadPattern();
    }
}

/// Writes the text between one pair of braces.
std::string WriteItem(std::string_view item, std::span<const FormatArg> args) {
    const size_t colon = std::min(item.find(':'), item.size());
    // Only a comma before the colon sets a width, so the one in "0:#,##0" stays in the pattern.
    const size_t comma = std::min(item.find(','), colon);
    const std::optional<int> index = TryParse<int>(item.substr(0, comma));
    const std::optional<int> width = comma < colon ? TryParse<int>(item.substr(comma + 1, colon - comma - 1)) : 0;
    // The digit test refuses a signed index.
    if (!index || !IsAsciiDigit(item[0]) || !width || *width <= -MaxWidth || *width >= MaxWidth ||
        Contains(item, "{")) {
        ThrowBadFormat();
    }
    if (static_cast<size_t>(*index) >= args.size()) {
        throw FormatException("Index (zero based) must be greater than or equal to zero and less than the size of the "
                              "argument list.");
    }
    std::string text = args[*index].ToText(item.substr(std::min(colon + 1, item.size())));
    if (*width == 0) {
        return text;
    }
    return *width > 0 ? PadLeft(text, *width) : PadRight(text, -*width);
}

} // namespace

std::string FormatArg::WriteCharacter(char32_t character) {
    return ToUtf8(std::u32string_view(&character, 1));
}

std::string FormatArg::WriteInteger(uint64_t bits, bool isSigned, size_t size, std::string_view patternText) {
    const Pattern pattern(patternText);
    if (pattern.Kind == 'X') {
        // The mask drops the sign extension to 64 bits: an 8-bit -1 gives "ff", not sixteen
        // digits.
        const std::string hex = fmt::format("{:0{}x}", bits & UINT64_MAX >> (64 - 8 * size), pattern.PrecisionOr(1));
        return pattern.Lower ? hex : ToUpper(hex);
    }
    const bool negative = isSigned && static_cast<int64_t>(bits) < 0;
    // Unsigned negation also holds for the lowest int64_t, whose magnitude no int64_t can hold.
    const std::string digits = std::to_string(negative ? 0 - bits : bits);
    if (pattern.Kind == 'D' || patternText.empty()) {
        return (negative ? "-" : "") + PadLeft(digits, pattern.PrecisionOr(1), '0');
    }
    const auto count = static_cast<int>(digits.size());
    // The count is taken before trailing zeros go; 1200 would otherwise seem to have two digits
    // and turn into "1.2E+03".
    return WriteDecimal(MakeDecimal(negative, digits, count), pattern, count);
}

std::string FormatArg::WriteReal(double value, bool isFloat, std::string_view patternText) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    const Pattern pattern(patternText);
    const int reliable = isFloat ? 7 : 15;
    int digits = reliable;
    if (pattern.Kind == 'R' || (pattern.Kind == 'G' && pattern.Precision <= 0)) {
        digits = NoPrecision;
    } else if (pattern.Kind == 'G' || pattern.Kind == 'E') {
        // E needs one digit more than its precision, for the one before the point.
        digits = std::max(reliable, pattern.Precision + (pattern.Kind == 'E'));
    }
    // Under F2, 2.675 is first read to 15 digits as 2.675 and gives "2.68", though the stored
    // binary value lies slightly below.
    const Decimal number = ToDecimal(value, isFloat, digits);
    // The shortest form can need 17 digits, as in 0.30000000000000004, and General must not cut
    // them.
    return WriteDecimal(number, pattern, std::max(reliable, number.Count()));
}

std::string FormatArg::WriteEnum(const std::type_info& type, int64_t number, size_t size, std::string_view pattern) {
    // An empty pattern also asks for the name; D or X gives the number.
    if (Pattern(pattern).Kind == 'G') {
        return Reflect::EnumName(type, number);
    }
    return WriteInteger(static_cast<uint64_t>(number), true, size, pattern);
}

std::string FormatArg::WriteValue(const Value& value, std::string_view pattern) {
    switch (value.GetKind()) {
    case Value::Kind::Null:
        return {};
    case Value::Kind::Bool:
        return Base::ToText(value.AsBool());
    case Value::Kind::Int:
        return Base::ToText(value.AsInt(), pattern);
    case Value::Kind::Double:
        return Base::ToText(value.AsDouble(), pattern);
    case Value::Kind::Text:
        return value.AsText();
    case Value::Kind::Object:
        // Dates and spans get the pattern; another object shows its type's name.
        if (const auto* time = value.ObjectAs<DateTime>()) {
            return time->ToString(pattern);
        }
        if (const auto* span = value.ObjectAs<TimeSpan>()) {
            return span->ToString(pattern);
        }
        return FullTypeName(value.AsObject().Type());
    default:
        return std::string(value.KindName());
    }
}

std::string FormatList(std::string_view format, std::span<const FormatArg> args) {
    return FormatList(format, args, std::string::npos);
}

std::string FormatList(std::string_view format, std::span<const FormatArg> args, size_t maxLength) {
    std::string result;
    for (size_t brace; (brace = format.find_first_of("{}")) != std::string_view::npos;) {
        result += format.substr(0, brace);
        format.remove_prefix(brace);
        if (format.size() > 1 && format[0] == format[1]) {
            result += format[0];
            format.remove_prefix(2);
            continue;
        }
        const size_t close = format.find('}');
        // Position 0 means a lone closing brace; npos means an item that never closes.
        if (close == 0 || close == std::string_view::npos) {
            ThrowBadFormat();
        }
        result += WriteItem(format.substr(1, close - 1), args);
        format.remove_prefix(close + 1);
        // Checking after each item stops a hostile format early, though one item may overshoot
        // before the throw.
        if (result.size() > maxLength) {
            ThrowTooLong();
        }
    }
    result += format;
    if (result.size() > maxLength) {
        ThrowTooLong();
    }
    return result;
}

std::string FormatList(std::string_view format, std::span<const Value> args, size_t maxLength) {
    // Each FormatArg points at its Value in `args`, so no Value is copied.
    const std::vector<FormatArg> list(args.begin(), args.end());
    return FormatList(format, std::span<const FormatArg>(list), maxLength);
}

} // namespace Base
