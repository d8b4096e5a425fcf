#pragma once

#include "base/Value.h"
#include "base/text/Format.h"
#include "base/text/LenientJson.h"

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace KVN {

/// The framework's JSON reader and writer; base/text/LenientJson.h describes the dialect. Any thread. Like the SDK's
/// reader of the same name (NYX::PlainJSON) it reads most malformed structure as null, but it throws for the empty text
/// and for one cut off inside a value, where the SDK's answers null: the entrance logs such switches and the message
/// formatter shows such a message as it came, while a service reply that is no JSON simply counts as none.
class PlainJSON {
public:
    /// Throws FormatException for the empty text, among others.
    [[nodiscard]] static Base::Value Deserialize(std::string_view json) { return Base::LenientJson::Read(json); }

    /// No text at all reads as null.
    template <std::same_as<std::optional<std::string>> Text>
    [[nodiscard]] static Base::Value Deserialize(const Text& json) {
        return json ? Deserialize(*json) : Base::Value();
    }

    [[nodiscard]] static std::string Serialize(const Base::Value& obj) { return Base::LenientJson::Write(obj); }

    /// The member's text form; empty for no map, an absent key and a null member.
    [[nodiscard]] static std::string SafeGetString(const Base::ValueMap* dict, std::string_view key) {
        const Base::Value* member = dict ? dict->Find(key) : nullptr;
        return member ? Base::ToText(*member) : std::string();
    }
    [[nodiscard]] static std::string SafeGetString(const Base::Value& dict, std::string_view key) {
        return Base::ToText(dict[key]);
    }
};

/// The name under which game code asks for a reader that makes no builder per string. The one reader makes none.
using TPlainJSON = PlainJSON;

} // namespace KVN
