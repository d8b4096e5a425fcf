#pragma once
// What the SDK's fuzz targets share: the SDK set up once and quiet, and a first byte that picks the reader.

#include "Fuzz.h"
#include "base/Value.h"
#include "platform/engine/Log.h"
#include "sdk/RegisterTypes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace Fuzz {

inline bool SameValue(const Base::ValueMap& a, const Base::ValueMap& b);

/// Whether two value trees hold the same, where a NaN (which a reply's malformed number reads as) equals a NaN: with
/// `==` such a tree differs from itself.
inline bool SameValue(const Base::Value& a, const Base::Value& b) {
    if (a.GetKind() != b.GetKind()) {
        return false;
    }
    switch (a.GetKind()) {
    case Base::Value::Kind::Double:
        return a.AsDouble() == b.AsDouble() || (std::isnan(a.AsDouble()) && std::isnan(b.AsDouble()));
    case Base::Value::Kind::List:
        return std::ranges::equal(a.AsList(), b.AsList(),
                                  [](const Base::Value& x, const Base::Value& y) { return SameValue(x, y); });
    case Base::Value::Kind::Map:
        return SameValue(a.AsMap(), b.AsMap());
    default:
        return a == b;
    }
}

inline bool SameValue(const Base::ValueMap& a, const Base::ValueMap& b) {
    return std::ranges::equal(
        a, b, [](const auto& x, const auto& y) { return x.first == y.first && SameValue(x.second, y.second); });
}

/// Logs nowhere and registers the SDK's types; later calls do nothing.
inline void SetUpSdk() {
    static const bool s_Ready = [] {
        Engine::Log::SetConsoleEnabled(false);
        NYX::RegisterTypes();
        return true;
    }();
    (void)s_Ready;
}

/// Hands the input after its first byte to the reader that the byte picks.
inline int RunPicked(const uint8_t* data, size_t size, std::span<const Reader> readers) {
    SetUpSdk();
    return Pick(data, size, readers);
}

} // namespace Fuzz
