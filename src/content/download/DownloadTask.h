#pragma once

#include "base/Event.h"
#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {
class WebRequest;
}

namespace KVN::ResourceManagement {

class DownloadTaskRef;

/// When a task transfers.
enum class RetrieveBehaviour : int32_t {
    Always = 0,
    /// When the local file is missing.
    OnDemand = 1,
    /// When the local file is not the data file of a cached bundle.
    VersionCache = 2,
};

/// Transfers one URL into one file, through a partial file that a later transfer resumes. Everyone who asks for the
/// same pair shares the task, and tasks with the same file take turns. A transfer on which no byte arrives for the
/// resource settings' stall time fails. It never retries. Main thread.
class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
public:
    const std::string Url;
    const std::string LocalPath;
    /// 0 until known.
    int64_t Size = 0;
    float Progress = 0;
    RetrieveBehaviour Behaviour = RetrieveBehaviour::Always;
    /// Of the last transfer, in KB/s.
    float SpeedAvg = 0;
    bool IsDone = false;
    /// Seconds for the whole transfer; 0 means no limit.
    int TimeOut = 0;
    /// What the transferred file's CRC-32 must be before it is put in place; 0 checks nothing.
    uint32_t Crc32 = 0;
    /// The most that the whole file may hold: a longer body is refused, by its announced length before it is taken and
    /// by the bytes as they arrive, so that no server can fill the disk with it.
    uint64_t MaxLength = UINT64_MAX;
    RetrieveResult Result;
    /// The file is in place: true when it was just transferred.
    Base::Event<bool> onComplete;
    Base::Event<float> onProgress;
    /// A run has ended, other than by cancellation. Emptied by each raise.
    Base::Event<> onDownloadFinished;

    /// A new handle on the task of that pair.
    [[nodiscard]] static std::shared_ptr<DownloadTaskRef> Get(const std::string& url, const std::string& localPath);
    /// The file that was delivered is bad and gone: the tasks that vouch for it fail instead, and run again if asked.
    static void Revoke(const std::string& localPath, const RetrieveResult& failure);

    DownloadTask(std::string url, std::string localPath);

    /// Count the handles that exist; the task is forgotten with the last.
    void AddRef();
    void DecreaseRef();
    /// Count the handles that want the transfer. When the last one cancels, the partial file is closed on return.
    void Run();
    void Cancel();
    /// Blocks until the task has ended.
    void WaitForComplete();

private:
    void CheckCounts() const;
    void CancelTransfer();
    /// Ends the task there and then, answering false, when there is nothing to transfer.
    bool CheckDownload();
    bool IsPresent();
    bool FileCheck(const std::string& hash);
    [[nodiscard]] std::shared_ptr<DownloadTask> CurrentWriter() const;

    Base::Task<> Download();
    uint64_t BeginRun();
    void SendWebRequest();
    [[nodiscard]] bool HasContentLength() const;
    void ReadContentLength();
    void Poll();
    void TransferBlocking();

    void OnFinalize();
    /// Empty when the partial file now holds the whole file. Deletes one that no resume could complete.
    [[nodiscard]] std::string VerifyTransfer() const;
    void DropEmptyPartial() const;
    /// Empty when the partial file has the expected CRC. Deletes one that has not.
    [[nodiscard]] std::string VerifyCrc() const;
    void OnComplete(bool afterDownloading);
    void OnException(const std::exception_ptr& error);
    void DropRequest();
    void Close();

    std::shared_ptr<Engine::WebRequest> m_WebRequest;
    /// The number of the run under way, or 0. A routine that finds another number here has been left behind.
    uint64_t m_Run = 0;
    uint64_t m_RunCount = 0;
    /// Keeps a blocking wait from sending.
    bool m_Cancelled = false;
    double m_StartTime = 0;
    int64_t m_InitialBytes = 0;
    float m_LastProgress = 0;
    int m_RefCount = 0;
    int m_ActiveRefCount = 0;
};

/// One user's hold on a shared task. It hears of the task only while it is active. Disposed, it keeps the task's last
/// values and does nothing.
class DownloadTaskRef : public std::enable_shared_from_this<DownloadTaskRef> {
public:
    Base::Delegate<void(bool afterDownloading)> onComplete;
    Base::Delegate<void(float)> onProgress;
    Base::Delegate<void()> onDownloadFinished;

    explicit DownloadTaskRef(std::shared_ptr<DownloadTask> task);
    DownloadTaskRef(const DownloadTaskRef&) = delete;
    ~DownloadTaskRef();

    /// The task may end inside this call.
    void Run();
    void Cancel();
    void Dispose();
    void WaitForComplete();

    [[nodiscard]] bool IsActive() const noexcept { return m_IsActive; }
    [[nodiscard]] bool IsDone() const noexcept { return m_DownloadTask->IsDone; }
    [[nodiscard]] float Progress() const noexcept { return m_DownloadTask->Progress; }
    [[nodiscard]] int64_t Size() const noexcept { return m_DownloadTask->Size; }
    [[nodiscard]] float SpeedAvg() const noexcept { return m_DownloadTask->SpeedAvg; }
    [[nodiscard]] RetrieveResult Result() const { return m_DownloadTask->Result; }
    [[nodiscard]] int TimeOut() const noexcept { return m_DownloadTask->TimeOut; }
    void SetTimeOut(int seconds) noexcept { m_DownloadTask->TimeOut = seconds; }
    void SetCrc32(uint32_t crc) noexcept { m_DownloadTask->Crc32 = crc; }
    void SetMaxLength(uint64_t length) noexcept { m_DownloadTask->MaxLength = length; }
    [[nodiscard]] RetrieveBehaviour Behaviour() const noexcept { return m_DownloadTask->Behaviour; }
    void SetBehaviour(RetrieveBehaviour behaviour) noexcept { m_DownloadTask->Behaviour = behaviour; }

private:
    void OnComplete(bool afterDownloading);
    void OnProgress(float progress);
    void OnFinished();

    /// After disposal, a private copy that never runs.
    std::shared_ptr<DownloadTask> m_DownloadTask;
    bool m_IsActive = false;
    bool m_Disposed = false;
};

} // namespace KVN::ResourceManagement
