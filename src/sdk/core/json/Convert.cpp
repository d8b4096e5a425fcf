#include "sdk/core/json/Convert.h"

#include "base/Numeric.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"

#include <cmath>

namespace NYX::Convert {

bool ToBoolean(const Base::Value& value) {
    if (value.IsText()) {
        return Base::Parse<bool>(value.AsText());
    }
    if (value.IsDouble() && std::isnan(value.AsDouble())) {
        throw Base::FormatException("A number that could not be read is no boolean.");
    }
    return value.IsNumber() ? value.AsDouble() != 0 : !value.IsNull() && value.AsBool();
}

int64_t ToInt64(const Base::Value& value) {
    if (value.IsText()) {
        return Base::Parse<int64_t>(value.AsText());
    }
    if (value.IsDouble()) {
        return Base::CheckedCast<int64_t>(Base::RoundHalfEven(value.AsDouble()));
    }
    return value.IsNull() || value.IsBool() ? int64_t{ToBoolean(value)} : value.AsInt();
}

int32_t ToInt32(const Base::Value& value) {
    return Base::CheckedCast<int32_t>(ToInt64(value));
}

std::optional<std::string> ToText(const Base::Value& value) {
    if (value.IsNull()) {
        return std::nullopt;
    }
    return value.IsBool() || value.IsNumber() ? Base::ToText(value) : value.AsText();
}

void ReadIfPresent(const Base::ValueMap& dict, std::string_view key, bool& field) {
    if (const Base::Value* value = dict.Find(key)) {
        field = ToBoolean(*value);
    }
}

void ReadIfPresent(const Base::ValueMap& dict, std::string_view key, int64_t& field) {
    if (const Base::Value* value = dict.Find(key)) {
        field = ToInt64(*value);
    }
}

void ReadIfPresent(const Base::ValueMap& dict, std::string_view key, std::optional<Base::ValueList>& field) {
    if (const Base::Value* value = dict.Find(key)) {
        field = value->IsList() ? std::optional(value->AsList()) : std::nullopt;
    }
}

} // namespace NYX::Convert
