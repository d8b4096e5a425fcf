#pragma once

#include "base/OrderedMap.h"
#include "base/TypeName.h"
#include "base/reflect/Converter.h"
#include "base/text/Format.h"

#include <glm/fwd.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::Common {

[[nodiscard]] constexpr bool IsEmpty(std::string_view str) noexcept {
    return str.empty();
}
template <std::same_as<std::string> Text>
[[nodiscard]] bool IsEmpty(const std::optional<Text>& str) noexcept {
    return !str || str->empty();
}

[[nodiscard]] std::string Concat(const std::vector<std::string>& parts, std::string_view seperator);

/// The capture groups of the first match; empty when there is none.
[[nodiscard]] std::vector<std::string> Scanf(std::string_view inputStr, std::string_view pattern);
/// Replaces every match of a regular expression; `rep` may refer to groups as $1.
[[nodiscard]] std::string StringReplace(std::string_view source, std::string_view pattern, std::string_view rep);
/// The regular expression for a whole-text pattern with `*` and `?`.
[[nodiscard]] std::string WildCardToRegex(std::string_view rex);
/// Whether the text holds a Chinese character.
[[nodiscard]] bool CheckStringChineseReg(std::string_view text);
/// Whether the text holds a character outside the Basic Multilingual Plane, such as an emoji.
[[nodiscard]] bool IsStringIllegal(std::string_view str);
/// Lowers A to Z in place.
std::string& ToLowerInvariantUnsafe(std::string& text) noexcept;
/// The first dotted IPv4 address in the text, or the empty text.
[[nodiscard]] std::string GetUrlIP(std::string_view url);

/// "prefix_100000", "prefix_100001" and so on. Main thread only.
[[nodiscard]] std::string GetUniqueName(std::string_view prefix);

template <class T>
[[nodiscard]] std::string NameOrType(std::string_view name) {
    return name.empty() ? Base::ShortTypeName(typeid(T)) : std::string(name);
}

/// Takes only the exact name of a member of a registered enumeration.
template <class T>
bool EnumTryParse(std::string_view valueToParse, T& returnValue) {
    const std::optional<int64_t> number = Reflect::EnumNumber(typeid(T), valueToParse);
    returnValue = static_cast<T>(number.value_or(0));
    return number.has_value();
}

using StringStringMap = Base::OrderedMap<std::string, std::string>;

/// Both read "hp=10|atk=5", passing over pieces without a value. A repeated key throws ArgumentException.
[[nodiscard]] StringStringMap SplitStringStringMap(std::string_view ssm, char sep = '|', char kvSep = '=',
                                                   bool isTrim = false);
[[nodiscard]] Base::OrderedMap<int32_t, std::string> SplitIntStringMap(std::string_view ssm, char sep = '|',
                                                                       char kvSep = '=', bool isTrim = false);
[[nodiscard]] std::string ConcatStringStringMap(const StringStringMap& desc, char sep, char kvSep = '=');

/// "[a, b]", or "[key:a, other:b]" for a dictionary.
template <class Range>
[[nodiscard]] std::string ToDebuggingStr(const Range& enumerable, std::string_view separator = ", ") {
    std::string text = "[";
    std::string_view before;
    for (const auto& item : enumerable) {
        text += std::exchange(before, separator);
        if constexpr (requires { item.second; }) {
            text += Base::Format("{0}:{1}", item.first, item.second);
        } else {
            text += Base::ToText(item);
        }
    }
    return text + "]";
}

[[nodiscard]] std::string GetIndentByLeven(int indentLevel = 0, std::string_view indentBase = "    ");

/// One indented line for each item.
template <class Range>
[[nodiscard]] std::string LogCollectionString(const Range& obList, int indentLevel = 0) {
    const std::string indent = GetIndentByLeven(indentLevel);
    std::string text;
    for (const auto& item : obList) {
        text += Base::Format("{0}{1},\n", indent, item);
    }
    return text;
}

template <class Map, class ValueText>
[[nodiscard]] std::string LogDictionaryString(const Map& map, int indentLevel, ValueText valueStringFun) {
    const std::string indent = GetIndentByLeven(indentLevel);
    std::string text;
    for (const auto& [key, value] : map) {
        text += Base::Format("{0}{1} = {2},\n", indent, key, valueStringFun(value));
    }
    return text;
}

template <class Map>
[[nodiscard]] std::string LogDictionaryString(const Map& map, int indentLevel = 0) {
    return LogDictionaryString(map, indentLevel, std::identity());
}

namespace Detail {
void LoadJsonOrLog(std::string_view content, const std::function<void(const Base::Value&)>& load);
} // namespace Detail

/// Reads JSON into anything a stored field can be. Members that a class lacks are passed over and case is ignored.
/// Empty text gives T's default, and so does a failure, which is logged.
template <class T>
[[nodiscard]] T SafeDeserialize(std::string_view content) {
    T result{};
    Detail::LoadJsonOrLog(content, [&](const Base::Value& value) { result = Reflect::Load<T>(value); });
    return result;
}

/// Three little-endian floats; missing bytes are zero. Bad Base64 is logged and gives zero, and more than twelve bytes
/// throw ArgumentException.
[[nodiscard]] glm::vec3 DecodeVec3Base64(std::string_view arg);

} // namespace KVN::Common
