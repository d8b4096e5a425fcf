/*
 * Carries one caller's request from sending to its final result, on top of a task that other
 * requests may share. SendWebRequest subscribes to the task handle and runs it; a file in place is
 * passed to the handler, and the end of the run starts DownloadPostProcess, which settles Result
 * and raises the events. Cancel and a refused request reach the end without a transfer. Once
 * m_TransferEnded is set, further news from the task is ignored.
 */
#include "content/download/WebRequest.h"

#include "core/log/D.h"

namespace KVN::ResourceManagement {

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, const std::string& localPath) {
    return std::make_shared<WebRequest>(url, localPath, DownloadTask::Get(url, localPath));
}

// The handle is disposed at once, so no transfer can start. SendWebRequest recognises a refusal by
// its text, so `error` must not be empty.
std::shared_ptr<WebRequest> WebRequest::Refuse(const std::string& url, std::string error) {
    const auto request = Get(url, {});
    request->m_DownloadTaskRef->Dispose();
    request->m_Refusal = std::move(error);
    return request;
}

WebRequest::WebRequest(std::string url, std::string localPath, std::shared_ptr<DownloadTaskRef> task)
    : Url(std::move(url)), LocalPath(std::move(localPath)), m_DownloadTaskRef(std::move(task)) {}

WebRequest::~WebRequest() {
    Dispose();
}

WebRequestAsyncOperation WebRequest::SendWebRequest() {
    if (!std::exchange(m_IsModifiable, false)) {
        throw Base::InvalidOperationException("[WebRequest] cannot SendWebRequest multiple times.");
    }
    WebRequestAsyncOperation operation(shared_from_this());
    // The request was cancelled before it was sent, so the operation returned is already done.
    if (m_TransferEnded) {
        return operation;
    }
    if (!m_Refusal.empty()) {
        D::Error("Download " + Url + " failed: " + m_Refusal);
        Result = {Url, m_Refusal, ErrorCode::Unknown};
        DownloadPostProcess().Forget();
        return operation;
    }
    // The delegates must be in place before Run, because the task may end inside that call and its
    // news would be lost.
    m_DownloadTaskRef->onProgress = {this, &WebRequest::OnProgress};
    m_DownloadTaskRef->onComplete = {this, &WebRequest::OnDownloadSuccess};
    m_DownloadTaskRef->onDownloadFinished = {this, &WebRequest::OnDownloadFinished};
    m_DownloadTaskRef->Run();
    return operation;
}

void WebRequest::Pause() {
    if (!m_TransferEnded) {
        m_DownloadTaskRef->Cancel();
    }
}

void WebRequest::Resume() {
    // Does nothing before SendWebRequest, which has yet to hook up the delegates.
    if (!m_TransferEnded && !m_IsModifiable) {
        // A listener called during Run may drop the last outside reference; this one keeps the
        // request alive until the call returns.
        const auto pinned = shared_from_this();
        m_DownloadTaskRef->Run();
    }
}

void WebRequest::Cancel() {
    if (m_Disposed) {
        return;
    }
    const auto pinned = shared_from_this();
    m_DownloadTaskRef->Cancel();
    if (Handler) {
        Handler->Cancel();
    }
    Result = {Url, "Player Cancelled.", ErrorCode::UserCancel};
    m_TransferEnded = true;
    m_IsDone = true;
    // The state is final before anyone is told, so a resumed awaiter sees a finished request.
    // Clearing the event first means that a DownloadPostProcess still under way does not call the
    // same listeners again when it ends.
    const Base::Event<> listeners = onFinished;
    onFinished.Clear();
    listeners.Raise();
}

void WebRequest::WaitForComplete() {
    if (m_Disposed) {
        return;
    }
    const auto pinned = shared_from_this();
    if (!m_TransferEnded) {
        m_DownloadTaskRef->WaitForComplete();
    }
    // Called from a listener of the same task, whose news has yet to reach this request.
    if (m_DownloadTaskRef->IsActive()) {
        OnDownloadFinished();
    }
    if (const auto handler = Handler) {
        if (std::optional<RetrieveResult> failure = handler->WaitForComplete()) {
            Result = std::move(*failure);
        }
    }
    m_IsDone = true;
}

void WebRequest::Dispose() {
    if (std::exchange(m_Disposed, true)) {
        return;
    }
    // The destructor comes through here too, when no shared pointer is left: lock() then gives
    // null, where shared_from_this() would throw.
    const auto pinned = weak_from_this().lock();
    m_DownloadTaskRef->Dispose();
    if (const auto handler = std::exchange(Handler, nullptr)) {
        handler->Dispose();
    }
    // After the transfer the listeners stay, since DownloadPostProcess may still be waiting for
    // the handler and raises them when it ends.
    if (!m_TransferEnded) {
        onFinished.Clear();
    }
}

void WebRequest::OnProgress(float progress) {
    if (!m_TransferEnded) {
        onProgress.Raise(progress);
    }
}

void WebRequest::OnDownloadSuccess(bool afterDownloading) {
    if (m_TransferEnded) {
        return;
    }
    Result = m_DownloadTaskRef->Result();
    if (const auto handler = Handler) {
        handler->OnDownloadComplete(afterDownloading);
    }
}

void WebRequest::OnDownloadFinished() {
    if (!m_TransferEnded) {
        Result = m_DownloadTaskRef->Result();
        DownloadPostProcess().Forget();
    }
}

Base::Task<> WebRequest::DownloadPostProcess() {
    // Set before the first suspension, so that task news, Pause and Resume have no effect while
    // the handler works.
    m_TransferEnded = true;
    // The local copy keeps the handler alive across the await, even if Dispose empties the field
    // meanwhile.
    if (const auto handler = Handler; handler && Result.Code == ErrorCode::Success) {
        try {
            Result = co_await handler->DownloadPostProcess(shared_from_this());
        } catch (const Base::OperationCanceledException&) {
            Result = {Url, "User Cancelled", ErrorCode::UserCancel};
        }
    }
    m_IsDone = true;
    onFinished.Raise();
    onComplete.Raise(Result);
}

Base::Delegate<void()> WebRequestAsyncOperationAwaiter::Subscription(std::function<void()> continuation) {
    return {this, [continuation = std::move(continuation)] { continuation(); }};
}

void WebRequestAsyncOperationAwaiter::OnCompleted(std::function<void()> continuation) {
    m_WebRequest->onFinished.Add(Subscription(std::move(continuation)));
}

std::shared_ptr<WebRequest> WebRequestAsyncOperationAwaiter::GetResult() {
    // The empty continuation is enough to find the subscription, and removing it keeps a later
    // raise from resuming the same coroutine again.
    m_WebRequest->onFinished.Remove(Subscription({}));
    return m_WebRequest;
}

} // namespace KVN::ResourceManagement
