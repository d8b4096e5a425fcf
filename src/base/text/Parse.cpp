/*
 * Turns trimmed text into a bool, integer or floating-point number, or reports why it can't.
 * TryParse and Parse both pick a Read overload by the target type, and the numeric overloads take
 * the sign off themselves before ReadWhole converts the digits. TryParse folds both kinds of
 * failure into an empty optional, while Parse throws a different exception for each.
 */
#include "base/text/Parse.h"

#include "base/Exception.h"
#include "base/TypeName.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <limits>

namespace Base {
namespace {

enum class Outcome { Parsed, Malformed, Overflow };

constexpr std::string_view Blanks = " \t\n\v\f\r";

template <class T, class... Options>
Outcome ReadWhole(std::string_view text, T& value, Options... options) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, options...);
    // Leftover characters are tested before the range, so a huge number followed by a letter is
    // Malformed, not Overflow.
    if (stop != end || error == std::errc::invalid_argument) {
        return Outcome::Malformed;
    }
    return error == std::errc() ? Outcome::Parsed : Outcome::Overflow;
}

// Takes one sign at most: the "-5" left of "+-5" is then refused, since from_chars accepts no
// minus for an unsigned type.
bool TakeSign(std::string_view& text) {
    const bool negative = text.starts_with('-');
    text.remove_prefix(negative || text.starts_with('+') ? 1 : 0);
    return negative;
}

// Being no template, this overload wins over the integral one, which would accept bool too.
Outcome Read(std::string_view text, bool& value) {
    value = EqualsIgnoreCase(text, "true");
    return value || EqualsIgnoreCase(text, "false") ? Outcome::Parsed : Outcome::Malformed;
}

template <std::integral T>
Outcome Read(std::string_view text, T& value) {
    const bool negative = TakeSign(text);
    uint64_t magnitude = 0;
    if (const Outcome outcome = ReadWhole(text, magnitude); outcome != Outcome::Parsed) {
        return outcome;
    }
    using Limits = std::numeric_limits<T>;
    // The negative limit is one larger for signed types: for signed char it is 128, so "-128" fits
    // and "-129" overflows. For unsigned types it is 0, so "-0" parses and "-1" overflows.
    const uint64_t limit = negative ? 0 - static_cast<uint64_t>(Limits::min()) : static_cast<uint64_t>(Limits::max());
    value = static_cast<T>(negative ? 0 - magnitude : magnitude);
    return magnitude <= limit ? Outcome::Parsed : Outcome::Overflow;
}

template <std::floating_point T>
Outcome ReadMagnitude(std::string_view text, T& value) {
    if (text == "NaN" || text == "Infinity") {
        value = text == "NaN" ? std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::infinity();
        return Outcome::Parsed;
    }
    // Keeps out a second sign and the words from_chars itself knows, such as "inf".
    if (text.empty() || !(IsAsciiDigit(text[0]) || text[0] == '.')) {
        return Outcome::Malformed;
    }
    const size_t wholeSize = std::min(text.find_first_of(".eE"), text.size());
    // Commas go only from the whole part, wherever they stand there: "1,234.5" becomes "1234.5",
    // but "1.2,3" stays malformed.
    const std::string plain = Replace(text.substr(0, wholeSize), ",", "").append(text.substr(wholeSize));
    const Outcome outcome = ReadWhole(plain, value);
    // A number too small to represent is reported as out of range too, but it reads as zero.
    long double wide = 0;
    // For a float, "1e-50" is out of range but reads as a long double below 1, so it narrows to 0;
    // "1e50" stays an Overflow.
    if (outcome == Outcome::Overflow && ReadWhole(plain, wide) == Outcome::Parsed && wide < 1) {
        value = static_cast<T>(wide);
        return Outcome::Parsed;
    }
    return outcome;
}

template <std::floating_point T>
Outcome Read(std::string_view text, T& value) {
    const bool negative = TakeSign(text);
    const Outcome outcome = ReadMagnitude(text, value);
    // Negating last also gives "-Infinity" and a negative zero for "-0".
    value = negative ? -value : value;
    return outcome;
}

} // namespace

template <class T>
std::optional<T> TryParse(std::string_view text) {
    T value{};
    return Read(Trim(text, Blanks), value) == Outcome::Parsed ? std::optional(value) : std::nullopt;
}

template <class T>
T Parse(std::string_view text) {
    T value{};
    const Outcome outcome = Read(Trim(text, Blanks), value);
    if (outcome == Outcome::Malformed) {
        throw FormatException("Input string was not in a correct format.");
    }
    if (outcome == Outcome::Overflow) {
        throw OverflowException("Value was either too large or too small for " + FullTypeName(typeid(T)) + ".");
    }
    return value;
}

std::optional<unsigned long long> TryParseHex(std::string_view text) {
    unsigned long long value = 0;
    return ReadWhole(Trim(text, Blanks), value, 16) == Outcome::Parsed ? std::optional(value) : std::nullopt;
}

#define KVN_PARSABLE(T)                                                                                                \
    template std::optional<T> TryParse<T>(std::string_view);                                                           \
    template T Parse<T>(std::string_view);

// The templates are defined in this source file, so a further type needs its own line here to
// link.
KVN_PARSABLE(bool)
KVN_PARSABLE(signed char)
KVN_PARSABLE(unsigned char)
KVN_PARSABLE(short)
KVN_PARSABLE(unsigned short)
KVN_PARSABLE(int)
KVN_PARSABLE(unsigned)
KVN_PARSABLE(long)
KVN_PARSABLE(unsigned long)
KVN_PARSABLE(long long)
KVN_PARSABLE(unsigned long long)
KVN_PARSABLE(float)
KVN_PARSABLE(double)

} // namespace Base
