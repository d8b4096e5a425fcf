/*
 * Implements a value as a variant whose alternative index doubles as its kind. The checked getters
 * go through Get, which compares the index and throws on a mismatch, while Find and operator[]
 * answer a missing key or a non-map without throwing.
 */
#include "base/Value.h"

#include "base/Immortal.h"

#include <fmt/format.h>

namespace Base {
namespace {

// Looked up by variant index, so the order must match both Kind and the variant's alternatives.
constexpr std::array<std::string_view, 9> KindNames{"null",  "bool", "integer", "double", "text",
                                                    "bytes", "list", "map",     "object"};

} // namespace

Value::Value() noexcept = default;
Value::Value(BoolTag, bool value) noexcept : m_Data(value) {}
Value::Value(IntTag, int64_t value) noexcept : m_Data(value) {}
Value::Value(double value) noexcept : m_Data(value) {}
Value::Value(std::string text) noexcept : m_Data(std::move(text)) {}
Value::Value(std::string_view text) : m_Data(std::string(text)) {}
// A null pointer becomes a null value, because std::string must not be built from one.
Value::Value(const char* text) : Value(text ? Value(std::string(text)) : Value()) {}
Value::Value(Bytes bytes) noexcept : m_Data(std::move(bytes)) {}
Value::Value(ValueList list) noexcept : m_Data(std::move(list)) {}
Value::Value(ValueMap map) noexcept : m_Data(std::move(map)) {}

Value::Value(AnyObject object) noexcept {
    // An object of type void holds nothing; m_Data then keeps its monostate, so that IsNull holds.
    if (object.Type() != typeid(void)) {
        m_Data = std::move(object);
    }
}

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value::~Value() = default;

// Both go through a temporary, because the source may be a part of this very tree.
Value& Value::operator=(const Value& other) {
    // The copy is complete before anything is replaced, so if copying throws, this value is
    // unchanged.
    return *this = Value(other);
}

Value& Value::operator=(Value&& other) noexcept {
    // In v = std::move(v.AsList()[0]), a direct assignment would destroy the list while its
    // element is still being read.
    auto taken = std::move(other.m_Data);
    m_Data = std::move(taken);
    return *this;
}

template <Value::Kind Wanted>
const auto& Value::Get() const {
    constexpr auto index = static_cast<size_t>(Wanted);
    if (const auto* data = std::get_if<index>(&m_Data)) {
        return *data;
    }
    throw InvalidCastException(fmt::format("Expected {} but found {}.", KindNames[index], KindName()));
}

bool Value::AsBool() const {
    return Get<Kind::Bool>();
}

int64_t Value::AsInt() const {
    return Get<Kind::Int>();
}

double Value::AsDouble() const {
    // An integer beyond 2^53 in magnitude may be rounded.
    return IsInt() ? static_cast<double>(AsInt()) : Get<Kind::Double>();
}

const std::string& Value::AsText() const {
    return Get<Kind::Text>();
}

const Bytes& Value::AsBytes() const {
    return Get<Kind::Bytes>();
}

const ValueList& Value::AsList() const {
    return Get<Kind::List>();
}

ValueList& Value::AsList() {
    return const_cast<ValueList&>(Get<Kind::List>());
}

const ValueMap& Value::AsMap() const {
    return Get<Kind::Map>();
}

ValueMap& Value::AsMap() {
    return const_cast<ValueMap&>(Get<Kind::Map>());
}

const AnyObject& Value::AsObject() const {
    return Get<Kind::Object>();
}

const Value* Value::Find(std::string_view key) const {
    return IsMap() ? AsMap().Find(key) : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
    // Static, so that the returned reference outlives the call.
    static Immortal<Value> s_Null;
    const Value* member = Find(key);
    return member ? *member : *s_Null;
}

std::string_view Value::KindName() const noexcept {
    return KindNames[m_Data.index()];
}

bool operator==(const Value& a, const Value& b) {
    // The kinds must match too: integer 1 and double 1.0 are unequal.
    return a.m_Data == b.m_Data;
}

} // namespace Base
