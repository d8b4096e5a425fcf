#pragma once

#include "base/AnyObject.h"
#include "base/Bytes.h"
#include "base/OrderedMap.h"

#include <concepts>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Base {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = OrderedMap<std::string, Value>;

/// Untyped data: JSON trees, callback payloads, reflected arguments. Copies are deep, except that objects are shared.
class Value {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Bytes, List, Map, Object };

    Value() noexcept;
    Value(std::nullptr_t) noexcept : Value() {}
    template <std::same_as<bool> T>
    Value(T value) noexcept : Value(BoolTag{}, value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T value) noexcept : Value(IntTag{}, static_cast<int64_t>(value)) {}
    Value(double value) noexcept;
    Value(std::string text) noexcept;
    Value(std::string_view text);
    Value(const char* text);
    Value(Bytes bytes) noexcept;
    Value(ValueList list) noexcept;
    Value(ValueMap map) noexcept;
    /// No object makes a null value.
    Value(AnyObject object) noexcept;
    template <class T>
    Value(std::shared_ptr<T> object) : Value(AnyObject(std::move(object))) {}
    template <class T>
    Value(std::optional<T> value) : Value(value ? Value(std::move(*value)) : Value()) {}

    // Out of line: the variant's special members are slow to compile.
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    [[nodiscard]] Kind GetKind() const noexcept { return static_cast<Kind>(m_Data.index()); }
    [[nodiscard]] bool IsNull() const noexcept { return GetKind() == Kind::Null; }
    [[nodiscard]] bool IsBool() const noexcept { return GetKind() == Kind::Bool; }
    [[nodiscard]] bool IsInt() const noexcept { return GetKind() == Kind::Int; }
    [[nodiscard]] bool IsDouble() const noexcept { return GetKind() == Kind::Double; }
    [[nodiscard]] bool IsNumber() const noexcept { return IsInt() || IsDouble(); }
    [[nodiscard]] bool IsText() const noexcept { return GetKind() == Kind::Text; }
    [[nodiscard]] bool IsBytes() const noexcept { return GetKind() == Kind::Bytes; }
    [[nodiscard]] bool IsList() const noexcept { return GetKind() == Kind::List; }
    [[nodiscard]] bool IsMap() const noexcept { return GetKind() == Kind::Map; }
    [[nodiscard]] bool IsObject() const noexcept { return GetKind() == Kind::Object; }

    /// Each throws InvalidCastException for another kind; AsDouble also takes an integer.
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] int64_t AsInt() const;
    [[nodiscard]] double AsDouble() const;
    [[nodiscard]] const std::string& AsText() const;
    [[nodiscard]] const Bytes& AsBytes() const;
    [[nodiscard]] const ValueList& AsList() const;
    [[nodiscard]] ValueList& AsList();
    [[nodiscard]] const ValueMap& AsMap() const;
    [[nodiscard]] ValueMap& AsMap();
    [[nodiscard]] const AnyObject& AsObject() const;

    /// The object as a T; null for any other kind or class.
    template <class T>
    [[nodiscard]] T* ObjectAs() const {
        return IsObject() ? AsObject().As<T>() : nullptr;
    }

    /// A map's member; null when it is absent or this is no map.
    [[nodiscard]] const Value* Find(std::string_view key) const;
    /// As Find, but answers a null value, so lookups can be chained.
    [[nodiscard]] const Value& operator[](std::string_view key) const;

    /// "null", "bool", "integer", "double", "text", "bytes", "list", "map" or "object", for error messages.
    [[nodiscard]] std::string_view KindName() const noexcept;

    friend bool operator==(const Value& a, const Value& b);

private:
    struct BoolTag {};
    struct IntTag {};
    Value(BoolTag, bool value) noexcept;
    Value(IntTag, int64_t value) noexcept;

    template <Kind Wanted>
    const auto& Get() const;

    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, ValueList, ValueMap, AnyObject> m_Data;
};

} // namespace Base
