#pragma once

#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"
#include "content/manifest/BundleDatas.h"
#include "content/streaming/RetrieveTypes.h"

#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <vector>

namespace KVN::ResourceManagement {

class WebRequest;

/// A named set of bundles that are fetched into the cache together, one at a time. Make it with `make_shared`.
/// Main thread.
class StreamingGroup : public std::enable_shared_from_this<StreamingGroup> {
public:
    using ProgressCallback = std::function<void(float downloadedBytes, float bytesToFetch)>;

    /// Attempts at one bundle before it is given up, provided the network is there.
    static constexpr int RetryCount = 3;

    StreamingGroup(std::string name, uint32_t priority);

    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    /// Smaller is more urgent.
    [[nodiscard]] uint32_t Priority() const noexcept { return m_Priority; }
    void SetPriority(uint32_t priority) noexcept { m_Priority = priority; }
    [[nodiscard]] RetrieveTiming GetRetrieveTiming() const noexcept { return m_RetrieveTiming; }
    void SetRetrieveTiming(RetrieveTiming timing) noexcept { m_RetrieveTiming = timing; }
    [[nodiscard]] RetrieveStatus Status() const noexcept { return m_Status; }
    void SetStatus(RetrieveStatus status) noexcept { m_Status = status; }
    /// A run is under way, though perhaps suspended.
    [[nodiscard]] bool IsRetrieving() const noexcept { return m_Run != nullptr; }
    /// Of the last bundle during a run; after a failed run, its last failure.
    [[nodiscard]] const RetrieveResult& Result() const noexcept { return m_Result; }
    /// The share of the group's bytes that are present.
    [[nodiscard]] float Progress() const noexcept { return m_Progress; }
    [[nodiscard]] float SpeedInBps() const noexcept { return m_SpeedInBps; }
    /// The bytes that the current or last run had to fetch, and has fetched.
    [[nodiscard]] float LastTotalSize() const noexcept { return m_LastTotalSize; }
    [[nodiscard]] float LastDownloadedSize() const noexcept { return m_LastDownloadedSize; }
    /// How many bundles are neither in the package nor cached.
    [[nodiscard]] int ChangedCount() const;
    /// The records, which a group drops when it becomes ready.
    [[nodiscard]] auto BundleDatas() const { return std::views::values(m_BundleDatas); }

    /// Every bundle is in the package or cached. Without `fullCheck` the cache is asked only when Progress is 1.
    bool IsReady(bool fullCheck = false);
    [[nodiscard]] int64_t GetSize() const noexcept { return m_TotalSize; }
    /// Less what partial downloads already hold.
    [[nodiscard]] int64_t GetUnDownloadedSize() const;

    /// Replaces a record of the same name. Call Refresh afterwards.
    void AddBundleData(std::shared_ptr<BundleData> bundleData);
    /// The byte counts of that group's run follow this group's, for the bundles they share.
    void AddWatcherGroup(const std::shared_ptr<StreamingGroup>& group);
    /// Works Progress out from the cache.
    void Refresh();

    /// Starts a run, unless the group is ready or has one. A run ends in `onComplete` or `onError`; with nothing to
    /// fetch, inside this call.
    void Retrieve(RetrieveTiming timing, uint32_t priority, ProgressCallback onProgress,
                  std::function<void()> onComplete, std::function<void()> onError);
    /// A run that is between transfers reports UserCancel shortly after, unless a new one has begun; a run inside a
    /// transfer ends without a word.
    void CancelRetrieve();
    void SuspendRetrieve();
    /// Both act only on a suspended group.
    void ResumeRetrieve();
    void ResumeRetrieve(RetrieveTiming timing, uint32_t priority);

private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;
    using Record = std::shared_ptr<BundleData>;

    [[nodiscard]] std::vector<Record> GetChangedData() const;
    void BecomeReady();

    Base::Task<> RetrieveInternal(RunPtr run);
    Base::Task<> DownloadAssetBundles(RunPtr run, std::vector<Record> bundles);
    Base::Task<> FetchWithRetries(RunPtr run, Record record);
    Base::Task<RetrieveResult> DownloadAssetBundle(RunPtr run, Record record);
    void Finish(const RunPtr& run);
    void DropRequest();

    void OnLoadingBundle(const RunPtr& run, const Record& record, float fraction);
    void CountBytes(const std::string& bundleName, float bytes);
    void SpeedUpdate();

    std::string m_Name;
    uint32_t m_Priority;
    RetrieveTiming m_RetrieveTiming = RetrieveTiming::WifiAvailable;
    RetrieveStatus m_Status = RetrieveStatus::None;
    RetrieveResult m_Result;
    float m_Progress = 0;
    float m_SpeedInBps = 0;
    float m_LastTotalSize = 0;
    float m_LastDownloadedSize = 0;
    BundleDataMap m_BundleDatas;
    std::vector<std::weak_ptr<StreamingGroup>> m_WatcherGroups;
    RunPtr m_Run;
    /// Runs begun so far. A cancelled run may still speak for the group while it is the latest.
    uint64_t m_RunCount = 0;
    std::shared_ptr<WebRequest> m_WebRequest;
    int64_t m_TotalSize = 0;
    bool m_IsReady = false;
};

} // namespace KVN::ResourceManagement
