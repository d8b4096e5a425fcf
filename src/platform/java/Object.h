// The bridge to the device's Java side. Any thread.
//
//     auto name = Java::CurrentActivity().Call<std::string>("getPackageName");
//     auto level = Java::Class("android.os.Build$VERSION").GetStatic<int>("SDK_INT");
//     Java::New("java.util.ArrayList").Call("add", "first");
//
// Arguments and results are bool, numbers, enumerations, std::string (null reads as empty), std::optional of those,
// Base::Bytes, std::vector (an array), Object, a shared Proxy, nullptr, or a Base::Value as it stands.
#pragma once

#include "platform/java/Peer.h"

#include <array>
#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

namespace Java {

template <class T>
[[nodiscard]] Base::Value ToValue(const T& value);
/// Throws InvalidCastException when the value is of another kind.
template <class T>
[[nodiscard]] T FromValue(const Base::Value& value);

namespace Detail {

template <class... Args>
std::array<Base::Value, sizeof...(Args)> Pack(const Args&... arguments) {
    return {ToValue(arguments)...};
}

} // namespace Detail

/// A reference to a Java object, or null. Copies share the object, which is released with the last of them.
/// Using a null reference throws NullReferenceException; a failure on the Java side throws JavaException.
class Object {
public:
    Object() noexcept = default;
    Object(std::nullptr_t) noexcept {}
    template <std::derived_from<Peer> T>
    Object(std::shared_ptr<T> peer) noexcept : m_Peer(std::move(peer)) {}

    explicit operator bool() const noexcept { return m_Peer != nullptr; }
    [[nodiscard]] const std::shared_ptr<Peer>& GetPeer() const noexcept { return m_Peer; }
    [[nodiscard]] const std::string& ClassName() const { return Target().ClassName(); }

    template <class Result = void, class... Args>
    Result Call(std::string_view method, const Args&... arguments) const {
        return FromValue<Result>(Invoke(method, Detail::Pack(arguments...)));
    }
    template <class T>
    [[nodiscard]] T Get(std::string_view field) const {
        return FromValue<T>(Target().GetField(field));
    }
    template <class T>
    void Set(std::string_view field, const T& value) const {
        Target().SetField(field, ToValue(value));
    }

    /// The static members of the object's class.
    template <class Result = void, class... Args>
    Result CallStatic(std::string_view method, const Args&... arguments) const {
        return FromValue<Result>(InvokeStatic(method, Detail::Pack(arguments...)));
    }
    template <class T>
    [[nodiscard]] T GetStatic(std::string_view field) const {
        return FromValue<T>(Statics()->GetField(field));
    }
    template <class T>
    void SetStatic(std::string_view field, const T& value) const {
        Statics()->SetField(field, ToValue(value));
    }

    /// Calls with an argument list that is made at run time.
    Base::Value Invoke(std::string_view method, Arguments arguments) const;
    Base::Value InvokeStatic(std::string_view method, Arguments arguments) const;

    friend bool operator==(const Object&, const Object&) = default;

protected:
    [[nodiscard]] std::shared_ptr<ClassPeer> Statics() const;

private:
    [[nodiscard]] Peer& Target() const;

    std::shared_ptr<Peer> m_Peer;
};

/// A reference to a Java class, or null.
class Class : public Object {
public:
    Class() noexcept = default;
    /// Throws JavaException when the device has no such class.
    explicit Class(std::string_view name);

    [[nodiscard]] Object Construct(Arguments arguments) const;
};

template <class... Args>
[[nodiscard]] Object New(std::string_view className, const Args&... arguments) {
    return Class(className).Construct(Detail::Pack(arguments...));
}

/// The activity that shows the game. Throws JavaException when there is none.
[[nodiscard]] Object CurrentActivity();

namespace Detail {

template <class T, template <class...> class Template>
inline constexpr bool IsA = false;
template <template <class...> class Template, class... Parameters>
inline constexpr bool IsA<Template<Parameters...>, Template> = true;

// Java has one kind of string, so text and a String object each convert to the other.
[[nodiscard]] std::string ToText(const Base::Value& value);
[[nodiscard]] Object ToObject(const Base::Value& value);
[[nodiscard]] Base::Value FromObject(const Object& object);

} // namespace Detail

template <class T>
Base::Value ToValue(const T& value) {
    if constexpr (std::is_convertible_v<T, Object>) {
        return Detail::FromObject(value);
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<int64_t>(value);
    } else if constexpr (Detail::IsA<T, std::optional>) {
        return value ? ToValue(*value) : Base::Value();
    } else if constexpr (Detail::IsA<T, std::vector> && !std::same_as<T, Base::Bytes>) {
        Base::ValueList array;
        for (const typename T::value_type& element : value) {
            array.push_back(ToValue(element));
        }
        return array;
    } else {
        return Base::Value(value);
    }
}

template <class T>
T FromValue(const Base::Value& value) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::same_as<T, Base::Value>) {
        return value;
    } else if constexpr (std::same_as<T, bool>) {
        return value.AsBool();
    } else if constexpr (std::integral<T> || std::is_enum_v<T>) {
        return static_cast<T>(value.AsInt());
    } else if constexpr (std::floating_point<T>) {
        return static_cast<T>(value.AsDouble());
    } else if constexpr (std::same_as<T, std::string>) {
        return Detail::ToText(value);
    } else if constexpr (std::same_as<T, Base::Bytes>) {
        return value.IsNull() ? T() : value.AsBytes();
    } else if constexpr (Detail::IsA<T, std::optional>) {
        return value.IsNull() ? T() : T(FromValue<typename T::value_type>(value));
    } else if constexpr (Detail::IsA<T, std::vector>) {
        T array;
        if (!value.IsNull()) {
            for (const Base::Value& element : value.AsList()) {
                array.push_back(FromValue<typename T::value_type>(element));
            }
        }
        return array;
    } else {
        static_assert(std::same_as<T, Object>, "This type does not cross the Java bridge.");
        return Detail::ToObject(value);
    }
}

} // namespace Java
