#pragma once

#include <optional>
#include <string_view>

namespace Base {

/// Reads a bool ("true" or "false" in any case), an integer with an optional sign, or a float or double (which may have
/// group commas and an exponent, or be "NaN" or "Infinity"). White space around it is allowed. Always en-US.
template <class T>
[[nodiscard]] std::optional<T> TryParse(std::string_view text);

/// As TryParse, but throws FormatException, or OverflowException for a number that does not fit.
template <class T>
[[nodiscard]] T Parse(std::string_view text);

/// Hexadecimal digits with no prefix or sign.
[[nodiscard]] std::optional<unsigned long long> TryParseHex(std::string_view text);

} // namespace Base
