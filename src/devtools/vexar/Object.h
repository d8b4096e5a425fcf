// The values an expression works with: boxed numbers of each width, texts, and the program's own objects.
#pragma once

#include "base/AnyObject.h"
#include "base/Decimal.h"
#include "base/Value.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

namespace Vexar {

/// A run-time type. Null stands for none, the type of a null value.
using TypeRef = const std::type_info*;

/// The numeric kinds, in the order in which mixed arithmetic widens them.
enum class NumericKind { Byte, SByte, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Decimal };

/// A value of a registered enumeration.
struct EnumValue {
    TypeRef Type = nullptr;
    int64_t Number = 0;

    friend bool operator==(const EnumValue& a, const EnumValue& b) noexcept {
        return a.Type == b.Type ? a.Number == b.Number : a.Type && b.Type && *a.Type == *b.Type && a.Number == b.Number;
    }
};

class Object {
public:
    using Data = std::variant<std::monostate, bool, char16_t, uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t,
                              int64_t, uint64_t, float, double, Base::Decimal, std::string, EnumValue, Base::AnyObject>;

    Object() noexcept = default;
    template <class T>
        requires(std::is_constructible_v<Data, T> && !std::is_pointer_v<std::decay_t<T>>)
    Object(T value) : m_Data(std::move(value)) {}
    Object(const char* text) : m_Data(std::string(text)) {}
    template <class T>
    Object(std::shared_ptr<T> object) : m_Data(Base::AnyObject(std::move(object))) {}

    [[nodiscard]] bool IsNull() const noexcept;
    /// Null for a null value.
    [[nodiscard]] TypeRef GetType() const noexcept;
    [[nodiscard]] const Data& GetData() const noexcept { return m_Data; }

    template <class T>
    [[nodiscard]] const T* Get() const noexcept {
        return std::get_if<T>(&m_Data);
    }
    /// The object as a T, or null.
    template <class T>
    [[nodiscard]] T* As() const {
        const auto* object = std::get_if<Base::AnyObject>(&m_Data);
        return object ? object->As<T>() : nullptr;
    }

    [[nodiscard]] bool IsText() const noexcept { return Get<std::string>() != nullptr; }
    [[nodiscard]] bool IsNumeric() const noexcept;
    [[nodiscard]] NumericKind Kind() const;

    friend bool operator==(const Object& a, const Object& b);

private:
    Data m_Data;
};

using ObjectList = std::vector<Object>;

/// A type named by an expression, as a value: what `typeof` gives.
struct TypeObject {
    TypeRef Type = nullptr;
};

/// A list of values, indexed by position.
struct ArrayObject {
    ObjectList Items;
};

/// A map with text keys, indexed by key.
struct MapObject {
    std::vector<std::pair<std::string, Object>> Entries;
};

/// The numeric kind of a type, or none.
[[nodiscard]] std::optional<NumericKind> NumericKindOf(TypeRef type) noexcept;
[[nodiscard]] TypeRef TypeOfKind(NumericKind kind) noexcept;
/// The value converted to the kind; OverflowException when it does not fit.
[[nodiscard]] Object ConvertNumeric(const Object& value, NumericKind kind);

/// "Int32", "String" and the like for the built-in types; the registered full name of a class.
[[nodiscard]] std::string FullNameOf(TypeRef type);
[[nodiscard]] std::string ShortNameOf(TypeRef type);
/// The part of the full name before its last dot; empty for built-in types.
[[nodiscard]] std::string NamespaceOf(TypeRef type);

/// The value's own text: True and False, numbers in invariant form, a text as it stands.
[[nodiscard]] std::string ToText(const Object& value);

/// Between the values of calls by name and these. `declared` picks the width of a number.
[[nodiscard]] Object FromValue(const Base::Value& value, TypeRef declared);
[[nodiscard]] Base::Value ToValue(const Object& value);

} // namespace Vexar
