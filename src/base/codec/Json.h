#pragma once

#include "base/Exception.h"
#include "base/Value.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

/// Strict JSON as Values. Members keep their order.
namespace Base::Json {

inline constexpr size_t MaxDepth = 256;
inline constexpr size_t NoLimit = std::numeric_limits<size_t>::max();

/// A text that would have grown past the length its writer was given; the writer stops there, before it is whole.
struct TooLongException : Exception {
    using Exception::Exception;
};

enum class Style { Compact, Indented };

/// Whole numbers that fit in 64 signed bits become integers, all others doubles; a repeated member keeps its first
/// place and its last value. Throws FormatException, which names the line and column.
[[nodiscard]] Value Parse(std::string_view text);
[[nodiscard]] std::optional<Value> TryParse(std::string_view text);

/// Bytes are written as Base64 text, a number that is not finite as null, and malformed UTF-8 as U+FFFD. Throws
/// ArgumentException for an object, or for nesting that Parse would refuse, and TooLongException as soon as the text
/// would grow past `limit` bytes, so that a debugging dump of a huge value stops early.
[[nodiscard]] std::string Write(const Value& value, Style style = Style::Compact, size_t limit = NoLimit);

/// The member of that exact name, or else the first that differs only in case, or else a null value.
[[nodiscard]] const Value& MemberIgnoreCase(const Value& map, std::string_view name);

} // namespace Base::Json
