#pragma once

#include "base/OrderedMap.h"

#include <cstdint>
#include <string>

namespace KVN {

/// Measures how fast each CDN delivers. Every few seconds it sends analytics one summary, of all downloads so far, for
/// each root that has new ones. It also passes on the resource system's traces. Main thread only.
class DownloadStatistics {
public:
    static constexpr float SubmitInterval = 5;

    /// Only roots that are set from now on are measured. A second call does nothing.
    static void Init();
    /// Drops the records; the clock and DownloadingCount stay.
    static void DeInit();

    /// How many files the boot expects to download.
    [[nodiscard]] static int32_t DownloadingCount();
    /// The attributes of the last summary.
    [[nodiscard]] static const Base::OrderedMap<std::string, std::string>& JsonAttrs();
};

} // namespace KVN
