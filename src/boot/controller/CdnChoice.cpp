#include "boot/controller/CdnChoice.h"

#include "base/text/Strings.h"
#include "boot/Report.h"
#include "boot/application/AppInfos.h"
#include "boot/controller/GameBootConfig.h"
#include "content/ErrorLog.h"
#include "content/manifest/BundleSourceMgr.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/web/WebRequest.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>

namespace KVN::Boot {
namespace {

using namespace ResourceManagement;
using Base::CancellationToken;
using Base::Task;
using Engine::Log;
using Engine::Time;

using Roots = std::vector<std::string>;
/// One for each root, giving its delay in seconds.
using Pings = std::vector<Task<float>>;

constexpr std::string_view PingSource = "dynamic";
constexpr double QuickChoiceSeconds = 3;
constexpr std::chrono::seconds PingTimeout(10);

std::string CaughtMessage() {
    return Base::TextOf(std::current_exception()).Message;
}

/// Timed on the thread that ends the request, so that answers within one frame can still be told apart.
Task<float> TimeDownload(std::string url) {
    const Base::CompletionSource<float> delay;
    const auto request = Engine::WebRequest::Create({.Url = std::move(url), .Timeout = PingTimeout});
    request->Send([delay, start = Time::RealTimeAsDouble()](Engine::WebRequest& ended) {
        // Never 0, which the default threshold would take for fast enough.
        const auto seconds = static_cast<float>(Time::RealTimeAsDouble() - start);
        delay.TrySetResult(ended.Succeeded() ? std::max(seconds, std::numeric_limits<float>::min()) : Unreachable);
    });
    return delay.GetTask();
}

Task<float> PingBundleManifest(std::string root, std::string_view sourceName, std::string version) {
    float delay = Unreachable;
    try {
        delay = co_await TimeDownload(BundleUtility::GetBundleManifestPath(root, sourceName, version));
    } catch (...) {
        LogCaught("PingBundleManifest Failed: " + root + "\r\n", "\r\n");
    }
    const std::string text = Base::Format("{0} -> {1}", root, delay);
    Log::Info("CDN Delay: " + text);
    SDKHandler::TraceApplicationLog("CDN Delay", text);
    co_return delay;
}

Pings PingBundleManifests(const Roots& roots) {
    const auto remote = BundleSourceMgr::Remote();
    const auto source = remote ? remote->Get(PingSource) : nullptr;
    if (!source) {
        throw Base::KeyNotFoundException(Base::Format("There is no bundle source '{0}' to ping.", PingSource));
    }
    Pings pings;
    for (const std::string& root : roots) {
        pings.push_back(PingBundleManifest(root, PingSource, source->version));
    }
    return pings;
}

Task<size_t> FirstToAnswer(Pings pings) {
    const auto hasAnswered = [](const Task<float>& ping) {
        return ping.IsCompleted() && ping.Result() < static_cast<float>(PingTimeout.count());
    };
    const Base::CancellationSource limit;
    Engine::CancelAfter(limit, QuickChoiceSeconds);
    co_await Engine::WaitUntil([&] { return std::ranges::any_of(pings, hasAnswered); }, limit.Token());
    co_return std::ranges::find_if(pings, hasAnswered) - pings.begin();
}

/// The full choice. Downloads that start after it use its root.
Task<> DetermineCdnUrl(Roots roots, Pings pings, CancellationToken cancel) {
    std::vector<float> delays;
    for (const Task<float>& ping : pings) {
        delays.push_back(co_await ping);
    }
    cancel.ThrowIfCancellationRequested();
    try {
        const float threshold = Entrance::CDNDelayThreshold();
        const std::string root = DetermineCdnUrlByDelay(roots, delays, threshold);
        ResourceMgr::SetRootPath(root);
        Log::Info(Base::Format("Selected CDN: {0}, delay threshold: {1}", root, threshold));
        SDKHandler::TraceApplicationLog("CDN Select", root);
    } catch (...) {
        LogCaught({}, "\r\n");
        SDKHandler::TraceApplicationLog("CDN Select Failed", CaughtMessage());
    }
}

} // namespace

void PullBundleSources() {
    const auto remote = std::make_shared<BundleSourceManifest>();
    if (const auto entrance = Entrance::EntranceResult(); entrance && entrance->BundleSource) {
        for (const NYX::BundleSourceItem& item : *entrance->BundleSource) {
            remote->sources.push_back(
                std::make_shared<BundleSource>(item.Name, item.Version, static_cast<UpdateType>(item.UpdateType)));
        }
    }
    const size_t announced = remote->sources.size();
    for (const AddtionalBundleSource& source : GameBootConfig::Current().additionalBundleSources) {
        const std::string name = Base::ToLower(source.sourceName);
        if (!remote->Get(source.sourceName) && !remote->Get(name)) {
            remote->sources.push_back(std::make_shared<BundleSource>(name, AppInfos::BuildVersion, source.updateType));
        }
    }
    BundleSourceMgr::SetRemote(remote, announced);
}

void GMUpdateBundSourceVersion(std::optional<std::vector<NYX::BundleSourceItem>>& items, const std::string& name) {
    const std::string version = Engine::Preferences::GetString(name);
    if (version.empty()) {
        return;
    }
    auto& list = items ? *items : items.emplace();
    if (const auto item = std::ranges::find(list, name, &NYX::BundleSourceItem::Name); item != list.end()) {
        item->Version = version;
    } else {
        list.push_back({name, static_cast<int32_t>(UpdateType::UpdateOnDemand), version});
    }
}

Task<std::string> DetermineCDNUrl(CancellationToken cancel) {
    const auto entrance = Entrance::EntranceResult();
    if (!entrance || entrance->CdnUrl.empty()) {
        throw Base::InvalidDataException("The entrance names no CDN.");
    }
    const auto parts = Base::Split(entrance->CdnUrl, ',');
    const Roots roots(parts.begin(), parts.end());
    if (roots.size() == 1) {
        co_return roots.front();
    }
    ReportStage(Base::Format("Choosing among {0} CDNs", roots.size()));
    try {
        const Pings pings = PingBundleManifests(roots);
        const std::string& root = roots[co_await FirstToAnswer(pings)];
        Log::Info(Base::Format("Quick selected CDN: {0}, delay threshold: {1} {2}", root, Entrance::CDNDelayThreshold(),
                               Time::RealTime()));
        SDKHandler::TraceApplicationLog("CDN Select(Quick)", root);
        ResourceMgr::SetRootPath(root);
        // Last, because it ends at once when every ping has, and its root is the better one.
        DetermineCdnUrl(roots, pings, cancel).Forget();
    } catch (...) {
        LogCaught("Failed to determine cdn url: ", "\n");
        SDKHandler::TraceApplicationLog("CDN Select(Quick) Failed", CaughtMessage());
        ResourceMgr::SetRootPath(roots.front());
    }
    co_return ResourceMgr::RootPath();
}

std::string DetermineCdnUrlByDelay(std::span<const std::string> roots, std::span<const float> delays, float threshold) {
    auto best = std::ranges::find_if(delays, [threshold](float delay) { return delay <= threshold; });
    if (best == delays.end()) {
        best = std::ranges::min_element(delays);
    }
    const auto index = static_cast<size_t>(best - delays.begin());
    if (best == delays.end() || *best == Unreachable || index >= roots.size()) {
        throw Base::Exception("All cdn url is unreachable.");
    }
    return roots[index];
}

} // namespace KVN::Boot
