#pragma once

#include "base/async/Task.h"
#include "platform/engine/web/WebReceiver.h"

#include <chrono>

namespace Engine {

class WebExchange;

enum class WebResult {
    InProgress,
    Success,
    /// The server answered, in full, with a status of 400 or more, or with a redirect that the request may not follow.
    HttpError,
    /// A bad address, no route, a refused certificate, or a connection lost before the end of the body.
    ConnectionError,
    /// The time ran out before the request could be sent.
    ConnectTimedOut,
    TimedOut,
    Aborted,
    /// The receiver or the upload source threw.
    ReceiverError,
};

/// GET, HEAD and OPTIONS change nothing at the server, so sending one twice does no harm.
[[nodiscard]] bool IsSafeToRepeat(std::string_view method) noexcept;

/// What to ask for; fixed once the request is sent.
struct WebRequestOptions {
    /// http, https, file, or a plain path.
    std::string Url;
    std::string Method = "GET";
    WebHeaders Headers; ///< A body is "application/octet-stream" by default; an empty "Content-Type" sends none.
    Base::Bytes Body;
    /// Streams the body instead: fills the buffer, on a transfer thread, and answers the count; 0 at the end.
    std::function<size_t(std::span<uint8_t> buffer)> Upload;
    /// Without it a streamed body is sent in chunks.
    std::optional<uint64_t> UploadLength;
    /// For the whole request; zero means none.
    std::chrono::milliseconds Timeout{0};
    std::chrono::milliseconds ConnectTimeout{0};
    /// An HTTP request on which no byte has arrived, headers included, for this long on the engine's clock ends as
    /// TimedOut, however long it may take as a whole; zero means never. Time spent held back for a receiver that has
    /// no room does not count.
    std::chrono::milliseconds StallTimeout{0};
    /// Has the last word on the server's certificate (DER), given whether the system trusts it; on a transfer thread.
    /// The host name must match the certificate in any case.
    std::function<bool(Base::ByteView certificate, bool trusted)> CertificateHook;
    /// A MemoryReceiver when left empty.
    std::shared_ptr<WebReceiver> Receiver;
    /// The limit of that MemoryReceiver: a longer body fails the request.
    uint64_t MemoryLimit = MemoryReceiver::DefaultLimit;
    /// Off, a redirect is the answer, with its "Location", as a browser that follows it itself needs. On, a GET, HEAD
    /// or OPTIONS follows up to 16; any other method, which may not be safe to send twice, follows one at most, a 307
    /// or 308 to the same scheme, host and port, and fails with HttpError, its error naming the status and the
    /// address, at any other redirect: a request that carries a form must not reach another server.
    bool FollowRedirects = true;
};

/// One request, carried out off the main thread. Set it up on one thread; once it is sent, any thread may watch it,
/// wait for it or abort it. It runs to its end whether or not anyone holds it, and never holds up the exit.
///
///     const auto request = WebRequest::Get(url);
///     co_await request->Send();
///     if (request->Succeeded()) { Show(request->Text()); }
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    [[nodiscard]] static std::shared_ptr<WebRequest> Create(WebRequestOptions options);
    [[nodiscard]] static std::shared_ptr<WebRequest> Get(std::string url);

    explicit WebRequest(WebRequestOptions options);

    [[nodiscard]] const std::string& Url() const noexcept;
    /// Throws InvalidOperationException once the request is sent; so does SetHeader.
    [[nodiscard]] WebRequestOptions& Options();
    /// Replaces the headers of that name.
    void SetHeader(std::string name, std::string value);

    /// Starts the request, once. The task succeeds however the request ends; the token aborts it.
    Base::Task<> Send(const Base::CancellationToken& cancel = {});
    /// As above; `done` runs on whichever thread ends the request, and must not block there.
    void Send(std::function<void(WebRequest&)> done);
    /// Blocks until the request is done, sending it first if need be.
    void Wait();
    /// Ends the request. On return the receiver has ended too, unless it is the caller.
    void Abort();

    [[nodiscard]] WebResult Result() const noexcept;
    [[nodiscard]] bool IsDone() const noexcept { return Result() != WebResult::InProgress; }
    [[nodiscard]] bool Succeeded() const noexcept { return Result() == WebResult::Success; }
    /// Empty unless the request has failed.
    [[nodiscard]] std::string Error() const;
    /// The result code of a ReceiverError, such as Base::ResultCode::DiskFull; else 0.
    [[nodiscard]] uint32_t ErrorCode() const;

    /// Empty, with status 0, until the server has answered.
    [[nodiscard]] const WebResponse& Response() const noexcept;
    [[nodiscard]] int ResponseCode() const noexcept { return Response().Status; }

    [[nodiscard]] uint64_t DownloadedBytes() const noexcept;
    [[nodiscard]] uint64_t UploadedBytes() const noexcept;
    /// 0 to 1; 0 while the length is unknown, and 1 on success.
    [[nodiscard]] float DownloadProgress() const;

    /// The body; empty until the request is done, and with any receiver but a MemoryReceiver.
    [[nodiscard]] const Base::Bytes& Data() const;
    /// The body as text, decoded by its byte-order mark or else as UTF-8.
    [[nodiscard]] std::string Text() const;

private:
    const std::shared_ptr<WebExchange> m_Exchange;
};

} // namespace Engine
