#pragma once

#include "base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

/// Strict readings of a reply's members, for records in which a wrong kind is an error. Null reads as false, 0 or no
/// text. Each throws FormatException, OverflowException or InvalidCastException.
namespace NYX::Convert {

/// A boolean, a number other than 0, or the text "true" or "false" in any case. A NaN, a number that a reply's reader
/// could not parse, is neither: FormatException, as for a text of another word.
[[nodiscard]] bool ToBoolean(const Base::Value& value);
/// A number, of which a half goes to the even neighbour, a numeric text or a boolean.
[[nodiscard]] int64_t ToInt64(const Base::Value& value);
[[nodiscard]] int32_t ToInt32(const Base::Value& value);
/// The text form of anything but a list or an object.
[[nodiscard]] std::optional<std::string> ToText(const Base::Value& value);

/// Reads the member into `field`, which stays as it is when there is none. A list field takes nothing for a member that
/// is no list.
void ReadIfPresent(const Base::ValueMap& dict, std::string_view key, bool& field);
void ReadIfPresent(const Base::ValueMap& dict, std::string_view key, int64_t& field);
void ReadIfPresent(const Base::ValueMap& dict, std::string_view key, std::optional<Base::ValueList>& field);

} // namespace NYX::Convert
