#pragma once

#include "base/Value.h"
#include "sdk/core/TextMap.h"

#include <iterator>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <vector>

/// Between JSON texts, maps of values, maps of texts and reflected records; each answers its fallback, never throws.
/// The texts are what services send and what is kept of it, so a malformed number reads as a NaN, as in PlainJSON.
namespace NYX::CommonUtil {

/// `def` for a blank text; nothing for one that is no JSON object.
[[nodiscard]] std::optional<Base::ValueMap> String2dict(std::string_view text, std::optional<Base::ValueMap> def = {});
/// Nothing for a text that is no JSON array; `def` for one on which the reader fails.
[[nodiscard]] std::optional<Base::ValueList> String2List(std::string_view text,
                                                         std::optional<Base::ValueList> def = {});
/// A map as it is; anything else as String2dict reads its text form.
[[nodiscard]] std::optional<Base::ValueMap> Object2dict(const Base::Value& obj, std::optional<Base::ValueMap> def = {});
[[nodiscard]] std::optional<Base::ValueMap> DictStr2Obj(const TextMap* dict);
[[nodiscard]] std::optional<TextMap> DictObj2Str(const Base::ValueMap* dict);

namespace Detail {
bool LoadRecord(const Base::Value& value, const std::type_info& type, void* record);
}

/// A reflected record from a map or a JSON text; members that T lacks are ignored. `def` on any failure.
template <class T>
[[nodiscard]] std::optional<T> Convert2Object(const Base::Value& value, std::optional<T> def = {}) {
    T record{};
    return Detail::LoadRecord(value, typeid(T), &record) ? std::optional<T>(std::move(record)) : def;
}

template <class Collection>
[[nodiscard]] auto ConvertCollection2List(const Collection& collection) {
    return std::vector(std::begin(collection), std::end(collection));
}

} // namespace NYX::CommonUtil
