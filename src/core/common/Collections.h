// "Dictionary" here is a Base::OrderedMap or a standard map. A comparison answers negative, zero or positive.
#pragma once

#include "base/OrderedMap.h"
#include "base/reflect/Converter.h"
#include "core/log/D.h"

#include <chrono>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace KVN::Common {
namespace Detail {

template <class Map>
auto* FindValue(Map& dict, const typename Map::key_type& key) {
    if constexpr (requires { dict.Find(key); }) {
        return dict.Find(key);
    } else {
        const auto found = dict.find(key);
        return found != dict.end() ? &found->second : nullptr;
    }
}

} // namespace Detail

template <class Range, class Action>
void ArrayForEach(Range&& list, Action func) {
    for (auto&& element : list) {
        func(element);
    }
}

/// Both say whether the key was new.
template <class Map>
bool DictionaryListAdd(Map& dict, const typename Map::key_type& key, typename Map::mapped_type::value_type value) {
    const size_t before = dict.size();
    dict[key].push_back(std::move(value));
    return dict.size() != before;
}

template <class Map>
bool DictionarySet(Map& dict, const typename Map::key_type& key, typename Map::mapped_type value) {
    const size_t before = dict.size();
    dict[key] = std::move(value);
    return dict.size() != before;
}

/// A missing key gives the default, and a debug warning unless `warningStr` is empty.
template <class Map>
[[nodiscard]] typename Map::mapped_type TryGetDictionaryValue(const Map& dict, const typename Map::key_type& key,
                                                              typename Map::mapped_type defaultValue = {},
                                                              std::string_view warningStr = {}) {
    if (const auto* value = Detail::FindValue(dict, key)) {
        return *value;
    }
    if (!warningStr.empty()) {
        KVN_WARNING(warningStr);
    }
    return defaultValue;
}

/// Keys that `to` holds already keep their values.
template <class Source, class Map>
void MergeTo(const Source& source, Map& to) {
    for (const auto& [key, value] : source) {
        if (!Detail::FindValue(to, key)) {
            to[key] = value;
        }
    }
}

/// The groups come in the order of their first items.
template <class Range, class KeyOf, class Filter>
[[nodiscard]] auto GroupList(const Range& list, KeyOf valueFunc, Filter canAdd) {
    using Item = std::ranges::range_value_t<Range>;
    Base::OrderedMap<std::decay_t<std::invoke_result_t<KeyOf, const Item&>>, std::vector<Item>> groups;
    for (const Item& item : list) {
        if (canAdd(item)) {
            groups[valueFunc(item)].push_back(item);
        }
    }
    return groups;
}

template <class Range, class KeyOf>
[[nodiscard]] auto GroupList(const Range& list, KeyOf valueFunc) {
    return GroupList(list, valueFunc, [](const auto&) { return true; });
}

/// Stable. A comparison that throws leaves every element in the list.
template <class T, class Comparison>
void InsertionSort(std::vector<T>& list, Comparison comparison) {
    for (auto held = list.begin(); held != list.end(); ++held) {
        auto place = held;
        while (place != list.begin() && comparison(*(place - 1), *held) > 0) {
            --place;
        }
        std::rotate(place, held, held + 1);
    }
}

/// The index of the first smallest element; -1 for an empty list.
template <class T, class Comparison>
[[nodiscard]] int MinInList(const std::vector<T>& l, Comparison comp) {
    const auto best = std::min_element(l.begin(), l.end(), [&](const T& a, const T& b) { return comp(b, a) > 0; });
    return l.empty() ? -1 : static_cast<int>(best - l.begin());
}

/// Leaves the engine's shared generator alone.
template <class T>
void Shuffle(std::vector<T>& list) {
    std::mt19937 generator(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::ranges::shuffle(list, generator);
}

template <class T>
void Swap(T& a, T& b) {
    std::swap(a, b);
}

/// Throws IndexOutOfRangeException.
template <class T>
std::vector<T>& Swap(std::vector<T>& list, int i, int j) {
    if (std::min(i, j) < 0 || std::max(i, j) >= std::ssize(list)) {
        throw Base::IndexOutOfRangeException("Index was outside the bounds of the list.");
    }
    std::iter_swap(list.begin() + i, list.begin() + j);
    return list;
}

template <class T>
[[nodiscard]] Base::ValueList ToObjectArray(const std::vector<T>& input) {
    Base::ValueList objects;
    objects.reserve(input.size());
    for (const T& element : input) {
        objects.push_back(Reflect::Box(element));
    }
    return objects;
}

template <class T>
[[nodiscard]] std::optional<Base::ValueList> ToObjectArray(const std::optional<std::vector<T>>& input) {
    return input ? std::optional(ToObjectArray(*input)) : std::nullopt;
}

} // namespace KVN::Common
