/*
 * Feeds a queue of bundles through a fixed number of download slots, driven by a polled step. Each
 * step moves bundles from the queue into coroutines; a coroutine waits for its transfer, gives its
 * slot back, and then reports progress or puts its bundle at the end of the queue. Steps and
 * coroutines share the queue and the idle count without a lock, so they must run on one thread.
 */
#include "resources/bundles/BundleDownloader.h"

#include "base/io/File.h"
#include "base/io/Path.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "core/log/D.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/BundleDownload.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/bundles/ResourceSettings.h"

namespace KVN::ResourceManagement {
namespace {

/// The logo screen's bundle also gets a copy outside the cache. Answers the error, if any.
std::string KeepIfLogo(const BundleData& bundle, const Base::Bytes& bytes) {
    constexpr std::string_view Logo = BundleUtility::LogoLoadingPrefabName;
    try {
        if (bundle.bundleName.find(Logo) != std::string::npos) {
            Base::File::WriteAtomic(Base::Path::Combine(Engine::Application::PersistentDataPath(), Logo), bytes);
        }
        return {};
    } catch (const Base::IOException& error) {
        return error.Message();
    }
}

} // namespace

BundleDownloader::BundleDownloader(const BundleDataMap& bundles, ProgressCallback downloadingCallback)
    : m_OnDownloading(std::move(downloadingCallback)) {
    for (const auto& [name, bundle] : bundles) {
        m_TotalSize += static_cast<double>(bundle->bundleSize);
        m_PendingQueue.push_back(bundle);
    }
}

bool BundleDownloader::IsDone() {
    // An empty queue is not enough, as a running download may still fail and queue its bundle
    // again. With 10 bundles the first step starts 8 and leaves 2, which later steps start as
    // slots come back.
    if (m_PendingQueue.empty() && m_IdleCoroutineCount == MaxDownloadingCoroutineCount) {
        return true;
    }
    while (!m_PendingQueue.empty() && m_IdleCoroutineCount > 0) {
        CoroutineMgr::StartCoroutine(DownloadBundle(shared_from_this(), m_PendingQueue.front()));
        m_PendingQueue.pop_front();
        --m_IdleCoroutineCount;
    }
    return false;
}

// Static, with a shared pointer to its owner, so that the downloader outlives the wait even when
// its user drops it.
Base::Routine BundleDownloader::DownloadBundle(std::shared_ptr<BundleDownloader> self, Record bundle) {
    const std::string url = BundleUtility::GetBundleUrl(bundle->bundleName, bundle->bundleHash);
    std::shared_ptr<Engine::BundleDownload> download;
    std::string error;
    try {
        // Where the cache looks for the hash, and no longer than the record says: a body that passes it is refused
        // before more of it is held.
        download = Engine::BundleDownload::Start(url, bundle->bundleHash128(),
                                                 {.Timeout = std::chrono::seconds(std::max(self->timeout, 0)),
                                                  .StallTimeout = ResourceSettings::DownloadStallTimeout(),
                                                  .MaxLength = bundle->MaxLength(),
                                                  .Entry = DownloadUtil::GetCacheFolder(url, bundle->bundleHash)});
    } catch (const Base::Exception& refused) {
        error = refused.Message();
    }
    // At least a frame, even for a request that fails at once: the step that started it must get to its end.
    co_yield Base::WaitFor{[download] { return !download || download->IsDone(); }};

    // Nothing suspends between here and the requeue in OnFailed, so a step cannot find the queue
    // empty and every slot idle while a failure is still unsettled.
    ++self->m_IdleCoroutineCount;
    if (download) {
        // A logo copy that cannot be written fails the whole bundle, which is then queued again.
        error = download->Succeeded() ? KeepIfLogo(*bundle, download->Data()) : download->Error();
    }
    if (error.empty()) {
        CacheWatcher::MarkCached(bundle->bundleHash);
        self->OnDownloaded(*bundle);
    } else {
        self->OnFailed(bundle, error);
    }
}

void BundleDownloader::OnFailed(const Record& bundle, const std::string& error) {
    D::Error("Failed to download bundle: {0}, hash: {1}, error: {2}", bundle->bundleName,
             bundle->bundleHash128().ToString(), error);
    m_PendingQueue.push_back(bundle);
    // With a retryCount of 2, the first two failures leave the flag down and the third (3 > 2)
    // raises it.
    if (++m_RetryCount[bundle->bundleName] > retryCount) {
        m_IsDownloadError = true;
    }
}

void BundleDownloader::OnDownloaded(const BundleData& bundle) {
    // Whole bundles are added, on success alone. The sums are doubles because a float cannot hold
    // every byte count above 16,777,216; they are narrowed just for the callback.
    m_DownloadedSize += static_cast<double>(bundle.bundleSize);
    if (m_OnDownloading) {
        m_OnDownloading(static_cast<float>(m_DownloadedSize), static_cast<float>(m_TotalSize));
    }
}

} // namespace KVN::ResourceManagement
