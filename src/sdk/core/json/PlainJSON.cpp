#include "sdk/core/json/PlainJSON.h"

#include "base/text/Format.h"
#include "base/text/LenientJson.h"

#include <cmath>

namespace NYX {

Base::Value PlainJSON::Deserialize(std::string_view text) {
    try {
        return text.empty() ? Base::Value() : Base::LenientJson::Read(text, Base::LenientJson::BadNumber::NotANumber);
    } catch (const Base::FormatException&) {
        return {};
    }
}

std::string PlainJSON::Serialize(const Base::Value& value) {
    return Base::LenientJson::Write(value, Base::LenientJson::BadNumber::NotANumber);
}

std::string PlainJSON::SafeGetString(const Base::ValueMap* dict, std::string_view key) {
    const Base::Value* member = dict ? dict->Find(key) : nullptr;
    return member ? Base::ToText(*member) : std::string();
}

std::string PlainJSON::GetText(const Base::ValueMap* dict, std::string_view key) {
    const Base::Value* member = dict ? dict->Find(key) : nullptr;
    return member && member->IsText() ? member->AsText() : std::string();
}

std::string PlainJSON::GetId(const Base::ValueMap* dict, std::string_view key) {
    const Base::Value* member = dict ? dict->Find(key) : nullptr;
    if (member && member->IsDouble() && !std::isfinite(member->AsDouble())) {
        throw Base::FormatException(Base::Format("JSON error: the {0} is a number that does not read.", key));
    }
    return member ? Base::ToText(*member) : std::string();
}

std::optional<std::string> PlainJSON::GetTextOrWhole(const Base::Value& dict, std::string_view key) {
    const Base::ValueMap* members = AsDictionary(dict);
    const Base::Value* member = members ? members->Find(key) : nullptr;
    if (!member || member->IsNull()) {
        return std::string();
    }
    if (member->IsText()) {
        return member->AsText();
    }
    if (member->IsInt()) {
        return std::to_string(member->AsInt());
    }
    return std::nullopt;
}

} // namespace NYX
