#pragma once

#include "base/Value.h"
#include "base/time/DateTime.h"

#include <array>
#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Base {

/// One argument of a format call: a borrowed object and the function that writes it.
///
/// Takes numbers, bools, characters, text, enumerations (by registered name), Value, optionals (empty when absent), and
/// any class with `ToString()` or `ToString(pattern)`.
class FormatArg {
public:
    template <class T>
    explicit FormatArg(const T& value) noexcept : m_Object(&value), m_Write(&Write<T>) {}

    [[nodiscard]] std::string ToText(std::string_view pattern) const { return m_Write(m_Object, pattern); }

private:
    template <class T>
    static std::string Write(const void* object, std::string_view pattern) {
        const T& value = *static_cast<const T*>(object);
        if constexpr (std::same_as<T, bool>) {
            return value ? "True" : "False";
        } else if constexpr (std::same_as<T, char>) {
            return std::string(1, value);
        } else if constexpr (std::same_as<T, char16_t> || std::same_as<T, char32_t>) {
            return WriteCharacter(value);
        } else if constexpr (std::integral<T>) {
            return WriteInteger(static_cast<uint64_t>(value), std::is_signed_v<T>, sizeof(T), pattern);
        } else if constexpr (std::floating_point<T>) {
            return WriteReal(static_cast<double>(value), std::same_as<T, float>, pattern);
        } else if constexpr (std::is_enum_v<T>) {
            return WriteEnum(typeid(T), static_cast<int64_t>(value), sizeof(T), pattern);
        } else if constexpr (std::is_null_pointer_v<T>) {
            return {};
        } else if constexpr (std::is_pointer_v<T>) {
            return value ? std::string(value) : std::string();
        } else if constexpr (std::convertible_to<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else if constexpr (requires { value.ToString(pattern); }) {
            return value.ToString(pattern);
        } else if constexpr (requires { value.ToString(); }) {
            return value.ToString();
        } else if constexpr (requires { value.has_value(); }) {
            return value ? FormatArg(*value).ToText(pattern) : std::string();
        } else if constexpr (requires { value.native(); }) {
            return value.string();
        } else {
            return WriteValue(value, pattern);
        }
    }

    static std::string WriteCharacter(char32_t character);
    static std::string WriteInteger(uint64_t bits, bool isSigned, size_t size, std::string_view pattern);
    static std::string WriteReal(double value, bool isFloat, std::string_view pattern);
    static std::string WriteEnum(const std::type_info& type, int64_t number, size_t size, std::string_view pattern);
    static std::string WriteValue(const Value& value, std::string_view pattern);

    const void* m_Object;
    std::string (*m_Write)(const void*, std::string_view);
};

/// Format, for arguments that are known only at run time.
[[nodiscard]] std::string FormatList(std::string_view format, std::span<const FormatArg> args);
[[nodiscard]] std::string FormatList(std::string_view format, std::span<const Value> args,
                                     size_t maxLength = std::string::npos);
/// Throws FormatException once the text grows beyond `maxLength` bytes, for formats that come from outside.
[[nodiscard]] std::string FormatList(std::string_view format, std::span<const FormatArg> args, size_t maxLength);

/// Fills each `{index[,width][:pattern]}`, always in en-US; `{{` and `}}` are braces. Throws FormatException.
///
/// Numbers take D, E, F, G, N, P, R and X with an optional precision, or a custom pattern such as `#,##0.##`. Halves
/// round away from zero, judged on the 7 (float) or 15 (double) digits that the type always holds.
template <class... Args>
[[nodiscard]] std::string Format(std::string_view format, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatList(format, std::span<const FormatArg>(list));
}

/// What `{0:pattern}` gives. With no pattern, a float or double is the shortest text that reads back as itself.
template <class T>
[[nodiscard]] std::string ToText(const T& value, std::string_view pattern = {}) {
    return FormatArg(value).ToText(pattern);
}

} // namespace Base
