#include "sdk/core/json/JsonConversions.h"

#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/reflect/LenientLoad.h"
#include "base/reflect/Type.h"
#include "base/text/LenientJson.h"
#include "base/text/Strings.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX::CommonUtil {

std::optional<Base::ValueMap> String2dict(std::string_view text, std::optional<Base::ValueMap> def) {
    if (Base::IsBlank(text)) {
        return def;
    }
    try {
        Base::Value value = Base::LenientJson::Read(text, Base::LenientJson::BadNumber::NotANumber);
        return value.IsMap() ? std::optional(std::move(value.AsMap())) : std::nullopt;
    } catch (const Base::FormatException& error) {
        NYX_LOG("Exception string2dict.e={0} text={1}", Base::Describe(error), text);
        return def;
    }
}

std::optional<Base::ValueList> String2List(std::string_view text, std::optional<Base::ValueList> def) {
    try {
        Base::Value value = Base::IsBlank(text)
                                ? Base::Value()
                                : Base::LenientJson::Read(text, Base::LenientJson::BadNumber::NotANumber);
        return value.IsList() ? std::optional(std::move(value.AsList())) : std::nullopt;
    } catch (const Base::FormatException& error) {
        NYX_LOG("Exception string2list.e={0} text={1}", Base::Describe(error), text);
        return def;
    }
}

std::optional<Base::ValueMap> Object2dict(const Base::Value& obj, std::optional<Base::ValueMap> def) {
    return obj.IsMap() ? obj.AsMap() : String2dict(Base::ToText(obj), std::move(def));
}

std::optional<Base::ValueMap> DictStr2Obj(const TextMap* dict) {
    if (!dict) {
        return std::nullopt;
    }
    Base::ValueMap values;
    for (const auto& [key, text] : *dict) {
        values.Set(key, text);
    }
    return values;
}

std::optional<TextMap> DictObj2Str(const Base::ValueMap* dict) {
    if (!dict) {
        return std::nullopt;
    }
    TextMap texts;
    for (const auto& [key, value] : *dict) {
        texts.Set(key, Base::ToText(value));
    }
    return texts;
}

bool Detail::LoadRecord(const Base::Value& value, const std::type_info& type, void* record) {
    try {
        const Base::Value json = value.IsText() ? Base::Json::Parse(value.AsText()) : value;
        if (json.IsMap()) {
            const Reflect::LenientLoad lenient;
            Reflect::Get(type).Load(record, json.AsMap());
        }
        return json.IsMap();
    } catch (const Base::Exception&) {
        return false;
    }
}

} // namespace NYX::CommonUtil
