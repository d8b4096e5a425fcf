/*
 * Does the parts of conversion that need no template: the refusal of an unfit value, and both
 * directions for enumerations, whose numbers cross as int64_t.
 */
#include "base/reflect/Converter.h"

#include "base/TypeName.h"

#include <fmt/format.h>

namespace Reflect::Detail {

void ThrowUnfit(const Base::Value& value, const std::type_info& wanted) {
    const std::string found = value.IsObject() ? Base::FullTypeName(value.AsObject().Type())
                              : value.IsText() ? fmt::format("'{}'", value.AsText())
                              : value.IsInt()  ? std::to_string(value.AsInt())
                                               : std::string(value.KindName());
    throw Base::InvalidCastException(fmt::format("Cannot convert {} to {}.", found, Base::FullTypeName(wanted)));
}

int64_t LoadEnum(const Base::Value& value, const std::type_info& enumeration) {
    if (!value.IsText()) {
        return value.AsInt();
    }
    if (const std::optional<int64_t> number = EnumNumber(enumeration, value.AsText())) {
        return *number;
    }
    ThrowUnfit(value, enumeration);
}

Base::Value SaveEnum(const std::type_info& enumeration, int64_t number) {
    std::string name = EnumName(enumeration, number);
    // EnumName falls back to decimal digits, so its result is looked up again: 7 without an
    // enumerator gives "7", which names none, and the number itself is stored.
    return EnumNumber(enumeration, name) ? Base::Value(std::move(name)) : Base::Value(number);
}

} // namespace Reflect::Detail
