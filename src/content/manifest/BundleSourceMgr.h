#pragma once

#include "content/manifest/BundleSourceManifest.h"

#include <optional>

namespace KVN::ResourceManagement {

/// The three source lists of a run, each null until it is set or read. Main thread.
class BundleSourceMgr {
public:
    using Sources = std::shared_ptr<BundleSourceManifest>;

    /// The CDN's folders for manifests and for bundles.
    static constexpr std::string_view ManifestName = "manifest";
    static constexpr std::string_view DataName = "content";

    /// What the server announced for this run, with the sources that the game's own settings add. `announced` is how
    /// many of them the services named (all, unless said): a run whose services named none brings no newer list.
    [[nodiscard]] static Sources Remote();
    static void SetRemote(Sources sources, std::optional<size_t> announced = std::nullopt);
    /// What the package carries.
    [[nodiscard]] static Sources Local();
    static void SetLocal(Sources sources);
    /// What an earlier run of this application version found usable.
    [[nodiscard]] static Sources Cached();
    static void SetCached(Sources sources);

    /// Sets Local and Cached; a list that cannot be read is logged and taken as empty.
    static Base::Task<> Init();
    static Base::Task<> ReadLocalBundleSourceManifest();
    static Base::Task<Sources> ReadLocalBundleSourceManifest(std::string manifestPath);
    static Base::Task<> ReadCachedBundleSourceManifest();
    static Base::Task<Sources> ReadCachedBundleSourceManifest(std::string manifestPath);
    [[nodiscard]] static std::string GetCachedSourceManifestPath();

    /// Remote without its disabled sources. A source whose content is incomplete on the device, or whose manifests
    /// cannot be pulled, gives way to its complete cached version. Without one, what the logo fetches stays as
    /// announced, for the next update to fetch, and an in-game source is left out.
    static Base::Task<Sources> GetValidRemoteBundleSourceManifest();
    /// Saves that list for the next start, then deletes what the latest ClearExpiredCacheFiles found expired.
    /// Overlapping saves run one after another. A list that the disk refuses is held and lands once there is room;
    /// the boot's save (`refreshCached`) still throws, the background one logs it.
    static Base::Task<> SaveRemoteSourceManifestToCache(bool refreshCached);
    /// Finds the cached manifests that Remote no longer lists. They are deleted, with the source lists saved by other
    /// application versions, once the next save has written its list, and those that list names are kept: until
    /// then the saved list may still need them for a start without the server. Logs its failures.
    static Base::Task<> ClearExpiredCacheFiles();
};

} // namespace KVN::ResourceManagement
