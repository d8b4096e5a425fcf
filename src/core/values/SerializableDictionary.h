// Maps that assets can store, whatever their key type. They and their subclasses need no registration.
#pragma once

#include "base/OrderedMap.h"
#include "core/values/StoredColumns.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace KVN {

/// The root of the maps that convert themselves from and to their stored form.
class SerializableDictionaryBase {
public:
    /// A record around one value, stored as `{"data": value}`.
    template <class T>
    struct Storage {
        T data{};
    };

    friend bool operator==(const SerializableDictionaryBase&, const SerializableDictionaryBase&) = default;

protected:
    SerializableDictionaryBase() = default;
};

/// An insertion-ordered map, stored as `{"m_keys": [..], "m_values": [..]}`. With a Storage<TValue> as the third
/// argument, each value is stored inside such a record.
template <class TKey, class TValue, class TValueStorage = TValue, class Hash = Base::KeyHash<TKey>,
          class Equal = std::equal_to<>>
class SerializableDictionary : public SerializableDictionaryBase, public Base::OrderedMap<TKey, TValue, Hash, Equal> {
public:
    using Base::OrderedMap<TKey, TValue, Hash, Equal>::OrderedMap;

    template <class Pairs>
    void CopyFrom(const Pairs& dict) {
        SerializableDictionary copy;
        for (const auto& [key, value] : dict) {
            copy.Set(key, value);
        }
        *this = std::move(copy);
    }

    bool TryGetValue(const TKey& key, TValue& value) const {
        const TValue* found = this->Find(key);
        value = found ? *found : TValue();
        return found != nullptr;
    }

    [[nodiscard]] Base::Value ToStored() const {
        Base::ValueList values;
        std::vector<TKey> keys;
        for (const auto& [key, value] : *this) {
            keys.push_back(key);
            values.push_back(InRecords ? Base::ValueMap{{RecordField, Reflect::Save(value)}} : Reflect::Save(value));
        }
        return Columns.Save(keys, values);
    }

    /// Lists that are missing or differ in length are ignored; a repeated key keeps its last value.
    void FromStored(const Base::Value& stored) {
        std::optional<std::vector<TKey>> keys;
        std::optional<Base::ValueList> values;
        Columns.Load(stored, keys, values);
        if (!keys || !values || keys->size() != values->size()) {
            return;
        }
        this->Clear();
        for (size_t i = 0; i < keys->size(); ++i) {
            const Base::Value& slot = (*values)[i];
            this->Set((*keys)[i], Reflect::Load<TValue>(InRecords ? slot[RecordField] : slot));
        }
    }

    friend bool operator==(const SerializableDictionary&, const SerializableDictionary&) = default;

private:
    static constexpr Detail::StoredColumns Columns{"m_keys", "m_values"};
    static constexpr const char* RecordField = "data";
    static constexpr bool InRecords = !std::is_same_v<TValueStorage, TValue>;
    static_assert(!InRecords || std::is_base_of_v<Storage<TValue>, TValueStorage>);
};

/// A sorted map, stored as `{"keys": [..], "values": [..]}`.
template <class TKey, class TValue>
class SerializabledSortedDictionary : public SerializableDictionaryBase, public std::map<TKey, TValue, std::less<>> {
public:
    [[nodiscard]] Base::Value ToStored() const {
        std::vector<TKey> keys;
        std::vector<TValue> values;
        for (const auto& [key, value] : *this) {
            keys.push_back(key);
            values.push_back(value);
        }
        return Columns.Save(keys, values);
    }

    /// Pairs the lists up to the end of the shorter. A repeated key throws ArgumentException.
    void FromStored(const Base::Value& stored) {
        std::vector<TKey> keys;
        std::vector<TValue> values;
        Columns.Load(stored, keys, values);
        this->clear();
        for (size_t i = 0; i < std::min(keys.size(), values.size()); ++i) {
            if (!this->emplace(std::move(keys[i]), std::move(values[i])).second) {
                throw Base::ArgumentException("An item with the same key has already been added.");
            }
        }
    }

    friend bool operator==(const SerializabledSortedDictionary&, const SerializabledSortedDictionary&) = default;

private:
    static constexpr Detail::StoredColumns Columns{"keys", "values"};
};

} // namespace KVN

template <std::derived_from<KVN::SerializableDictionaryBase> Map>
struct Reflect::Converter<Map> {
    static Base::Value Save(const Map& map) { return map.ToStored(); }
    static void Load(const Base::Value& value, Map& map) { map.FromStored(value); }
};
