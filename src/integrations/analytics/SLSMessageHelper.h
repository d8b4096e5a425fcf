#pragma once

#include "base/OrderedMap.h"
#include "base/text/Format.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KVN {

using AttributeMap = Base::OrderedMap<std::string, std::string>;

/// Writes the text form of records. Each operation appends "&name=value", with the value percent-encoded.
class SLSMessageHelper {
public:
    template <class T>
    static void AppendParameter(std::string& builder, std::string_view name, const T& value) {
        AppendText(builder, name, TextOf(value));
    }

    /// The elements, joined by commas.
    template <class T>
    static void AppendListParameter(std::string& builder, std::string_view name, const std::vector<T>& value) {
        std::string joined;
        std::string_view separator;
        for (const T& element : value) {
            joined.append(std::exchange(separator, ",")).append(TextOf(element));
        }
        AppendText(builder, name, joined);
    }

    /// As a JSON object in pure ASCII; nothing for an empty map.
    static void AppendDictionaryParameter(std::string& builder, std::string_view name, const AttributeMap& value);

private:
    template <class T>
    static std::string TextOf(const T& value) {
        return Base::ToText(value, std::same_as<T, float> ? "G7" : "");
    }

    static void AppendText(std::string& builder, std::string_view name, std::string_view text);
};

} // namespace KVN
