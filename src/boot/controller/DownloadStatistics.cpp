/*
 * Groups the resource system's downloads by root and turns each group into percentile statistics.
 * Init attaches free functions to the resource and streaming events: a root change opens a group,
 * a finished download adds its speed to the matching group, and pulls and streaming raise the
 * expected file count. A per-second update advances the clock and calls Submit, which formats the
 * groups marked Dirty. All of it shares the one State behind GetState.
 */
#include "boot/controller/DownloadStatistics.h"

#include "boot/ProcessState.h"
#include "content/streaming/StreamingManager.h"
#include "core/log/D.h"
#include "core/update/FrameUpdateRegistry.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/SDKHandler.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace KVN {
namespace {

using namespace ResourceManagement;

constexpr const char* UpdateKey = "DownloadStatistics";

/// The downloads from one root.
struct DownloadGroup {
    std::string Host;
    // Set by Add and cleared by Submit, so a group without new downloads is not sent again.
    bool Dirty = false;
    /// Bytes per second, ascending, with what is not a number first.
    std::vector<float> Speeds;
    uint64_t SumBytes = 0;

    void Add(float kilobytesPerSecond, uint64_t size) {
        KVN_LOG("Add download record, speed: {0}KB/s, size: {1}", kilobytesPerSecond, size);
        const float speed = kilobytesPerSecond * 1024;
        // With a plain a < b, a NaN would count as equal to every number, and the binary search
        // below would lose its order.
        const auto slower = [](float a, float b) { return std::isnan(a) ? !std::isnan(b) : a < b; };
        Speeds.insert(std::ranges::lower_bound(Speeds, speed, slower), speed);
        SumBytes += size;
        Dirty = true;
    }

    /// The lower nearest rank.
    [[nodiscard]] float CalculatePercentile(float percent) const {
        // Needs at least one speed, since size() - 1 would wrap around on an empty vector; Format
        // is reached only for a group that Add has marked Dirty. The fraction is cut off: with 4
        // speeds, 50 percent gives 0.5 * 3 = 1.5, so index 1.
        return Speeds[static_cast<size_t>(percent / 100 * static_cast<float>(Speeds.size() - 1))];
    }
};

struct State {
    bool Initialized = false;
    std::vector<DownloadGroup> Groups;
    float IntervalTimer = 0;
    float Timer = 0;
    int32_t DownloadingCount = 0;
    SDKStatistics::TextMap JsonAttrs;
};

State& GetState() {
    static Base::Renewable<State> s_State(Boot::ProcessStates());
    return *s_State;
}

// Refills the one shared map, so the returned reference shows the next group's values after the
// next call.
const SDKStatistics::TextMap& Format(const DownloadGroup& group) {
    using Base::ToText;
    State& state = GetState();
    SDKStatistics::TextMap& attrs = state.JsonAttrs;
    attrs["hostname"] = group.Host;
    // The count and the duration are those of the whole State, the same for every group; the rest
    // belongs to this group.
    attrs["files_total"] = ToText(state.DownloadingCount);
    attrs["duration_ms"] = ToText(state.Timer * 1000);
    attrs["sum_bytes"] = ToText(group.SumBytes);
    attrs["files_count"] = ToText(group.Speeds.size());
    attrs["bps_sum"] = ToText(std::accumulate(group.Speeds.begin(), group.Speeds.end(), 0.0f));
    attrs["bps_min"] = ToText(group.Speeds.front());
    attrs["bps_max"] = ToText(group.Speeds.back());
    attrs["bps_q50"] = ToText(group.CalculatePercentile(50));
    attrs["bps_q05"] = ToText(group.CalculatePercentile(5));
    return attrs;
}

void Submit() {
    const auto statistics = SDKHandler::Statistics();
    for (DownloadGroup& group : GetState().Groups) {
        // The order of the test matters: without statistics the exchange does not run, so the
        // group stays Dirty and goes out in a later round.
        if (statistics && std::exchange(group.Dirty, false)) {
            statistics->TraceApplicationLog("cdn_summary_v1", Format(group));
        }
    }
}

void OnPerSecondUpdate(float deltaTime) {
    State& state = GetState();
    state.Timer += deltaTime;
    state.IntervalTimer += deltaTime;
    if (state.IntervalTimer >= DownloadStatistics::SubmitInterval) {
        // The excess is dropped: a timer that reaches 5.3 starts again at 0, not at 0.3.
        state.IntervalTimer = 0;
        Submit();
    }
}

void OnStreamingManagerInitialized() {
    GetState().DownloadingCount += StreamingManager::GetChangedCount();
}

void OnManifestPulled(const std::vector<UpdateType>& types) {
    if (std::ranges::count(types, UpdateType::UpdateInLogo) > 0) {
        GetState().DownloadingCount += BundleManager::ChangedCount();
    }
}

void OnAssetDownloaded(const std::string& url, float speed, uint64_t size) {
    if (size == 0) {
        D::Error("Illegal download record, speed: {0}, size: {1}", speed, size);
        return;
    }
    auto& groups = GetState().Groups;
    // The first group whose Host begins the URL takes the download, so of two roots where one is a
    // prefix of the other, the earlier wins. A URL under no known root is not counted.
    const auto group = std::ranges::find_if(groups, [&](const DownloadGroup& g) { return url.starts_with(g.Host); });
    if (group != groups.end()) {
        group->Add(speed, size);
    }
}

void OnRootPathChanged(const std::string& root) {
    // Going back to an earlier root finds its group and keeps adding to it.
    if (auto& groups = GetState().Groups; std::ranges::count(groups, root, &DownloadGroup::Host) == 0) {
        KVN_LOG("Resource root path changed, create download statistics group for: " + root);
        groups.emplace_back().Host = root;
    }
}

void TraceEvent(const std::string& name, const std::string& message, bool withStack) {
    if (!name.empty()) {
        SDKHandler::TraceApplicationLog(name, withStack ? message + "\n" + Base::CurrentStackTrace() : message);
    }
}

} // namespace

void DownloadStatistics::Init() {
    if (std::exchange(GetState().Initialized, true)) {
        return;
    }
    StreamingManager::Initialized.Add(&OnStreamingManagerInitialized);
    ResourceMgr::ManifestPulled.Add(&OnManifestPulled);
    ResourceMgr::AssetDownloaded.Add(&OnAssetDownloaded);
    ResourceMgr::RootPathChanged.Add(&OnRootPathChanged);
    ResourceMgr::TraceEvent.Add(&TraceEvent);
    FrameUpdateRegistry::RegisterPerSecondUpdate(UpdateKey, &OnPerSecondUpdate);
}

void DownloadStatistics::DeInit() {
    State& state = GetState();
    if (!std::exchange(state.Initialized, false)) {
        return;
    }
    StreamingManager::Initialized.Remove(&OnStreamingManagerInitialized);
    ResourceMgr::ManifestPulled.Remove(&OnManifestPulled);
    ResourceMgr::AssetDownloaded.Remove(&OnAssetDownloaded);
    ResourceMgr::RootPathChanged.Remove(&OnRootPathChanged);
    ResourceMgr::TraceEvent.Remove(&TraceEvent);
    FrameUpdateRegistry::UnregisterPerSecondUpdate(UpdateKey);
    // After this, downloads are ignored until a root change opens a group again.
    state.Groups.clear();
    state.JsonAttrs = {};
}

int32_t DownloadStatistics::DownloadingCount() {
    return GetState().DownloadingCount;
}

const Base::OrderedMap<std::string, std::string>& DownloadStatistics::JsonAttrs() {
    return GetState().JsonAttrs;
}

} // namespace KVN
