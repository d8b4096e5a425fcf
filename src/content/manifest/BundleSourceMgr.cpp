#include "content/manifest/BundleSourceMgr.h"

#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "content/ErrorLog.h"
#include "content/ProcessState.h"
#include "content/download/WebRequestSkipCertificate.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "platform/engine/web/WebRequest.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/bundles/ResourceSettings.h"
#include <algorithm>

namespace KVN::ResourceManagement {
namespace {

using Sources = BundleSourceMgr::Sources;

constexpr const char* SavedListPrefix = "sourceManifest_";

/// One version of a source, or all of them.
struct ExpiredManifests {
    std::string Source;
    std::optional<std::string> Version;

    friend bool operator==(const ExpiredManifests&, const ExpiredManifests&) = default;
};
using ExpiredList = std::vector<ExpiredManifests>;

struct State {
    Sources Remote;
    /// Whether the services named any source of `Remote`.
    bool Announced = false;
    Sources Local;
    Sources Cached;
    /// Succeeds when the latest save has ended, however it ends.
    Base::Task<> LastSave;
    /// What the latest clean-up found expired, held until a new source list has been saved: until then the saved
    /// list still names those manifests, and a start without the server needs them. Null when nothing waits.
    std::shared_ptr<const ExpiredList> Expired;
};

State& TheState() {
    static Base::Renewable<State> s_State(Content::ProcessStates());
    return *s_State;
}

Sources OrEmpty(Sources sources) {
    return sources ? std::move(sources) : std::make_shared<BundleSourceManifest>();
}

Sources Required(Sources sources) {
    if (!sources) {
        throw Base::NullReferenceException("The remote or the cached source manifest is not set.");
    }
    return sources;
}

// At start the cached sources are read before the gateway has named the CDN, so a manifest missing from the cache
// could only be asked of the built-in address. Such a source counts as not cached; the update brings it from the CDN.
void ForgetSourcesWithoutCachedManifests(BundleSourceManifest& saved) {
    std::erase_if(saved.sources, [](const std::shared_ptr<BundleSource>& source) {
        if (source->update_type == UpdateType::UpdateOnDemand) {
            return false;
        }
        for (const std::string& version : source->SplitVersions()) {
            if (!BundleManifestDownloader::ExistsInCache(source->name, version)) {
                D::Warning(Base::Format("The cached manifest of {0} version {1} is missing; the update fetches it.",
                                        source->name, version));
                return true;
            }
        }
        return false;
    });
}

/// The source to save in place of a remote one, or null.
std::shared_ptr<BundleSource> UsableSource(const std::shared_ptr<BundleSource>& remote,
                                           const BundleSourceManifest& cached) {
    if (remote->update_type == UpdateType::UpdateDisabled) {
        return nullptr;
    }
    auto usable = BundleManager::CompleteVersionOf(remote, &cached);
    // A new version of what the logo fetches that did not all arrive, or whose manifests never came, is not what the
    // device runs: the complete version that it does run stays in the list, and so keeps its manifests, until the new
    // one is whole. Where nothing is whole the list names the new version, for the next update to fetch.
    if (remote->update_type == UpdateType::UpdateInLogo && !usable) {
        return remote;
    }
    return usable;
}

ExpiredList FindExpired(const BundleSourceManifest& cached, const BundleSourceManifest& remote) {
    ExpiredList expired;
    for (const auto& source : cached.sources) {
        const auto current = remote.Get(source->name);
        if (!current || current->update_type == UpdateType::UpdateDisabled) {
            expired.push_back({source->name, std::nullopt});
            continue;
        }
        const std::vector<std::string> live = current->SplitVersions();
        for (const std::string& version : source->SplitVersions()) {
            const ExpiredManifests manifest{source->name, version};
            if (std::ranges::find(live, version) == live.end() &&
                std::ranges::find(expired, manifest) == expired.end()) {
                expired.push_back(manifest);
            }
        }
    }
    return expired;
}

bool HasVersion(const BundleSource& source, const std::string& version) {
    const std::vector<std::string> versions = source.SplitVersions();
    return std::ranges::find(versions, version) != versions.end();
}

/// Leaves out what `saved` still names, so that the list just written keeps its manifests.
ExpiredList NotIn(const BundleSourceManifest& saved, const ExpiredList& expired) {
    ExpiredList deletable;
    for (const ExpiredManifests& manifest : expired) {
        const bool named = std::ranges::any_of(saved.sources, [&](const std::shared_ptr<BundleSource>& source) {
            return source->name == manifest.Source && (!manifest.Version || HasVersion(*source, *manifest.Version));
        });
        if (!named) {
            deletable.push_back(manifest);
        }
    }
    return deletable;
}

/// Deletes the expired manifests and every saved source list but `keptList`. Returns the failure, if any.
std::exception_ptr DeleteExpired(const ExpiredList& expired, const std::string& keptList) noexcept {
    try {
        for (const auto& [source, version] : expired) {
            if (version) {
                BundleManifestDownloader::Delete(source, *version);
            } else {
                BundleManifestDownloader::Delete(source);
            }
        }
        const std::string folder = BundleUtility::ManifestCache();
        if (!Base::Directory::Exists(folder)) {
            return nullptr;
        }
        for (const std::string& file : Base::Directory::Files(folder, std::string(SavedListPrefix) + "*")) {
            if (Base::Path::FileName(file) != Base::Path::FileName(keptList)) {
                Base::File::Delete(file);
            }
        }
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

void LogClearFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        LogCaught("Clear expired cache files failed: ", "\r\n");
    }
}

} // namespace

Sources BundleSourceMgr::Remote() {
    return TheState().Remote;
}

void BundleSourceMgr::SetRemote(Sources sources, std::optional<size_t> announced) {
    TheState().Announced = announced.value_or(sources ? sources->sources.size() : 0) > 0;
    TheState().Remote = std::move(sources);
}

Sources BundleSourceMgr::Local() {
    return TheState().Local;
}

void BundleSourceMgr::SetLocal(Sources sources) {
    TheState().Local = std::move(sources);
}

Sources BundleSourceMgr::Cached() {
    return TheState().Cached;
}

void BundleSourceMgr::SetCached(Sources sources) {
    TheState().Cached = std::move(sources);
}

Base::Task<> BundleSourceMgr::Init() {
    co_await ReadLocalBundleSourceManifest();
    co_await ReadCachedBundleSourceManifest();
    ForgetSourcesWithoutCachedManifests(*Cached());
}

Base::Task<> BundleSourceMgr::ReadLocalBundleSourceManifest() {
    SetLocal(
        OrEmpty(co_await ReadLocalBundleSourceManifest(BundleUtility::GetInternalPath(BundleUtility::SourceManifest))));
}

Base::Task<Sources> BundleSourceMgr::ReadLocalBundleSourceManifest(std::string manifestPath) {
    const auto request =
        Engine::WebRequest::Create({.Url = manifestPath, .CertificateHook = WebRequestSkipCertificate::Handler()});
    try {
        co_await request->Send();
    } catch (const std::exception&) {
        LogCaught("", "\r\n");
    }
    if (request->Succeeded()) {
        co_return BundleSourceManifest::Deserialize(request->Data());
    }
    D::Error("Failed to load bundleSource manifest: {0}, {1}", manifestPath, request->Error());
    co_return nullptr;
}

Base::Task<> BundleSourceMgr::ReadCachedBundleSourceManifest() {
    const std::string path = GetCachedSourceManifestPath();
    Sources saved;
    if (Base::File::Exists(path)) {
        KVN_LOG("Cached bundleSource manifest path: {0}", path);
        saved = co_await ReadCachedBundleSourceManifest(path);
    }
    SetCached(OrEmpty(std::move(saved)));
}

Base::Task<Sources> BundleSourceMgr::ReadCachedBundleSourceManifest(std::string manifestPath) {
    co_return co_await Base::RunOnThreadPool(
        [&] { return Base::File::Exists(manifestPath) ? BundleSourceManifest::Deserialize(manifestPath) : nullptr; });
}

std::string BundleSourceMgr::GetCachedSourceManifestPath() {
    const std::string& configured = ResourceSettings::Current().appVersion;
    const std::string version = configured.empty() ? Engine::Application::Version() : configured;
    return BundleUtility::ManifestCache() + "/" + SavedListPrefix + Base::Replace(version, ".", "_");
}

Base::Task<Sources> BundleSourceMgr::GetValidRemoteBundleSourceManifest() {
    const Sources remote = Required(Remote());
    co_await BundleManager::PullRemoteManifests({UpdateType::UpdateInGame});
    const Sources cached = Required(Cached());
    co_await cached->PullManifest(UpdateType::UpdateInGame);

    const auto valid = std::make_shared<BundleSourceManifest>();
    for (const auto& source : remote->sources) {
        if (auto usable = UsableSource(source, *cached)) {
            valid->sources.push_back(std::move(usable));
        }
    }
    co_return valid;
}

Base::Task<> BundleSourceMgr::SaveRemoteSourceManifestToCache(bool refreshCached) {
    const Base::CompletionSource<> ended;
    const Base::ScopeExit letNextRun([&] { ended.TrySetResult(); });
    co_await std::exchange(TheState().LastSave, ended.GetTask());
    try {
        // Services that name no source at all (none reachable, or none announced) bring no newer list: the saved one,
        // which the device may still run, stays with its manifests. The sources the game's settings add are no news.
        if (Required(Remote()) && !TheState().Announced && Cached() && !Cached()->sources.empty()) {
            D::Warning("No bundle source is named; the saved source list and its manifests are kept");
            co_return;
        }
        const std::string path = GetCachedSourceManifestPath();
        const Sources list = co_await GetValidRemoteBundleSourceManifest();
        const Base::Bytes file = BundleSourceManifest::Serialize(*list);
        // The expired files go only once the new list is in place, so that a start after a kill or a failure here
        // finds the old list with its manifests, or the new one.
        const auto expired = TheState().Expired;
        // A list that the disk refuses is held, and lands once there is room, never after a newer one; the expired
        // files wait for a list that has landed. The boot still stops for it, with the disk's own reason; its held
        // copy is the only one written, and is dropped once it lands.
        const auto [landed, clearFailure] = co_await Base::RunOnThreadPool(
            [path, file, deletable = expired ? NotIn(*list, *expired) : ExpiredList(), clear = expired != nullptr,
             background = !refreshCached]() -> std::pair<bool, std::exception_ptr> {
                std::string why;
                if (std::exception_ptr refusal;
                    !BundleUtility::WriteToManifestCacheOrHold(path, file, &why, &refusal)) {
                    if (background) {
                        D::Warning("The source list is saved once there is room: {0}", why);
                        return {false, nullptr};
                    }
                    std::rethrow_exception(refusal);
                }
                return {true, clear ? DeleteExpired(deletable, path) : nullptr};
            });
        if (landed && TheState().Expired == expired) {
            TheState().Expired = nullptr;
        }
        if (clearFailure) {
            LogClearFailure(clearFailure);
        }
        if (refreshCached) {
            co_await ReadCachedBundleSourceManifest();
            co_await Cached()->PullManifest();
        }
    } catch (...) {
        LogCaught("Save remote source manifest to cache failed: ", "\r\n");
        throw;
    }
}

Base::Task<> BundleSourceMgr::ClearExpiredCacheFiles() {
    try {
        TheState().Expired = std::make_shared<const ExpiredList>(FindExpired(*Required(Cached()), *Required(Remote())));
    } catch (...) {
        LogCaught("Clear expired cache files failed: ", "\r\n");
    }
    co_return;
}

} // namespace KVN::ResourceManagement
