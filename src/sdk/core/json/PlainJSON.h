#pragma once

#include "base/Value.h"

#include <string>
#include <string_view>

namespace NYX {

/// The SDK's JSON reader and writer; base/text/LenientJson.h describes the dialect. Any thread. Unlike the framework's
/// reader of the same name (KVN::PlainJSON), which throws, it answers null for a text that is empty or no JSON: every
/// reply of a service is read through it, and a reply that is no JSON counts as no reply.
class PlainJSON {
public:
    /// Null for the empty text and for what is not JSON. It never throws.
    [[nodiscard]] static Base::Value Deserialize(std::string_view text);
    [[nodiscard]] static std::string Serialize(const Base::Value& value);

    /// The member's text form, in which booleans are "True" and "False"; empty for no map, no member and a null one.
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap* dict, std::string_view key);
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap& dict, std::string_view key) {
        return SafeGetString(&dict, key);
    }
    [[nodiscard]] static std::string SafeGetString(const Base::Value& dict, std::string_view key) {
        return SafeGetString(AsDictionary(dict), key);
    }

    /// The value as a JSON object; null when it is anything else.
    [[nodiscard]] static const Base::ValueMap* AsDictionary(const Base::Value& value) {
        return value.IsMap() ? &value.AsMap() : nullptr;
    }
};

} // namespace NYX
