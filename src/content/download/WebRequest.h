#pragma once

#include "base/async/Routine.h"
#include "content/download/DownloadTask.h"
#include "platform/engine/Ref.h"

#include <optional>

namespace Engine {
class AssetBundle;
}

namespace KVN::ResourceManagement {

class WebRequest;
class WebRequestAsyncOperation;

/// Works on the file of one request once it is in place.
class IWebRequestHandler {
public:
    virtual ~IWebRequestHandler() = default;

    /// Blocks until its own work is over, and gives the failure that this work found, if any.
    virtual std::optional<RetrieveResult> WaitForComplete() = 0;
    /// The file is in place: true when it was just transferred. Throwing fails the download.
    virtual void OnDownloadComplete(bool afterDownloading) = 0;
    /// Answers the request's final result.
    virtual Base::Task<RetrieveResult> DownloadPostProcess(std::shared_ptr<WebRequest> webRequest) = 0;
    [[nodiscard]] virtual Engine::Ref<Engine::AssetBundle> AssetBundle() const = 0;
    virtual void Cancel() = 0;
    virtual void Dispose() = 0;
};

/// One caller's download of one file. A failure is a Result, never an exception. Letting go of the request disposes
/// it; disposed, it keeps its last values and does nothing. Main thread.
///
///     const auto request = WebRequest::Get(url, path);
///     co_await request->SendWebRequest();
///     if (request->Result.Code == ErrorCode::Success) { ... }
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    const std::string Url;
    const std::string LocalPath;
    RetrieveResult Result;
    Base::Event<float> onProgress;
    /// After onFinished, once the handler has had its say.
    Base::Event<const RetrieveResult&> onComplete;
    /// Finished or cancelled.
    Base::Event<> onFinished;
    std::shared_ptr<IWebRequestHandler> Handler;

    [[nodiscard]] static std::shared_ptr<WebRequest> Get(const std::string& url, const std::string& localPath);
    /// A request that, when sent, fails with that error and touches neither the network nor a file.
    [[nodiscard]] static std::shared_ptr<WebRequest> Refuse(const std::string& url, std::string error);

    WebRequest(std::string url, std::string localPath, std::shared_ptr<DownloadTaskRef> task);
    WebRequest(const WebRequest&) = delete;
    ~WebRequest();

    /// Once; a file that is there already and has no check to pass finishes the request inside the call.
    WebRequestAsyncOperation SendWebRequest();
    /// The transfer stops unless another request wants it. Both do nothing once the transfer has ended.
    void Pause();
    void Resume();
    /// Ends the request with UserCancel.
    void Cancel();
    void WaitForComplete();
    /// A task that still awaits the transfer is destroyed without being resumed.
    void Dispose();

    [[nodiscard]] bool IsDone() const noexcept { return m_IsDone; }
    [[nodiscard]] bool IsPaused() const noexcept { return !m_TransferEnded && !m_DownloadTaskRef->IsActive(); }
    /// These belong to the task, and so to every request for the same URL and file.
    [[nodiscard]] float Progress() const noexcept { return m_DownloadTaskRef->Progress(); }
    [[nodiscard]] int64_t Size() const noexcept { return m_DownloadTaskRef->Size(); }
    [[nodiscard]] float SpeedAvg() const noexcept { return m_DownloadTaskRef->SpeedAvg(); }
    [[nodiscard]] RetrieveBehaviour Behaviour() const noexcept { return m_DownloadTaskRef->Behaviour(); }
    void SetBehaviour(RetrieveBehaviour behaviour) noexcept { m_DownloadTaskRef->SetBehaviour(behaviour); }
    [[nodiscard]] int TimeOut() const noexcept { return m_DownloadTaskRef->TimeOut(); }
    void SetTimeOut(int seconds) noexcept { m_DownloadTaskRef->SetTimeOut(seconds); }
    /// The transferred file is checked against it before it is put in place; 0 checks nothing.
    void SetCrc32(uint32_t crc) noexcept { m_DownloadTaskRef->SetCrc32(crc); }
    /// The most that the file may hold; a longer body fails the transfer.
    void SetMaxLength(uint64_t length) noexcept { m_DownloadTaskRef->SetMaxLength(length); }

private:
    void OnProgress(float progress);
    void OnDownloadSuccess(bool afterDownloading);
    void OnDownloadFinished();
    Base::Task<> DownloadPostProcess();

    const std::shared_ptr<DownloadTaskRef> m_DownloadTaskRef;
    std::string m_Refusal;
    bool m_IsModifiable = true;
    /// Whatever the task does from here on, it does for other requests.
    bool m_TransferEnded = false;
    bool m_IsDone = false;
    bool m_Disposed = false;
};

/// Resumes a task when the request has finished or is cancelled, and gives it the request.
class WebRequestAsyncOperationAwaiter {
public:
    explicit WebRequestAsyncOperationAwaiter(std::shared_ptr<WebRequest> request) noexcept
        : m_WebRequest(std::move(request)) {}

    [[nodiscard]] bool IsCompleted() const noexcept { return m_WebRequest->IsDone() && !m_WebRequest->IsPaused(); }
    void OnCompleted(std::function<void()> continuation);
    void UnsafeOnCompleted(std::function<void()> continuation) { OnCompleted(std::move(continuation)); }
    std::shared_ptr<WebRequest> GetResult();

    [[nodiscard]] bool await_ready() const noexcept { return IsCompleted(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        OnCompleted(Base::Continuation(handle).ToJob());
    }
    std::shared_ptr<WebRequest> await_resume() { return GetResult(); }

private:
    /// Equal for every continuation of this awaiter, so that it need not keep the one that owns its frame.
    Base::Delegate<void()> Subscription(std::function<void()> continuation);

    std::shared_ptr<WebRequest> m_WebRequest;
};

/// A sent request: `co_await` it in a task, or `co_yield` it in a routine.
class WebRequestAsyncOperation {
public:
    explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> webRequest) noexcept
        : m_WebRequest(std::move(webRequest)) {}

    [[nodiscard]] const std::shared_ptr<WebRequest>& webRequest() const noexcept { return m_WebRequest; }
    [[nodiscard]] bool isDone() const noexcept { return m_WebRequest->IsDone() && !m_WebRequest->IsPaused(); }
    [[nodiscard]] bool keepWaiting() const noexcept { return !isDone(); }
    [[nodiscard]] Base::Event<>& onFinished() const noexcept { return m_WebRequest->onFinished; }
    void WaitForComplete() const { m_WebRequest->WaitForComplete(); }

    [[nodiscard]] WebRequestAsyncOperationAwaiter GetAwaiter() const noexcept {
        return WebRequestAsyncOperationAwaiter(m_WebRequest);
    }
    WebRequestAsyncOperationAwaiter operator co_await() const noexcept { return GetAwaiter(); }
    operator Base::Routine::Yield() const {
        return Base::WaitFor{[operation = *this] { return operation.isDone(); }};
    }

private:
    std::shared_ptr<WebRequest> m_WebRequest;
};

} // namespace KVN::ResourceManagement
