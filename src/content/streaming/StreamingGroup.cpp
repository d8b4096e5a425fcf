/*
 * Downloads a group's missing bundles one at a time in a coroutine, extracting each as it arrives,
 * and reports success or failure. Retrieve makes a Run and passes it down to DownloadAssetBundle,
 * and Finish settles the outcome. The pointer m_Run names the current run: CancelRetrieve empties
 * it, so a run that is still unwinding compares itself with it before it touches the group's
 * result or byte counts. Suspension works through m_Status, which the fetch loop polls between
 * transfers, and through pausing the live request.
 */
#include "content/streaming/StreamingGroup.h"

#include "base/ErrorText.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/download/BundleExtraction.h"
#include "content/download/DownloadUtil.h"
#include "content/download/WebRequestAssetBundle.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <unordered_set>

namespace KVN::ResourceManagement {
namespace {

constexpr double RetryPause = 0.5;
constexpr double SpeedWindow = 1;

bool IsNetworkReachable() {
    return Engine::Application::NetworkReachability() != Engine::Reachability::None;
}

bool IsPresent(const BundleData& bundle) {
    return BundleManager::IsBundleInPackOrCached(bundle.bundleName, bundle.bundleHash);
}

/// Sizes come from a manifest, so their sums wrap rather than overflow.
int64_t AddSizes(int64_t sum, int64_t size) noexcept {
    return static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(size));
}

int64_t SizeOf(const BundleData& bundle) noexcept {
    return std::max<int64_t>(bundle.bundleSize, 0);
}

int64_t PartialSize(const std::string& hash) {
    // A malformed or unlisted hash means no partial file. One that cannot be read counts as none
    // too, which merely makes the missing size larger.
    if (!IsBundleHash(hash) || !CacheWatcher::Contains(hash)) {
        return 0;
    }
    try {
        return DownloadUtil::GetTempFileSize(EngineCacheMgr::GetCacheFilePath(hash));
    } catch (const Base::IOException&) {
        return 0;
    }
}

} // namespace

// What belongs to one call of Retrieve. The coroutines and the progress handler share it, so it
// outlives a cancellation, and a new run starts with counts of its own.
struct StreamingGroup::Run {
    uint64_t Number = 0;
    ProgressCallback OnProgress;
    std::function<void()> OnComplete;
    std::function<void()> OnError;
    Base::CancellationSource Cancellation;
    double StartTime = Engine::Time::RealTimeAsDouble();

    /// The bytes counted for each bundle, and their sum.
    Base::StringMap<float> Bytes;
    double Downloaded = 0;
    double SampleTime = StartTime;
    float SampleBytes = 0;

    /// The records that it has been through.
    std::unordered_set<Record> Visited;
    RetrieveResult LastFailure;
    /// Something was not fetched, or not extracted.
    bool Failed = false;
    /// It takes on no further bundle.
    bool Stopped = false;
};

StreamingGroup::StreamingGroup(std::string name, uint32_t priority) : m_Name(std::move(name)), m_Priority(priority) {}

std::vector<StreamingGroup::Record> StreamingGroup::GetChangedData() const {
    std::vector<Record> changed;
    std::ranges::copy_if(m_BundleDatas | std::views::values, std::back_inserter(changed),
                         [](const Record& record) { return !IsPresent(*record); });
    return changed;
}

int StreamingGroup::ChangedCount() const {
    return static_cast<int>(GetChangedData().size());
}

// The quick form returns the stored answer unless the group is not ready and Progress is about 1.
// A group without records passes the check, as all_of is true for an empty range; that also keeps
// a ready group ready after its records are gone.
bool StreamingGroup::IsReady(bool fullCheck) {
    if (!fullCheck && (m_IsReady || !Engine::Math::Approximately(m_Progress, 1))) {
        return m_IsReady;
    }
    if (!std::ranges::all_of(m_BundleDatas, [](const auto& entry) { return IsPresent(*entry.second); })) {
        m_IsReady = false;
    } else if (!m_IsReady) {
        BecomeReady();
    }
    return m_IsReady;
}

void StreamingGroup::BecomeReady() {
    m_IsReady = true;
    m_Progress = 1;
    m_BundleDatas = {};
    m_WatcherGroups = {};
}

int64_t StreamingGroup::GetUnDownloadedSize() const {
    int64_t missing = 0;
    for (const Record& record : GetChangedData()) {
        missing = AddSizes(missing, std::max<int64_t>(SizeOf(*record) - PartialSize(record->bundleHash), 0));
    }
    return missing;
}

void StreamingGroup::AddBundleData(std::shared_ptr<BundleData> bundleData) {
    if (!bundleData) {
        throw Base::ArgumentNullException("bundleData");
    }
    Record& slot = m_BundleDatas[bundleData->bundleName];
    // Adds the difference to the record being replaced: 500 bytes in place of 300 raise the total
    // by 200. A new name has an empty slot, which counts as 0.
    m_TotalSize = AddSizes(m_TotalSize, SizeOf(*bundleData) - (slot ? SizeOf(*slot) : 0));
    slot = std::move(bundleData);
}

void StreamingGroup::AddWatcherGroup(const std::shared_ptr<StreamingGroup>& group) {
    const auto isSame = [&](const auto& watcher) { return watcher.lock() == group; };
    if (group && group.get() != this && std::ranges::none_of(m_WatcherGroups, isSame)) {
        m_WatcherGroups.push_back(group);
    }
}

// With 1000 bytes in total and 250 missing, Progress becomes 0.75; a group without bytes gets 1.
// Refresh can withdraw readiness but does not grant it: that is left to IsReady, which checks the
// bundles.
void StreamingGroup::Refresh() {
    const auto missing = static_cast<float>(GetUnDownloadedSize());
    if (Engine::Math::Approximately(m_LastTotalSize, 0)) {
        m_LastTotalSize = missing;
    }
    m_Progress = m_TotalSize > 0 ? 1 - missing / static_cast<float>(m_TotalSize) : 1;
    // A small bundle added to a large group does not show in the float.
    if (missing > 0 || ChangedCount() > 0) {
        m_IsReady = false;
    }
}

void StreamingGroup::Retrieve(RetrieveTiming timing, uint32_t priority, ProgressCallback onProgress,
                              std::function<void()> onComplete, std::function<void()> onError) {
    if (IsReady() || IsRetrieving()) {
        return;
    }
    m_Priority = priority;
    m_RetrieveTiming = timing;
    RetrieveInternal(std::make_shared<Run>(Run{.Number = ++m_RunCount,
                                               .OnProgress = std::move(onProgress),
                                               .OnComplete = std::move(onComplete),
                                               .OnError = std::move(onError)}))
        .Forget();
}

Base::Task<> StreamingGroup::RetrieveInternal(RunPtr run) {
    KVN_LOG("Streaming group '{0}' start downloading", m_Name);
    try {
        if (std::vector<Record> changed = GetChangedData(); !changed.empty()) {
            co_await DownloadAssetBundles(run, std::move(changed));
            KVN_LOG_IN("DownloadAssetBundles", "[Streaming] Upgrade Group \"{0}\" UseTime: {1} s", m_Name,
                       static_cast<float>(Engine::Time::RealTimeAsDouble() - run->StartTime));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        Engine::Log::Exception(error);
        run->LastFailure = {m_Name, Base::TextOf(error).Message, HResult::ToErrorCode(error)};
        run->Failed = true;
    }
    Finish(run);
    KVN_LOG("Streaming group '{0}' download {1}", m_Name, run->Failed ? "failed" : "finished");
}

Base::Task<> StreamingGroup::DownloadAssetBundles(RunPtr run, std::vector<Record> bundles) {
    m_Run = run;
    m_Status = RetrieveStatus::Retrieving;
    m_Result = RetrieveResult::clear;
    m_SpeedInBps = 0;
    m_LastTotalSize = 0;
    // Each further round fetches the records that were added during the one before.
    while (!bundles.empty()) {
        if (m_Run == run) {
            int64_t size = 0;
            for (const Record& record : bundles) {
                size = AddSizes(size, SizeOf(*record));
            }
            m_LastTotalSize += static_cast<float>(size);
        }
        co_await Engine::NextFrame();
        for (const Record& record : bundles) {
            if (run->Stopped) {
                run->Failed = true;
                co_return;
            }
            // Without this mark, a bundle that was fetched but still looks absent would be picked
            // up by round after round. Records are compared by pointer, so a replacement under the
            // same name counts as new.
            run->Visited.insert(record);
            co_await FetchWithRetries(run, record);
        }
        if (run->Failed) {
            co_return;
        }
        bundles = GetChangedData();
        std::erase_if(bundles, [&](const Record& record) { return run->Visited.contains(record); });
    }
}

Base::Task<> StreamingGroup::FetchWithRetries(RunPtr run, Record record) {
    if (IsPresent(*record)) {
        OnLoadingBundle(run, record, 1);
        co_return;
    }
    const Base::CancellationToken token = run->Cancellation.Token();
    bool fetched = false;
    try {
        // Attempts 0 to 2 are open to a bundle not yet fetched. Past that the loop goes on while
        // the network is down: it waits below until the network is back and then tries once more,
        // so an outage does not use up the bundle's chances.
        for (int attempt = 0; !fetched && (attempt < RetryCount || !IsNetworkReachable()); ++attempt) {
            token.ThrowIfCancellationRequested();
            while (!IsNetworkReachable() || m_Status == RetrieveStatus::Suspended) {
                co_await Engine::Yield(Engine::Phase::Update, token);
            }
            RetrieveResult result = co_await DownloadAssetBundle(run, record);
            fetched = result.Code == ErrorCode::Success;
            // A bundle that has arrived is extracted even after a cancellation: no later run would come back to it.
            co_await Engine::NextFrame();
            if (fetched) {
                result = co_await ExtractDownloadedBundle(record);
            }
            if (result.Code != ErrorCode::Success) {
                result.Target = record->bundleName;
                run->LastFailure = result;
                // A failed transfer may yet be made good by the next attempt, so it does not fail
                // the run here; a failed extraction does, because fetched ends the loop.
                run->Failed |= fetched;
                run->Stopped |= result.Code == ErrorCode::DiskFull;
            }
            if (m_Run == run) {
                m_Result = result;
            }
            if (result.Code != ErrorCode::Success) {
                co_await Engine::Delay(RetryPause, token);
            }
        }
    } catch (const Base::OperationCanceledException&) {
        run->LastFailure = {record->bundleName, "Player Cancelled.", ErrorCode::UserCancel};
        run->Stopped = true;
    }
    // The run continues with its other bundles after one is given up, and ends as failed once the
    // round is over.
    run->Failed |= !fetched;
}

Base::Task<RetrieveResult> StreamingGroup::DownloadAssetBundle(RunPtr run, Record record) {
    const std::string url = BundleUtility::GetBundleUrl(record->bundleName, record->bundleHash);
    const auto request =
        WebRequestAssetBundle::GetAssetBundle(url, record->bundleHash, record->bundleCrc, false, record->MaxLength());
    // CancelRetrieve and SuspendRetrieve reach the live transfer through this field. The local
    // pointer keeps the request alive for its result, which is read after DropRequest.
    m_WebRequest = request;
    request->onProgress.Add({this, [this, run, record](float fraction) { OnLoadingBundle(run, record, fraction); }});
    const WebRequestAsyncOperation operation = request->SendWebRequest();
    // A cancellation that came during the send has already disposed the request; throwing here
    // lets the run report it instead of awaiting something that will not finish.
    run->Cancellation.Token().ThrowIfCancellationRequested();
    // CancelRetrieve disposes the request, which ends the whole run here.
    co_await operation;

    DropRequest();
    if (request->Result.Code == ErrorCode::Success) {
        ResourceMgr::TraceAssetDownload(request->Url, request->SpeedAvg(), request->Size());
    } else {
        D::Error("[Streaming] Failed to download bundle: {0}, hash: {1}, error: {2}", record->bundleName,
                 record->bundleHash, request->Result.Error);
    }
    co_return request->Result;
}

// Lets the latest run speak for the group, even one that was cancelled, provided no later Retrieve
// has raised m_RunCount. Cancelled as number 2 with m_RunCount still 2, it reports; once run 3
// exists, it returns in silence.
void StreamingGroup::Finish(const RunPtr& run) {
    if (run->Number != m_RunCount) {
        return;
    }
    if (m_Run == run) {
        DropRequest();
        // Cleared before the callback, so that onError may call Retrieve again without being
        // turned away as still retrieving.
        m_Run = nullptr;
        m_Status = RetrieveStatus::None;
    }
    m_SpeedInBps = 0;
    m_Result = run->Failed ? run->LastFailure : RetrieveResult::success;
    if (!run->Failed) {
        m_Status = RetrieveStatus::Completed;
        BecomeReady();
    }
    if (const std::function<void()>& callback = run->Failed ? run->OnError : run->OnComplete) {
        callback();
    }
}

void StreamingGroup::DropRequest() {
    if (const auto request = std::exchange(m_WebRequest, nullptr)) {
        request->Dispose();
    }
}

void StreamingGroup::CancelRetrieve() {
    // Letting go of the run may release the last owner of the group while this method still writes
    // to its fields.
    const auto pinned = shared_from_this();
    // m_Run is emptied before the token is cancelled, so whatever the cancellation wakes already
    // finds that its run is not current.
    if (const RunPtr run = std::exchange(m_Run, nullptr)) {
        run->Cancellation.Cancel();
    }
    DropRequest();
    m_Status = RetrieveStatus::None;
    m_SpeedInBps = 0;
}

void StreamingGroup::SuspendRetrieve() {
    // The request is paused on the change of status alone, so a second call does not pause it
    // twice. Between transfers there is no request, and FetchWithRetries waits on the status
    // instead.
    if (std::exchange(m_Status, RetrieveStatus::Suspended) != RetrieveStatus::Suspended && m_WebRequest) {
        m_WebRequest->Pause();
    }
}

void StreamingGroup::ResumeRetrieve() {
    ResumeRetrieve(m_RetrieveTiming, m_Priority);
}

void StreamingGroup::ResumeRetrieve(RetrieveTiming timing, uint32_t priority) {
    if (m_Status != RetrieveStatus::Suspended) {
        return;
    }
    m_Priority = priority;
    m_RetrieveTiming = timing;
    m_Status = RetrieveStatus::Retrieving;
    if (m_WebRequest) {
        m_WebRequest->Resume();
    }
}

void StreamingGroup::OnLoadingBundle(const RunPtr& run, const Record& record, float fraction) {
    if (m_Run != run) {
        return;
    }
    const float bytes = std::max(fraction, 0.0f) * static_cast<float>(SizeOf(*record));
    CountBytes(record->bundleName, bytes);
    for (const auto& weak : m_WatcherGroups) {
        const auto watcher = weak.lock();
        // CountBytes needs a run, so a watcher without one is passed over. The record must be the
        // same object, not just the same name, since another version could differ in size.
        const Record* shared = watcher && watcher->m_Run ? watcher->m_BundleDatas.Find(record->bundleName) : nullptr;
        if (shared && *shared == record) {
            watcher->CountBytes(record->bundleName, bytes);
        }
    }
    const auto total = static_cast<float>(m_TotalSize);
    // What the run did not have to fetch counts as present: with 1000 in total, 400 to fetch and
    // 100 fetched, this gives (1000 - 400 + 100) / 1000 = 0.7.
    m_Progress = total > 0 ? std::clamp((total - m_LastTotalSize + m_LastDownloadedSize) / total, 0.0f, 1.0f) : 0;
    if (run->OnProgress) {
        run->OnProgress(m_LastDownloadedSize, m_LastTotalSize);
    }
}

void StreamingGroup::CountBytes(const std::string& bundleName, float bytes) {
    // A report replaces the bundle's former count: 60 and then 100 add 60 and then 40. A repeated
    // report adds nothing, and a retry that starts lower takes bytes back off the sum.
    m_Run->Downloaded += static_cast<double>(bytes) - std::exchange(m_Run->Bytes[bundleName], bytes);
    m_LastDownloadedSize = static_cast<float>(m_Run->Downloaded);
    SpeedUpdate();
}

void StreamingGroup::SpeedUpdate() {
    const double now = Engine::Time::RealTimeAsDouble();
    // 3000 bytes in 1.5 seconds give 2000 a second. Without reports nothing is sampled, so a
    // stalled transfer keeps its last speed until one arrives.
    if (const double elapsed = now - m_Run->SampleTime; elapsed >= SpeedWindow) {
        m_SpeedInBps = (m_LastDownloadedSize - m_Run->SampleBytes) / static_cast<float>(elapsed);
        m_Run->SampleTime = now;
        m_Run->SampleBytes = m_LastDownloadedSize;
    }
}

} // namespace KVN::ResourceManagement
