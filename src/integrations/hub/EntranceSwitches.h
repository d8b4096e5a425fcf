// The body of Entrance::GetValueFromSDKConfig. For source files only: reflection is heavy.
#pragma once

#include "base/Numeric.h"
#include "base/reflect/Converter.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "integrations/hub/Entrance.h"

#include <cmath>

namespace KVN {
namespace Detail {

/// Switches are typed in by hand, so a scalar may come as another kind: "3" for 3, 1 for true, 7 for "7".
template <class T>
T ReadSwitch(const Base::Value& value) {
    // Chosen by T at compile time, and the containers call ReadSwitch again for their elements, so
    // ["1", 2] reads as a list of two numbers.
    if constexpr (std::is_arithmetic_v<T>) {
        if (value.IsText()) {
            return Base::Parse<T>(value.AsText());
        }
        // Tested before integral, because bool is an integral type too. Any number but zero is
        // true, so 2 and 0.5 both are.
        if constexpr (std::same_as<T, bool>) {
            return value.IsNumber() ? value.AsDouble() != 0 : value.AsBool();
        } else if constexpr (std::integral<T>) {
            // A whole double such as 3.0 is cast with a check on the range of T. One like 2.5 is
            // left to AsInt.
            const bool isWhole = value.IsDouble() && std::trunc(value.AsDouble()) == value.AsDouble();
            return isWhole ? Base::CheckedCast<T>(value.AsDouble()) : Base::CheckedCast<T>(value.AsInt());
        } else {
            return static_cast<T>(value.AsDouble());
        }
    } else if constexpr (std::same_as<T, std::string>) {
        // Strings must come before the list branch, since std::string has pop_back as well.
        if (value.IsBool()) {
            return value.AsBool() ? "true" : "false";
        }
        return value.IsNumber() ? Base::ToText(value) : Reflect::Load<T>(value);
    } else if constexpr (requires(T optional) { optional.has_value(); }) {
        // A null under an existing key gives an empty optional, not the caller's default, which
        // serves only for a missing key.
        return value.IsNull() ? T() : T(ReadSwitch<typename T::value_type>(value));
    } else if constexpr (requires { typename T::mapped_type; }) {
        T map;
        for (const auto& [key, member] : value.AsMap()) {
            // One member that cannot be read throws and loses the whole map.
            map[key] = ReadSwitch<typename T::mapped_type>(member);
        }
        return map;
    } else if constexpr (requires(T list) { list.pop_back(); }) {
        T list;
        for (const Base::Value& element : value.AsList()) {
            list.push_back(ReadSwitch<typename T::value_type>(element));
        }
        return list;
    } else {
        return Reflect::Load<T>(value);
    }
}

} // namespace Detail

// T follows from the default unless it is named, so a default of 0.0f reads a float and 0 would
// read an int. The default is returned as it is, without passing through ReadSwitch.
template <class T>
T Entrance::GetValueFromSDKConfig(std::string_view key, T defaultValue) {
    const Base::Value* value = FindSwitch(key);
    return value ? Detail::ReadSwitch<T>(*value) : std::move(defaultValue);
}

} // namespace KVN
