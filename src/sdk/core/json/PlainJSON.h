#pragma once

#include "base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// The SDK's JSON reader and writer; base/text/LenientJson.h describes the dialect. Any thread. Unlike the framework's
/// reader of the same name (KVN::PlainJSON), which throws, it answers null for a text that is empty or no JSON: every
/// reply of a service is read through it, and a reply that is no JSON counts as no reply.
class PlainJSON {
public:
    /// Null for the empty text and for what is not JSON. A number that does not parse, such as 1e999 or 12px, is a NaN
    /// double, not 0 and no text: a reply's code of 0 is success, a text may be taken for an id, and a number that was
    /// never read must pass for neither. It never throws.
    [[nodiscard]] static Base::Value Deserialize(std::string_view text);
    /// A double that is not finite, such as the NaN of a number that Deserialize could not parse, is written 1e999 or
    /// -1e999: read again, it is still such a number, neither null nor 0.
    [[nodiscard]] static std::string Serialize(const Base::Value& value);

    /// The member's text form, in which booleans are "True" and "False"; empty for no map, no member and a null one.
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap* dict, std::string_view key);
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap& dict, std::string_view key) {
        return SafeGetString(&dict, key);
    }
    [[nodiscard]] static std::string SafeGetString(const Base::Value& dict, std::string_view key) {
        return SafeGetString(AsDictionary(dict), key);
    }

    /// The member when it is a text; empty for anything else. A token is a text: a number, a boolean or an object in
    /// its place is a broken answer's, and holds no token to sign with.
    [[nodiscard]] static std::string GetText(const Base::ValueMap* dict, std::string_view key);
    [[nodiscard]] static std::string GetText(const Base::Value& dict, std::string_view key) {
        return GetText(AsDictionary(dict), key);
    }

    /// The member's text form, as SafeGetString gives it, for an id that is sent on or kept: throws FormatException for
    /// a number that Deserialize could not parse, which would otherwise go out as the made-up id "NaN".
    [[nodiscard]] static std::string GetId(const Base::ValueMap* dict, std::string_view key);
    [[nodiscard]] static std::string GetId(const Base::Value& dict, std::string_view key) {
        return GetId(AsDictionary(dict), key);
    }

    /// The member as a service writes an id or a code: a text as it stands, or the digits of a whole number. Empty for
    /// no map, no member and a null one; nothing for a member of any other kind, such as a list, a boolean, a
    /// fraction or a number that Deserialize could not parse, which names no id or code that the client could send
    /// back or compare.
    [[nodiscard]] static std::optional<std::string> GetTextOrWhole(const Base::Value& dict, std::string_view key);

    /// The value as a JSON object; null when it is anything else.
    [[nodiscard]] static const Base::ValueMap* AsDictionary(const Base::Value& value) {
        return value.IsMap() ? &value.AsMap() : nullptr;
    }
};

} // namespace NYX
