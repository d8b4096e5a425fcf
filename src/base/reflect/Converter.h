// Conversions between C++ types and Base::Value, for stored fields and for calls by name.
#pragma once

#include "base/reflect/Type.h"

#include <array>
#include <limits>

namespace Reflect {

namespace Detail {
[[noreturn]] void ThrowUnfit(const Base::Value& value, const std::type_info& wanted);
[[nodiscard]] int64_t LoadEnum(const Base::Value& value, const std::type_info& enumeration);
[[nodiscard]] Base::Value SaveEnum(const std::type_info& enumeration, int64_t number);
} // namespace Detail

/// Specialise it, with the same two functions, for a type that has a stored form of its own. Load throws for a value
/// that does not fit. This general form serves registered classes: their stored form is the map of their fields.
template <class T>
struct Converter {
    static constexpr bool IsPlainClass = true;

    static Base::Value Save(const T& object) { return TypeOf<T>().Save(const_cast<T*>(&object)); }

    static void Load(const Base::Value& value, T& object) {
        if (value.IsMap()) {
            return TypeOf<T>().Load(&object, value.AsMap());
        }
        if constexpr (std::is_copy_assignable_v<T>) {
            if (const T* source = value.ObjectAs<T>()) {
                object = *source;
                return;
            }
        }
        Detail::ThrowUnfit(value, typeid(T));
    }
};

template <class T>
concept PlainClass = requires { Converter<T>::IsPlainClass; };

template <class T>
[[nodiscard]] Base::Value Save(const T& value) {
    return Converter<T>::Save(value);
}

template <class T>
[[nodiscard]] T Load(const Base::Value& value) {
    T result{};
    Converter<T>::Load(value, result);
    return result;
}

/// The value as a call's argument or result: as Save, except that a class stays an object (a copy, if it can be).
template <class T>
[[nodiscard]] Base::Value Box(T&& value) {
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_convertible_v<T, std::string_view> && !std::is_null_pointer_v<Plain>) {
        return Base::Value(value);
    } else if constexpr (!PlainClass<Plain>) {
        return Converter<Plain>::Save(value);
    } else if constexpr (std::is_constructible_v<Plain, T> && !std::is_polymorphic_v<Plain>) {
        return std::make_shared<Plain>(std::forward<T>(value));
    } else {
        static_assert(std::is_lvalue_reference_v<T>, "Return a polymorphic object by pointer.");
        return Base::AnyObject::Borrow(&value);
    }
}

template <>
struct Converter<Base::Value> {
    static Base::Value Save(const Base::Value& value) { return value; }
    static void Load(const Base::Value& value, Base::Value& result) { result = value; }
};

template <>
struct Converter<bool> {
    static Base::Value Save(bool value) { return value; }
    static void Load(const Base::Value& value, bool& result) { result = value.AsBool(); }
};

template <std::integral T>
struct Converter<T> {
    static Base::Value Save(T value) { return value; }

    // A 64-bit unsigned number travels as its bit pattern.
    static void Load(const Base::Value& value, T& result) {
        const int64_t number = value.AsInt();
        if (static_cast<int64_t>(static_cast<T>(number)) != number) {
            Detail::ThrowUnfit(value, typeid(T));
        }
        result = static_cast<T>(number);
    }
};

template <std::floating_point T>
struct Converter<T> {
    static Base::Value Save(T value) { return static_cast<double>(value); }
    static void Load(const Base::Value& value, T& result) { result = static_cast<T>(value.AsDouble()); }
};

/// Stored by name where the enumeration is registered; read by name or by number.
template <class E>
    requires std::is_enum_v<E>
struct Converter<E> {
    static Base::Value Save(E value) { return Detail::SaveEnum(typeid(E), static_cast<int64_t>(value)); }
    static void Load(const Base::Value& value, E& result) {
        result = static_cast<E>(Detail::LoadEnum(value, typeid(E)));
    }
};

template <>
struct Converter<std::string> {
    static Base::Value Save(const std::string& text) { return text; }
    static void Load(const Base::Value& value, std::string& text) { text = value.IsNull() ? "" : value.AsText(); }
};

/// For parameters only: it points into the value.
template <>
struct Converter<std::string_view> {
    static void Load(const Base::Value& value, std::string_view& text) {
        text = value.IsNull() ? std::string_view() : value.AsText();
    }
};

template <class T>
struct Converter<std::optional<T>> {
    static Base::Value Save(const std::optional<T>& value) { return value ? Reflect::Save(*value) : Base::Value(); }
    static void Load(const Base::Value& value, std::optional<T>& result) {
        result = value.IsNull() ? std::optional<T>() : Reflect::Load<T>(value);
    }
};

template <class T>
struct Converter<std::vector<T>> {
    static Base::Value Save(const std::vector<T>& items) {
        if constexpr (std::same_as<T, uint8_t>) {
            return items;
        } else {
            Base::ValueList list;
            list.reserve(items.size());
            for (const T& item : items) {
                list.push_back(Reflect::Save(item));
            }
            return list;
        }
    }

    static void Load(const Base::Value& value, std::vector<T>& items) {
        if constexpr (std::same_as<T, uint8_t>) {
            if (value.IsBytes()) {
                items = value.AsBytes();
                return;
            }
        }
        std::vector<T> loaded;
        for (size_t i = 0; !value.IsNull() && i < value.AsList().size(); ++i) {
            loaded.push_back(Reflect::Load<T>(value.AsList()[i]));
        }
        items = std::move(loaded);
    }
};

template <class T, class Hash, class Equal>
struct Converter<Base::OrderedMap<std::string, T, Hash, Equal>> {
    using Map = Base::OrderedMap<std::string, T, Hash, Equal>;

    static Base::Value Save(const Map& entries) {
        Base::ValueMap map;
        for (const auto& [key, item] : entries) {
            map.Set(key, Reflect::Save(item));
        }
        return map;
    }

    static void Load(const Base::Value& value, Map& entries) {
        Map loaded;
        if (!value.IsNull()) {
            for (const auto& [key, item] : value.AsMap()) {
                loaded.Set(key, Reflect::Load<T>(item));
            }
        }
        entries = std::move(loaded);
    }
};

/// Travels as an object, so copies share it. A map makes a new one.
template <class T>
struct Converter<std::shared_ptr<T>> {
    static Base::Value Save(const std::shared_ptr<T>& object) { return object; }

    static void Load(const Base::Value& value, std::shared_ptr<T>& object) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_const_v<T>) {
            if (value.IsMap()) {
                object = std::make_shared<T>();
                return Converter<T>::Load(value, *object);
            }
        }
        object = value.IsNull() ? nullptr : value.AsObject().Share<T>();
        if (!object && !value.IsNull()) {
            Detail::ThrowUnfit(value, typeid(T));
        }
    }
};

template <class T>
struct Converter<T*> {
    static Base::Value Save(T* object) { return Base::AnyObject::Borrow(object); }

    static void Load(const Base::Value& value, T*& object) {
        object = value.ObjectAs<T>();
        if (!object && !value.IsNull() && !(value.IsObject() && !value.AsObject())) {
            Detail::ThrowUnfit(value, typeid(T));
        }
    }
};

/// Takes an object whose registered type is an instantiation of the tag's definition.
template <class Tag>
struct Converter<Instance<Tag>> {
    static void Load(const Base::Value& value, Instance<Tag>& instance) {
        const Type* type = value.IsObject() && value.AsObject() ? Find(value.AsObject().Type()) : nullptr;
        if (type == nullptr || type->GenericDefinition() == nullptr ||
            type->GenericDefinition()->Info() != typeid(Tag)) {
            Detail::ThrowUnfit(value, typeid(Tag));
        }
        instance = {value.AsObject(), type};
    }
};

/// An Out parameter reads the slot it writes to.
template <class T>
struct Converter<Out<T>> {
    static void Load(const Base::Value& value, Out<T>& out) {
        auto* slot = value.ObjectAs<OutSlot>();
        if (slot == nullptr && !value.IsNull()) {
            Detail::ThrowUnfit(value, typeid(OutSlot));
        }
        out = Out<T>(slot);
    }
};

template <class T>
void Out<T>::Set(const T& value) const {
    if (m_Slot != nullptr) {
        m_Slot->Value = Box(value);
    }
}

} // namespace Reflect
