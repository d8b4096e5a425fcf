#pragma once

#include <cstdint>

namespace KVN::ResourceManagement {

enum class RetrieveTiming : int32_t {
    AnyTime = 0,
    /// Never over a carrier's data network.
    WifiAvailable = 1,
};

enum class RetrieveType : int32_t {
    /// At once; the background groups give way.
    Immediately = 0,
    /// When a slot is free and nothing immediate is downloading.
    Background = 1,
};

enum class RetrieveStatus : int32_t { None = 0, Waiting = 1, Retrieving = 2, Suspended = 3, Completed = 4 };

} // namespace KVN::ResourceManagement
