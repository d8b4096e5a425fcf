#include "devtools/vexar/Object.h"

#include "base/TypeName.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"
#include "base/text/Utf.h"
#include "devtools/vexar/Records.h"

#include <cmath>
#include <limits>

namespace Vexar {
namespace {

constexpr size_t FirstNumeric = 3;
constexpr size_t LastNumeric = 13;

struct Primitive {
    TypeRef Type;
    const char* Name;
};

const std::array<Primitive, 18> Primitives{{
    {&typeid(uint8_t), "Byte"},
    {&typeid(int8_t), "SByte"},
    {&typeid(int16_t), "Int16"},
    {&typeid(uint16_t), "UInt16"},
    {&typeid(int32_t), "Int32"},
    {&typeid(uint32_t), "UInt32"},
    {&typeid(int64_t), "Int64"},
    {&typeid(uint64_t), "UInt64"},
    {&typeid(float), "Single"},
    {&typeid(double), "Double"},
    {&typeid(Base::Decimal), "Decimal"},
    {&typeid(bool), "Boolean"},
    {&typeid(char16_t), "Char"},
    {&typeid(std::string), "String"},
    {&typeid(TypeObject), "Type"},
    {&typeid(ArrayObject), "Array"},
    {&typeid(MapObject), "Map"},
    {&typeid(Reflect::Callable), "Delegate"},
}};

const char* PrimitiveName(TypeRef type) {
    for (const Primitive& primitive : Primitives) {
        if (*primitive.Type == *type) {
            return primitive.Name;
        }
    }
    return nullptr;
}

[[noreturn]] void ThrowOutOfRange(TypeRef type) {
    throw Base::OverflowException("Value was either too large or too small for " + ShortNameOf(type) + ".");
}

template <class To, class From>
To Checked(From value) {
    if constexpr (std::is_same_v<To, Base::Decimal>) {
        if constexpr (std::is_same_v<From, float>) {
            return Base::Decimal::FromSingle(value);
        } else if constexpr (std::is_floating_point_v<From>) {
            return Base::Decimal::FromDouble(value);
        } else {
            return Base::Decimal(value);
        }
    } else if constexpr (std::is_same_v<From, Base::Decimal>) {
        // Rounded to the nearest, halves to even, as a decimal's conversions round.
        if constexpr (std::is_floating_point_v<To>) {
            return static_cast<To>(value.ToDouble());
        } else if constexpr (std::is_signed_v<To>) {
            const auto whole = value.ToInt64();
            if (!whole || !std::in_range<To>(*whole)) {
                ThrowOutOfRange(&typeid(To));
            }
            return static_cast<To>(*whole);
        } else {
            const auto whole = value.ToUInt64();
            if (!whole || !std::in_range<To>(*whole)) {
                ThrowOutOfRange(&typeid(To));
            }
            return static_cast<To>(*whole);
        }
    } else if constexpr (std::is_floating_point_v<To>) {
        return static_cast<To>(value);
    } else if constexpr (std::is_floating_point_v<From>) {
        // Out of range, infinite and not-a-number values have no integer; the cast itself would be undefined.
        if (!(value >= static_cast<From>(std::numeric_limits<To>::min()) &&
              value < static_cast<From>(std::numeric_limits<To>::max()) + From(1))) {
            ThrowOutOfRange(&typeid(To));
        }
        return static_cast<To>(value);
    } else {
        if (!std::in_range<To>(value)) {
            ThrowOutOfRange(&typeid(To));
        }
        return static_cast<To>(value);
    }
}

template <class To>
Object ConvertTo(const Object& value) {
    return std::visit(
        [](const auto& held) -> Object {
            using From = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<From, char16_t>) {
                return Object(Checked<To>(static_cast<uint16_t>(held)));
            } else if constexpr ((std::is_arithmetic_v<From> && !std::is_same_v<From, bool>) ||
                                 std::is_same_v<From, Base::Decimal>) {
                return Object(Checked<To>(held));
            } else {
                throw Base::InvalidCastException("The value is not a number.");
            }
        },
        value.GetData());
}

} // namespace

bool Object::IsNull() const noexcept {
    if (const auto* object = std::get_if<Base::AnyObject>(&m_Data)) {
        return !*object;
    }
    return m_Data.index() == 0;
}

TypeRef Object::GetType() const noexcept {
    return std::visit(
        [](const auto& held) -> TypeRef {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, EnumValue>) {
                return held.Type;
            } else if constexpr (std::is_same_v<T, Base::AnyObject>) {
                return held ? &held.Type() : nullptr;
            } else {
                return &typeid(T);
            }
        },
        m_Data);
}

bool Object::IsNumeric() const noexcept {
    return m_Data.index() >= FirstNumeric && m_Data.index() <= LastNumeric;
}

NumericKind Object::Kind() const {
    if (!IsNumeric()) {
        throw EvaluateException("Unsupported numeric type.");
    }
    return static_cast<NumericKind>(m_Data.index() - FirstNumeric);
}

bool operator==(const Object& a, const Object& b) {
    if (a.IsNull() || b.IsNull()) {
        return a.IsNull() && b.IsNull();
    }
    return a.GetData() == b.GetData();
}

std::optional<NumericKind> NumericKindOf(TypeRef type) noexcept {
    if (type == nullptr) {
        return std::nullopt;
    }
    const auto integer = [&]<class T>(std::type_identity<T>) -> std::optional<NumericKind> {
        if (*type != typeid(T)) {
            return std::nullopt;
        }
        constexpr int size = sizeof(T);
        constexpr bool isSigned = std::is_signed_v<T>;
        if constexpr (size == 1) {
            return isSigned ? NumericKind::SByte : NumericKind::Byte;
        } else if constexpr (size == 2) {
            return isSigned ? NumericKind::Int16 : NumericKind::UInt16;
        } else if constexpr (size == 4) {
            return isSigned ? NumericKind::Int32 : NumericKind::UInt32;
        } else {
            return isSigned ? NumericKind::Int64 : NumericKind::UInt64;
        }
    };
    for (const auto found :
         {integer(std::type_identity<signed char>()), integer(std::type_identity<unsigned char>()),
          integer(std::type_identity<short>()), integer(std::type_identity<unsigned short>()),
          integer(std::type_identity<int>()), integer(std::type_identity<unsigned>()),
          integer(std::type_identity<long>()), integer(std::type_identity<unsigned long>()),
          integer(std::type_identity<long long>()), integer(std::type_identity<unsigned long long>())}) {
        if (found) {
            return found;
        }
    }
    if (*type == typeid(float)) {
        return NumericKind::Single;
    }
    if (*type == typeid(double)) {
        return NumericKind::Double;
    }
    if (*type == typeid(Base::Decimal)) {
        return NumericKind::Decimal;
    }
    return std::nullopt;
}

TypeRef TypeOfKind(NumericKind kind) noexcept {
    return Primitives.at(static_cast<size_t>(kind)).Type;
}

Object ConvertNumeric(const Object& value, NumericKind kind) {
    switch (kind) {
    case NumericKind::Byte:
        return ConvertTo<uint8_t>(value);
    case NumericKind::SByte:
        return ConvertTo<int8_t>(value);
    case NumericKind::Int16:
        return ConvertTo<int16_t>(value);
    case NumericKind::UInt16:
        return ConvertTo<uint16_t>(value);
    case NumericKind::Int32:
        return ConvertTo<int32_t>(value);
    case NumericKind::UInt32:
        return ConvertTo<uint32_t>(value);
    case NumericKind::Int64:
        return ConvertTo<int64_t>(value);
    case NumericKind::UInt64:
        return ConvertTo<uint64_t>(value);
    case NumericKind::Single:
        return ConvertTo<float>(value);
    case NumericKind::Double:
        return ConvertTo<double>(value);
    case NumericKind::Decimal:
        return ConvertTo<Base::Decimal>(value);
    }
    throw EvaluateException("Unsupported numeric type.");
}

std::string FullNameOf(TypeRef type) {
    if (type == nullptr) {
        return "null";
    }
    if (const auto kind = NumericKindOf(type)) {
        return Primitives.at(static_cast<size_t>(*kind)).Name;
    }
    if (const char* name = PrimitiveName(type)) {
        return name;
    }
    if (const Reflect::Type* registered = Reflect::Find(*type)) {
        return registered->FullName();
    }
    return Base::FullTypeName(*type);
}

std::string ShortNameOf(TypeRef type) {
    const std::string full = FullNameOf(type);
    return full.substr(full.rfind('.') + 1);
}

std::string NamespaceOf(TypeRef type) {
    const std::string full = FullNameOf(type);
    const size_t dot = full.rfind('.');
    return dot == std::string::npos ? std::string() : full.substr(0, dot);
}

std::string ToText(const Object& value) {
    if (value.IsNull()) {
        return {};
    }
    return std::visit(
        [&](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return held;
            } else if constexpr (std::is_same_v<T, EnumValue>) {
                return Reflect::EnumName(*held.Type, held.Number);
            } else if constexpr (std::is_same_v<T, Base::AnyObject>) {
                if (const auto* result = held.template As<BuiltinFunctionResult>()) {
                    return ToText(result->Value);
                }
                if (const auto* type = held.template As<TypeObject>()) {
                    return FullNameOf(type->Type);
                }
                if (const Reflect::Type* registered = Reflect::Find(held.Type())) {
                    for (const Reflect::Function* method : registered->FindMethods("ToString")) {
                        if (!method->IsStatic && method->Parameters.empty()) {
                            const Base::Value text =
                                method->Call(registered->Upcast(held.Address(), method->Owner->Info()), {});
                            return text.IsText() ? text.AsText() : std::string();
                        }
                    }
                }
                return FullNameOf(&held.Type());
            } else if constexpr (std::is_same_v<T, char16_t>) {
                return Base::ToUtf8(std::u16string_view(&held, 1));
            } else if constexpr (std::is_same_v<T, Base::Decimal>) {
                return held.ToString();
            } else {
                return Base::ToText(held);
            }
        },
        value.GetData());
}

Object FromValue(const Base::Value& value, TypeRef declared) {
    switch (value.GetKind()) {
    case Base::Value::Kind::Null:
        return {};
    case Base::Value::Kind::Bool:
        return value.AsBool();
    case Base::Value::Kind::Int: {
        if (declared != nullptr) {
            if (const Reflect::Type* type = Reflect::Find(*declared); type && type->IsEnum()) {
                return EnumValue{&type->Info(), value.AsInt()};
            }
            if (*declared == typeid(char16_t)) {
                return static_cast<char16_t>(value.AsInt());
            }
            if (const auto kind = NumericKindOf(declared)) {
                // A 64-bit unsigned number travels as its bit pattern.
                if (*kind == NumericKind::UInt64) {
                    return static_cast<uint64_t>(value.AsInt());
                }
                return ConvertNumeric(value.AsInt(), *kind);
            }
        }
        const int64_t number = value.AsInt();
        return std::in_range<int32_t>(number) ? Object(static_cast<int32_t>(number)) : Object(number);
    }
    case Base::Value::Kind::Double:
        if (declared != nullptr && *declared == typeid(float)) {
            return static_cast<float>(value.AsDouble());
        }
        if (declared != nullptr && *declared == typeid(Base::Decimal)) {
            return Base::Decimal::FromDouble(value.AsDouble());
        }
        return value.AsDouble();
    case Base::Value::Kind::Text:
        return value.AsText();
    case Base::Value::Kind::Bytes: {
        auto array = std::make_shared<ArrayObject>();
        for (const uint8_t byte : value.AsBytes()) {
            array->Items.emplace_back(byte);
        }
        return array;
    }
    case Base::Value::Kind::List: {
        auto array = std::make_shared<ArrayObject>();
        for (const Base::Value& item : value.AsList()) {
            array->Items.push_back(FromValue(item, nullptr));
        }
        return array;
    }
    case Base::Value::Kind::Map: {
        auto map = std::make_shared<MapObject>();
        for (const auto& [key, item] : value.AsMap()) {
            map->Entries.emplace_back(key, FromValue(item, nullptr));
        }
        return map;
    }
    case Base::Value::Kind::Object:
        // A decimal travels boxed, but is a number here.
        if (const auto* number = value.ObjectAs<Base::Decimal>()) {
            return *number;
        }
        return value.AsObject();
    }
    return {};
}

Base::Value ToValue(const Object& value) {
    return std::visit(
        [](const auto& held) -> Base::Value {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, EnumValue>) {
                return held.Number;
            } else if constexpr (std::is_same_v<T, uint64_t>) {
                return static_cast<int64_t>(held);
            } else if constexpr (std::is_same_v<T, Base::Decimal>) {
                return std::make_shared<Base::Decimal>(held);
            } else if constexpr (std::is_floating_point_v<T>) {
                return static_cast<double>(held);
            } else if constexpr (std::is_same_v<T, Base::AnyObject>) {
                if (const auto* array = held.template As<ArrayObject>()) {
                    Base::ValueList list;
                    for (const Object& item : array->Items) {
                        list.push_back(ToValue(item));
                    }
                    return list;
                }
                return held;
            } else {
                return held;
            }
        },
        value.GetData());
}

} // namespace Vexar
