#pragma once

#include "base/OrderedMap.h"
#include "platform/engine/Guarded.h"

#include <memory>

namespace NYX {

/// A map that several threads share.
template <class K, class V>
using ConcurrentDictionary = Engine::Guarded<Base::OrderedMap<K, V>>;

template <class K, class V>
[[nodiscard]] std::shared_ptr<ConcurrentDictionary<K, V>>
ToConcurrentDictionary(const Base::OrderedMap<K, V>& dictionary) {
    auto shared = std::make_shared<ConcurrentDictionary<K, V>>();
    shared->Edit([&](Base::OrderedMap<K, V>& entries) { entries = dictionary; });
    return shared;
}

/// A snapshot.
template <class K, class V>
[[nodiscard]] Base::OrderedMap<K, V> ToDictionary(const ConcurrentDictionary<K, V>& concurrentDictionary) {
    return concurrentDictionary.Read();
}

} // namespace NYX
