#pragma once

#include "base/async/Routine.h"
#include "base/async/YieldObject.h"
#include "content/manifest/BundleDatas.h"

#include <deque>
#include <functional>
#include <memory>

namespace KVN::ResourceManagement {

/// Downloads a set of bundles into the engine's cache, several at once, each into the folder of its hash and entered in
/// the cache index, so that later requests find it. A body longer than its record's size fails, as does a transfer that
/// stalls for the resource settings' stall time. Make it with `make_shared` and step it once a
/// frame, as `co_yield Base::UntilDone(downloader)` does. A failed bundle is queued again without limit: it is for the
/// owner to stop on IsDownloadError. Needs the CoroutineMgr. Main thread.
class BundleDownloader final : public Base::IYieldObject, public std::enable_shared_from_this<BundleDownloader> {
public:
    using ProgressCallback = std::function<void(float downloadedBytes, float totalBytes)>;

    static constexpr int MaxDownloadingCoroutineCount = 8;

    /// Seconds for each request; 0 means no limit.
    int timeout = 0;
    /// Failures of one bundle that do not set IsDownloadError.
    int retryCount = 0;

    explicit BundleDownloader(const BundleDataMap& bundles, ProgressCallback downloadingCallback = {});

    /// The step: starts downloads in the free slots, and says whether nothing is left to do.
    [[nodiscard]] bool IsDone() override;
    bool MoveNext() { return !IsDone(); }
    [[nodiscard]] std::nullptr_t Current() const noexcept { return nullptr; }
    void Reset() noexcept {}

    [[nodiscard]] bool IsDownloadError() const noexcept { return m_IsDownloadError; }

private:
    using Record = std::shared_ptr<BundleData>;

    static Base::Routine DownloadBundle(std::shared_ptr<BundleDownloader> self, Record bundle);
    void OnFailed(const Record& bundle, const std::string& error);
    void OnDownloaded(const BundleData& bundle);

    ProgressCallback m_OnDownloading;
    std::deque<Record> m_PendingQueue;
    Base::StringMap<int> m_RetryCount;
    double m_TotalSize = 0;
    double m_DownloadedSize = 0;
    int m_IdleCoroutineCount = MaxDownloadingCoroutineCount;
    bool m_IsDownloadError = false;
};

} // namespace KVN::ResourceManagement
