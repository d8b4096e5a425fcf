// Which bundle sources exist, and from which CDN they come. Main thread only.
#pragma once

#include "base/async/Task.h"
#include "sdk/account/EntranceResult.h"

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace KVN::Boot {

/// The delay of a ping that failed.
inline constexpr float Unreachable = std::numeric_limits<float>::max();

/// Sets the remote source list: the entrance's sources, then those of GameBootConfig that the entrance lacks.
void PullBundleSources();
/// For debug runs: a preference named after a source overrides that source's version, or adds the source.
void GMUpdateBundSourceVersion(std::optional<std::vector<NYX::BundleSourceItem>>& items, const std::string& name);

/// Answers the root to start on. Of several it takes the first in the entrance's list that answers a ping, within three
/// seconds, and sets the resource root; when all pings have ended it sets that again, by DetermineCdnUrlByDelay.
/// Fails when the entrance names no CDN.
Base::Task<std::string> DetermineCDNUrl(Base::CancellationToken cancel);
/// The first root within the threshold, or else the fastest. Throws when every one is Unreachable.
[[nodiscard]] std::string DetermineCdnUrlByDelay(std::span<const std::string> roots, std::span<const float> delays,
                                                 float threshold);

} // namespace KVN::Boot
