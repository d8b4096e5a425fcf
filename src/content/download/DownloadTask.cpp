#include "content/download/DownloadTask.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMigrator.h"
#include "content/download/CachedFileCrc.h"
#include "content/download/DownloadUtil.h"
#include "content/download/HashHelper.h"
#include "content/download/WebRequestSkipCertificate.h"
#include "core/log/D.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/BundleCache.h"
#include "platform/engine/web/WebRequest.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace KVN::ResourceManagement {
namespace {

namespace HttpStatus = Engine::HttpStatus;

/// Recorded as the stored layout's folder count, it makes the next start put every entry back in its place.
constexpr int CacheCountThatForcesMigration = 10;

/// By local path.
using TaskTable = std::unordered_multimap<std::string, std::shared_ptr<DownloadTask>>;

/// A transfer that failed, with what it says of its cause (see HResult::CauseOf): its receiver ends it when the file
/// that it writes to refuses a write, and the refusal's code is kept, which tells one that may pass from one that
/// lasts.
RetrieveResult FailureOf(const Engine::WebRequest& request, std::string url, std::string error) {
    const uint32_t code = request.ErrorCode();
    if (HResult::ToErrorCode(code) == ErrorCode::DiskFull) {
        return {std::move(url), std::move(error), ErrorCode::DiskFull, code};
    }
    const bool refusedByTheDevice = request.Result() == Engine::WebResult::ReceiverError &&
                                    (code == Base::ResultCode::IO || code == Base::ResultCode::AccessDenied ||
                                     code == Base::ResultCode::FileNotFound || code == Base::ResultCode::PathNotFound);
    if (refusedByTheDevice) {
        return {std::move(url), std::move(error), ErrorCode::IOException, code};
    }
    return {std::move(url), std::move(error), ErrorCode::Unknown};
}

TaskTable& Tasks() {
    static Base::Immortal<TaskTable> s_Tasks;
    return *s_Tasks;
}

template <class Predicate>
TaskTable::iterator FindTask(const std::string& localPath, Predicate matches) {
    const auto [first, last] = Tasks().equal_range(localPath);
    const auto found = std::find_if(first, last, [&](const auto& entry) { return matches(*entry.second); });
    return found == last ? Tasks().end() : found;
}

bool CarriesTheFile(int status) noexcept {
    return status == HttpStatus::Ok || status == HttpStatus::PartialContent;
}

float Share(double part, int64_t whole) noexcept {
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0;
}

/// A cache entry that holds a folder or an unreadable file where the download goes would refuse every attempt.
void PrepareFolder(const std::string& localPath, RetrieveBehaviour behaviour) {
    if (behaviour == RetrieveBehaviour::VersionCache) {
        static_cast<void>(Engine::BundleCache::RemoveIfUnreadable(Base::Path::DirectoryName(localPath)));
    }
    DownloadUtil::CheckDir(localPath);
}

} // namespace

std::shared_ptr<DownloadTaskRef> DownloadTask::Get(const std::string& url, const std::string& localPath) {
    auto entry = FindTask(localPath, [&](const DownloadTask& task) { return task.Url == url; });
    if (entry == Tasks().end()) {
        entry = Tasks().emplace(localPath, std::make_shared<DownloadTask>(url, localPath));
    }
    return std::make_shared<DownloadTaskRef>(entry->second);
}

void DownloadTask::Revoke(const std::string& localPath, const RetrieveResult& failure) {
    for (auto [entry, last] = Tasks().equal_range(localPath); entry != last; ++entry) {
        if (entry->second->Result.Code == ErrorCode::Success) {
            entry->second->Result = failure;
        }
    }
}

DownloadTask::DownloadTask(std::string url, std::string localPath)
    : Url(std::move(url)), LocalPath(std::move(localPath)) {}

void DownloadTask::AddRef() {
    ++m_RefCount;
    CheckCounts();
}

void DownloadTask::DecreaseRef() {
    --m_RefCount;
    CheckCounts();
    if (m_RefCount > 0) {
        return;
    }
    CancelTransfer();
    const auto entry = FindTask(LocalPath, [this](const DownloadTask& task) { return &task == this; });
    if (entry != Tasks().end()) {
        Tasks().erase(entry);
    }
}

void DownloadTask::Run() {
    const auto pinned = shared_from_this();
    ++m_ActiveRefCount;
    CheckCounts();
    if (m_ActiveRefCount > 0 && m_Run == 0 && CheckDownload()) {
        Download().Forget();
    }
}

void DownloadTask::Cancel() {
    --m_ActiveRefCount;
    CheckCounts();
    if (m_ActiveRefCount < 1) {
        CancelTransfer();
    }
}

void DownloadTask::CheckCounts() const {
    if (m_ActiveRefCount < 0 || m_RefCount < m_ActiveRefCount) {
        D::Error("Invalid active refCount of downloadTask: m_ActiveRefCount = {0}, url = {1}, localPath = {2}",
                 m_ActiveRefCount, Url, LocalPath);
    }
}

// Even a transfer that has just arrived stays a partial file: nobody is left to check it and enter it in the cache.
void DownloadTask::CancelTransfer() {
    m_Cancelled = true;
    if (std::exchange(m_Run, 0) == 0) {
        IsDone = true;
        return;
    }
    if (const auto request = m_WebRequest) {
        DropRequest();
        if (Result.Error.empty()) {
            Result = {Url, request->Error(), Result.Code, Result.Cause};
        }
    }
}

bool DownloadTask::CheckDownload() {
    if (Result.Code != ErrorCode::Success && !IsPresent()) {
        return true;
    }
    OnComplete(false);
    Close();
    return false;
}

bool DownloadTask::IsPresent() {
    switch (Behaviour) {
    case RetrieveBehaviour::Always:
        return false;
    case RetrieveBehaviour::OnDemand:
        return Base::File::Exists(LocalPath);
    case RetrieveBehaviour::VersionCache: {
        if (LocalPath.empty()) {
            return false;
        }
        std::string hash;
        bool dataExists = false;
        if (CacheWatcher::IsVersionCached(LocalPath, hash, dataExists)) {
            return FileCheck(hash);
        }
        CacheWatcher::MarkDownloading(hash);
        return false;
    }
    }
    throw Base::ArgumentOutOfRangeException("Unknown retrieve behaviour.");
}

bool DownloadTask::FileCheck(const std::string& hash) {
    try {
        Size = Base::File::Size(LocalPath);
        return true;
    } catch (const Base::IOException& error) {
        Engine::Log::Exception(error);
    }
    if (Engine::Preferences::GetInt(EngineCacheMigrator::CacheCountKey, 1) != CacheCountThatForcesMigration) {
        Engine::Preferences::SetInt(EngineCacheMigrator::CacheCountKey, CacheCountThatForcesMigration);
        Engine::Preferences::Save();
    }
    CacheWatcher::RemoveCached(hash);
    return false;
}

std::shared_ptr<DownloadTask> DownloadTask::CurrentWriter() const {
    const auto entry = FindTask(LocalPath, [](const DownloadTask& task) { return task.m_WebRequest != nullptr; });
    return entry == Tasks().end() ? nullptr : entry->second;
}

uint64_t DownloadTask::BeginRun() {
    Size = 0;
    Progress = 0;
    SpeedAvg = 0;
    IsDone = false;
    Result = RetrieveResult::clear;
    m_LastProgress = 0;
    m_Cancelled = false;
    m_StartTime = Engine::Time::RealTimeAsDouble();
    return m_Run = ++m_RunCount;
}

// A cancellation, a blocking wait or a callback may end the run at any wait or call below.
Base::Task<> DownloadTask::Download() {
    const uint64_t run = BeginRun();
    try {
        co_await Base::RunOnThreadPool([path = LocalPath, behaviour = Behaviour] { PrepareFolder(path, behaviour); });
        while (m_Run == run && CurrentWriter()) {
            co_await Engine::Yield();
        }
        // Another task may have brought the file meanwhile.
        if (m_Run != run || !CheckDownload()) {
            co_return;
        }
        SendWebRequest();
        co_await Engine::WaitUntil(
            [this, run] { return m_Run != run || m_WebRequest->IsDone() || HasContentLength(); });
        if (m_Run == run) {
            ReadContentLength();
        }
        while (m_Run == run && !m_WebRequest->IsDone()) {
            Poll();
            co_await Engine::EndOfFrame();
        }
    } catch (...) {
        if (m_Run == run) {
            OnException(std::current_exception());
        }
    }
    if (m_Run == run) {
        OnFinalize();
    }
}

void DownloadTask::SendWebRequest() {
    const std::string partial = DownloadUtil::GetTmpPath(LocalPath);
    // The partial download lies in the cache: a folder in its place, or a link to one, would refuse every try, so it
    // goes, a link as itself and never what it leads to.
    if (std::error_code error; std::filesystem::is_directory(partial, error)) {
        if (std::filesystem::is_symlink(partial, error)) {
            std::filesystem::remove(partial, error);
        } else {
            std::filesystem::remove_all(partial, error);
        }
        D::Warning("Download {0}: cleared a folder that stood in place of its partial file {1}", Url, partial);
    }
    const auto file = std::make_shared<Engine::FileReceiver>(partial, Engine::FileReceiver::Resume, MaxLength);
    m_InitialBytes = static_cast<int64_t>(file->Offset());
    m_WebRequest = Engine::WebRequest::Create({
        .Url = Url,
        .Headers = {{"Range", Base::Format("bytes={0}-", m_InitialBytes)}},
        .Timeout = std::chrono::seconds(std::max(TimeOut, 0)),
        .StallTimeout = ResourceSettings::DownloadStallTimeout(),
        .CertificateHook = WebRequestSkipCertificate::Handler(),
        .Receiver = file,
    });
    m_WebRequest->Send().Forget();
}

bool DownloadTask::HasContentLength() const {
    return m_WebRequest->Response().ContentLength().has_value();
}

void DownloadTask::ReadContentLength() {
    const Engine::WebResponse& response = m_WebRequest->Response();
    // The length of an error page says nothing about the file, and the request's own error says more than ours.
    if (!CarriesTheFile(response.Status)) {
        return;
    }
    if (!HasContentLength()) {
        throw Base::Exception("Failed to get content length: " + Url);
    }
    if (response.Status == HttpStatus::Ok) {
        m_InitialBytes = 0;
    }
    const auto room = static_cast<uint64_t>(INT64_MAX - m_InitialBytes);
    Size = m_InitialBytes + static_cast<int64_t>(std::min(*response.ContentLength(), room));
    Progress = Share(static_cast<double>(m_InitialBytes), Size);
    onProgress.Raise(Progress);
}

void DownloadTask::Poll() {
    Progress = Share(static_cast<double>(m_WebRequest->DownloadedBytes()) + static_cast<double>(m_InitialBytes), Size);
    if (!Engine::Math::Approximately(Progress, m_LastProgress)) {
        m_LastProgress = Progress;
        onProgress.Raise(Progress);
    }
}

void DownloadTask::WaitForComplete() {
    if (IsDone) {
        return;
    }
    const auto pinned = shared_from_this();
    ResourceMgr::Trace("SyncWebRequest", Url, true);
    try {
        TransferBlocking();
    } catch (...) {
        OnException(std::current_exception());
        OnFinalize();
    }
}

void DownloadTask::TransferBlocking() {
    for (auto writer = CurrentWriter(); writer && writer.get() != this; writer = CurrentWriter()) {
        writer->WaitForComplete();
    }
    if (!m_WebRequest && !m_Cancelled) {
        if (!CheckDownload()) {
            return;
        }
        if (m_Run == 0) {
            BeginRun();
        }
        PrepareFolder(LocalPath, Behaviour);
        SendWebRequest();
    }
    if (const auto request = m_WebRequest) {
        request->Wait();
    }
    OnFinalize();
}

std::string DownloadTask::VerifyTransfer() const {
    const Engine::WebResponse& response = m_WebRequest->Response();
    // Such a range was refused unwritten. A server that answers so cannot be trusted to continue the partial file, so
    // the next transfer starts it over.
    if (response.Status == HttpStatus::PartialContent &&
        response.RangeStart() != static_cast<uint64_t>(m_InitialBytes)) {
        Base::File::Delete(DownloadUtil::GetTmpPath(LocalPath));
        return Base::Format("The server answered the range from byte {0} with \"{1}\".", m_InitialBytes,
                            response.Header("Content-Range").value_or(""));
    }
    const bool nothingLeft = response.Status == HttpStatus::RangeNotSatisfiable;
    if (!m_WebRequest->Succeeded() && !nothingLeft) {
        return m_WebRequest->Error();
    }
    if (!CarriesTheFile(response.Status) && !nothingLeft) {
        return Base::Format("The server answered {0} without the file.", response.Status);
    }
    const auto length = static_cast<uint64_t>(DownloadUtil::GetTempFileSize(LocalPath));
    const uint64_t total = response.Status == HttpStatus::Ok ? length : response.RangeTotal().value_or(length);
    if (length == total && !(nothingLeft && length == 0)) {
        return {};
    }
    if (nothingLeft || length > total) {
        Base::File::Delete(DownloadUtil::GetTmpPath(LocalPath));
    }
    return Base::Format("The server answered {0} with {1} of {2} bytes on disk.", response.Status, length, total);
}

void DownloadTask::OnFinalize() {
    bool arrived = false;
    if (m_WebRequest) {
        const double seconds = Engine::Time::RealTimeAsDouble() - m_StartTime;
        SpeedAvg =
            seconds > 0 ? DownloadUtil::RoundSpeedInKbs(static_cast<float>(static_cast<double>(Size) / seconds)) : 0;
        m_WebRequest->Abort();
        try {
            const std::string error = VerifyTransfer();
            arrived = error.empty();
            if (!arrived) {
                D::Error("Download " + Url + " failed: " + error);
                DropEmptyPartial();
            }
            if (!arrived && Result.Error.empty()) {
                Result = FailureOf(*m_WebRequest, Url, error);
            }
            if (const std::string mismatch = arrived ? VerifyCrc() : std::string(); !mismatch.empty()) {
                arrived = false;
                D::Error(mismatch);
                Result = {Url, mismatch, ErrorCode::DataProcessFailed};
            }
        } catch (...) {
            OnException(std::current_exception());
        }
    }
    if (arrived) {
        OnComplete(true);
    }
    Close();
}

// Checked before the file is put in place, so that a kill during the check cannot leave bad bytes counted as cached.
std::string DownloadTask::VerifyCrc() const {
    if (Crc32 == 0) {
        return {};
    }
    const std::string partial = DownloadUtil::GetTmpPath(LocalPath);
    const uint32_t crc = HashHelper::GetCRC32(partial);
    if (crc == Crc32) {
        return {};
    }
    Base::File::Delete(partial);
    return Base::Format("Error while downloading Asset Bundle: CRC Mismatch. Provided {0}, calculated {1} from data. "
                        "Will not load AssetBundle",
                        Crc32, crc);
}

// An error page writes nothing, and an empty partial file would still count as a download under way.
void DownloadTask::DropEmptyPartial() const {
    const std::string partial = DownloadUtil::GetTmpPath(LocalPath);
    if (Base::File::Exists(partial) && Base::File::Size(partial) == 0) {
        Base::File::Delete(partial);
    }
}

void DownloadTask::OnComplete(bool afterDownloading) {
    DropRequest();
    m_Run = 0;
    try {
        if (afterDownloading) {
            const std::string partial = DownloadUtil::GetTmpPath(LocalPath);
            if (!Base::File::Exists(partial)) {
                return;
            }
            CachedFileCrc::Replacing(LocalPath);
            Base::File::Move(partial, LocalPath);
        }
        if (Size == 0) {
            Size = Base::File::Size(LocalPath);
        }
        IsDone = true;
        Progress = 1;
        Result = {Url, {}, ErrorCode::Success};
        onProgress.Raise(1);
        onComplete.Raise(afterDownloading);
    } catch (...) {
        OnException(std::current_exception());
    }
}

void DownloadTask::OnException(const std::exception_ptr& error) {
    const Base::ErrorText text = Base::TextOf(error);
    Result = {Url, text.Message + "\n" + text.StackTrace, HResult::CauseOf(error), HResult::RefusalCodeOf(error)};
    try {
        std::rethrow_exception(error);
    } catch (const Base::OperationCanceledException&) {
        KVN_LOG("User Cancelled");
    } catch (...) {
        D::Error("Download " + Url + " failed: " + Result.Error);
        Engine::Log::Exception(error);
    }
}

void DownloadTask::DropRequest() {
    if (const auto request = std::exchange(m_WebRequest, nullptr)) {
        request->Abort();
    }
}

// The task is at rest before anyone hears of the end, so that a listener can run it again.
void DownloadTask::Close() {
    DropRequest();
    m_Run = 0;
    IsDone = true;
    const Base::Event<> listeners = onDownloadFinished;
    onDownloadFinished.Clear();
    Engine::RaiseLogged(listeners);
}

DownloadTaskRef::DownloadTaskRef(std::shared_ptr<DownloadTask> task) : m_DownloadTask(std::move(task)) {
    m_DownloadTask->AddRef();
}

// The forwarders hold the handle weakly, so they have lapsed by themselves.
DownloadTaskRef::~DownloadTaskRef() {
    if (m_IsActive) {
        m_DownloadTask->Cancel();
    }
    if (!m_Disposed) {
        m_DownloadTask->DecreaseRef();
    }
}

void DownloadTaskRef::Run() {
    if (m_IsActive || m_Disposed) {
        return;
    }
    m_IsActive = true;
    m_DownloadTask->onComplete.Add({this, &DownloadTaskRef::OnComplete});
    m_DownloadTask->onProgress.Add({this, &DownloadTaskRef::OnProgress});
    m_DownloadTask->onDownloadFinished.Add({this, &DownloadTaskRef::OnFinished});
    m_DownloadTask->Run();
}

void DownloadTaskRef::Cancel() {
    if (!std::exchange(m_IsActive, false)) {
        return;
    }
    m_DownloadTask->onComplete.Remove({this, &DownloadTaskRef::OnComplete});
    m_DownloadTask->onProgress.Remove({this, &DownloadTaskRef::OnProgress});
    m_DownloadTask->onDownloadFinished.Remove({this, &DownloadTaskRef::OnFinished});
    m_DownloadTask->Cancel();
}

void DownloadTaskRef::Dispose() {
    if (std::exchange(m_Disposed, true)) {
        return;
    }
    Cancel();
    const auto task =
        std::exchange(m_DownloadTask, std::make_shared<DownloadTask>(m_DownloadTask->Url, m_DownloadTask->LocalPath));
    m_DownloadTask->Size = task->Size;
    m_DownloadTask->Progress = task->Progress;
    m_DownloadTask->Behaviour = task->Behaviour;
    m_DownloadTask->SpeedAvg = task->SpeedAvg;
    m_DownloadTask->IsDone = task->IsDone;
    m_DownloadTask->TimeOut = task->TimeOut;
    m_DownloadTask->Result = task->Result;
    task->DecreaseRef();
}

void DownloadTaskRef::WaitForComplete() {
    if (!m_Disposed) {
        m_DownloadTask->WaitForComplete();
    }
}

void DownloadTaskRef::OnComplete(bool afterDownloading) {
    if (m_IsActive && onComplete) {
        onComplete(afterDownloading);
    }
}

void DownloadTaskRef::OnProgress(float progress) {
    if (m_IsActive && onProgress) {
        onProgress(progress);
    }
}

void DownloadTaskRef::OnFinished() {
    if (m_IsActive && onDownloadFinished) {
        onDownloadFinished();
    }
}

} // namespace KVN::ResourceManagement
