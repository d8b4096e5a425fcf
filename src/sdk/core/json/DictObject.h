#pragma once

#include "base/OrderedMap.h"
#include "base/Value.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace NYX {

/// A map whose getters answer the caller's default for a member that is missing, null or of the wrong kind. Numbers and
/// booleans are read from the member's text form, so "12" is 12, while 12.5 is no integer and 1 no boolean.
/// The static getters do the same on a given map, which may be null.
template <class T = std::string, class TM = Base::Value>
class DictObject : public Base::OrderedMap<T, TM> {
public:
    using Map = Base::OrderedMap<T, TM>;

    DictObject() = default;
    explicit DictObject(Map dict) : Map(std::move(dict)) {}
    explicit DictObject(const Map* dict) { Set(dict); }

    /// A null value is never stored: it removes the key when `deleteValueNull` is set, and else changes nothing.
    DictObject& Set(T key, std::optional<TM> value, bool deleteValueNull = false)
        requires(!std::same_as<TM, Base::Value>)
    {
        return Store(std::move(key), value ? &*value : nullptr, deleteValueNull);
    }
    DictObject& Set(T key, Base::Value value, bool deleteValueNull = false)
        requires std::same_as<TM, Base::Value>
    {
        return Store(std::move(key), value.IsNull() ? nullptr : &value, deleteValueNull);
    }
    /// Copies every entry over, null values included.
    DictObject& Set(const Map* dict) {
        if (dict) {
            for (const auto& [key, value] : *dict) {
                Map::Set(key, value);
            }
        }
        return *this;
    }

    /// These two answer a stored null as it is.
    [[nodiscard]] TM Get(const T& key, TM def = {}) const { return Get(key, std::move(def), this); }
    [[nodiscard]] Base::Value GetObject(const T& key, Base::Value def = {}) const {
        return GetObject(key, std::move(def), this);
    }
    [[nodiscard]] std::string GetString(const T& key, std::string def = {}) const {
        return GetString(key, std::move(def), this);
    }
    [[nodiscard]] int32_t GetInt(const T& key, int32_t def = 0) const { return Parsed(key, def, this); }
    [[nodiscard]] int64_t GetLong(const T& key, int64_t def = 0) const { return Parsed(key, def, this); }
    [[nodiscard]] bool GetBool(const T& key, bool def = false) const { return Parsed(key, def, this); }

    [[nodiscard]] static TM Get(const T& key, TM def, const Map* dict) {
        const TM* value = Lookup(key, dict);
        return value ? *value : def;
    }
    [[nodiscard]] static Base::Value GetObject(const T& key, Base::Value def, const Map* dict) {
        const TM* value = Lookup(key, dict);
        return value ? Base::Value(*value) : def;
    }
    [[nodiscard]] static std::string GetString(const T& key, std::string def, const Map* dict) {
        const Base::Value value = GetObject(key, {}, dict);
        return value.IsNull() ? def : Base::ToText(value);
    }
    [[nodiscard]] static int32_t GetInt(const T& key, int32_t def, const Map* dict) { return Parsed(key, def, dict); }
    [[nodiscard]] static bool GetBool(const T& key, bool def, const Map* dict) { return Parsed(key, def, dict); }
    /// The result points into `dict`.
    [[nodiscard]] static const Base::ValueMap* GetDictionary(const T& key, const Base::ValueMap* def, const Map* dict)
        requires std::same_as<TM, Base::Value>
    {
        const Base::Value* value = Lookup(key, dict);
        return value && value->IsMap() ? &value->AsMap() : def;
    }

private:
    static const TM* Lookup(const T& key, const Map* dict) { return dict ? dict->Find(key) : nullptr; }

    template <class Scalar>
    static Scalar Parsed(const T& key, Scalar def, const Map* dict) {
        return Base::TryParse<Scalar>(GetString(key, {}, dict)).value_or(def);
    }

    DictObject& Store(T key, TM* value, bool deleteValueNull) {
        if (value) {
            Map::Set(std::move(key), std::move(*value));
        } else if (deleteValueNull) {
            Map::Remove(key);
        }
        return *this;
    }
};

} // namespace NYX
