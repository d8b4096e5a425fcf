#pragma once

#include "base/Event.h"
#include "content/streaming/StreamingGroup.h"
#include "core/update/ListenerKey.h"
#include "platform/engine/Application.h"

namespace KVN::ResourceManagement {

class BundleManifest;

/// Fetches named groups of bundles while the game runs: a few at a time in the background, or at once on request.
/// Its scheduler runs once a second. An unknown group name is logged as an error unless noted. Main thread.
///
///     StreamingManager::RegisterGroupRetrieveEvent("Loading", "Chapter2", {}, [] { StartChapter(); }, {});
///     StreamingManager::RetrieveGroup("Chapter2", RetrieveTiming::AnyTime, RetrieveType::Immediately);
class StreamingManager {
public:
    using GroupMap = Base::OrderedMap<std::string, std::shared_ptr<StreamingGroup>>;
    using Records = std::vector<std::shared_ptr<BundleData>>;
    template <class Hash, class Equal>
    using RecordMap = Base::OrderedMap<std::string, std::shared_ptr<BundleData>, Hash, Equal>;

    /// Each callback may be empty.
    struct GroupRetrieveListener {
        StreamingGroup::ProgressCallback onProgress;
        std::function<void()> onComplete;
        std::function<void(const RetrieveResult&)> onError;
    };

    static inline Base::Event<> Initialized;
    /// The previous reachability, and the current.
    static inline Base::Event<Engine::Reachability, Engine::Reachability> OnNetworkReachabilityChanged;
    /// These two take the group's name, and are raised before its listeners are called.
    static inline Base::Event<const std::string&> OnGroupRetrieveCompleted;
    static inline Base::Event<const std::string&, const RetrieveResult&> OnDownloadException;

    /// Drops all groups and listeners, builds the groups of the merged manifest and the hot-fix group, and requests
    /// the saved tasks, the groups that the settings name, and the hot-fix group.
    static Base::Task<> Init(Base::CancellationToken cancelToken = {});
    /// Cancels every group and stops the scheduler.
    static void DeInit();
    static void OnApplicationPause() noexcept {}
    static void OnApplicationQuit() { CancelAllGroups(); }

    [[nodiscard]] static Engine::Reachability InternetReachability();
    [[nodiscard]] static bool WifiAvailable();
    [[nodiscard]] static bool IsGroupsInit() noexcept;
    [[nodiscard]] static const GroupMap& AllGroups() noexcept;

    /// True for an unknown name.
    [[nodiscard]] static bool IsGroupReady(const std::string& groupName);
    /// These four are silent about an unknown name. A waiting group counts as retrieving.
    [[nodiscard]] static bool IsGroupSuspended(const std::string& groupName);
    [[nodiscard]] static bool IsGroupWaiting(const std::string& groupName);
    [[nodiscard]] static bool IsGroupRetrieving(const std::string& groupName);
    static bool TryGetGroup(const std::string& groupName, std::shared_ptr<StreamingGroup>& group);
    [[nodiscard]] static std::shared_ptr<StreamingGroup> GetGroup(const std::string& groupName);
    [[nodiscard]] static int64_t GetGroupSize(const std::string& groupName);
    [[nodiscard]] static int64_t GetGroupUnDownloadedSize(const std::string& groupName);
    /// The bundles still missing, counted once for each group they are in.
    [[nodiscard]] static int GetChangedCount();

    /// A group that is ready is left alone, and no listener is called.
    static void RetrieveGroup(const std::string& groupName, RetrieveTiming timing, RetrieveType retrieveType);
    /// Of the immediate groups only those with the smallest `priority` run.
    static void RetrieveGroup(const std::string& groupName, uint32_t priority, RetrieveTiming timing,
                              RetrieveType retrieveType);
    static void CancelGroup(const std::string& groupName);
    static void CancelAllGroups();
    static void SuspendGroup(const std::string& groupName);
    /// Silent about an unknown name.
    static void ResumeGroup(const std::string& groupName);
    /// Also makes the group the most urgent.
    static void ResumeGroup(const std::string& groupName, RetrieveTiming timing);

    /// Adds each record to the groups that it names.
    template <class Hash, class Equal>
    static void AddGroup(const RecordMap<Hash, Equal>& bundleDatas) {
        AddToOwnGroups(RecordsOf(bundleDatas));
    }
    /// An empty map creates no group; an empty list does.
    template <class Hash, class Equal>
    static void AddGroup(const std::string& groupName, const RecordMap<Hash, Equal>& bundleDatas) {
        if (!bundleDatas.empty()) {
            AddGroup(groupName, RecordsOf(bundleDatas));
        }
    }
    static void AddGroup(const std::string& groupName, const Records& bundleDatas);
    /// Adds the manifest's bundles that are neither in the package nor cached, and says whether there were any.
    static Base::Task<bool> AddGroup(std::string groupName, std::shared_ptr<const BundleManifest> bundleManifest,
                                     Base::CancellationToken cancelToken = {});

    /// The group need not exist yet. A callback may register and unregister listeners.
    static void RegisterGroupRetrieveEvent(const ListenerKey& listener, const std::string& groupName,
                                           StreamingGroup::ProgressCallback onProgress,
                                           std::function<void()> onComplete,
                                           std::function<void(const RetrieveResult&)> onError);
    static void UnregisterGroupRetrieveEvent(const ListenerKey& listener, const std::string& groupName);

    /// Writes the unfinished requests, if there are any, to the file that the next Init restores them from.
    static void SaveWaitAndRetrievingTasks();
    /// Makes the saved requests and empties the file.
    static void RestoreWaitAndRetrievingTasks();
    [[nodiscard]] static std::string TaskCachePath();

private:
    template <class Map>
    static Records RecordsOf(const Map& map) {
        Records records;
        std::ranges::copy(map | std::views::values, std::back_inserter(records));
        return records;
    }
    static void AddToOwnGroups(const Records& bundleDatas);
};

} // namespace KVN::ResourceManagement
