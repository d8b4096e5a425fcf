// The JSON dialect that the framework and the SDK both speak. For strict JSON see base/codec/Json.h. Any thread.
#pragma once

#include "base/Value.h"

#include <string>
#include <string_view>

namespace Base::LenientJson {

/// Objects and arrays may nest this deep.
inline constexpr int MaxDepth = 512;

/// What a number that does not parse reads as, such as "1e999", beyond the range of a double, "12px" or "0x1". Tables
/// and texts of the framework read it as 0 of its kind. Replies of services are read with NotANumber, a NaN double:
/// there a code of 0 means success, and null the lack of a code, which many readers take for success too, while a
/// text or a whole number may be taken for an id or a code; a number that was never read must pass for none of them.
/// With NotANumber a number that standard JSON would not take ("01", "00", "1.", "-") is malformed too.
enum class BadNumber { Zero, NotANumber };

/// Reads the first value and ignores what follows; one leading UTF-8 byte-order mark is skipped. Commas are optional,
/// unknown escapes are dropped, a string may lack its closing quote, and most malformed structure reads as null. A
/// number is an integer when it has no point and fits 64 bits, else a double; a malformed one is as `badNumber` says.
///
/// Throws FormatException for the empty text, an object or array that is cut off, a bad `\u` escape, or too much depth.
[[nodiscard]] Value Read(std::string_view json, BadNumber badNumber = BadNumber::Zero);

/// Compact and pure ASCII. Bytes become an array of numbers and an object the string of its text form. A double that is
/// not finite is written for the reader of the same `badNumber`: for Zero in its text form ("NaN", "Infinity"), as the
/// framework has always written it; for NotANumber as 1e999 or -1e999, which that reader reads back as it read the
/// reply that held it, and any lenient reader as the word the service sent.
[[nodiscard]] std::string Write(const Value& value, BadNumber badNumber = BadNumber::Zero);

/// The value to write for a float: 0.1f is then "0.1", where the plain conversion gives "0.10000000149011612".
[[nodiscard]] Value FromFloat(float number);

} // namespace Base::LenientJson
