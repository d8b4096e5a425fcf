#pragma once

#include "base/async/Task.h"
#include "sdk/core/http/Http2.h"
#include "sdk/core/http/NyxHttpRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {
class WebRequest;
}

namespace NYX {

struct FallbackResponse {
    int StatusCode = 0;
    /// The server's reason phrase.
    std::string Message;
    Base::Bytes Data;

    [[nodiscard]] bool IsSuccess() const noexcept { return StatusCode / 100 == 2 || StatusCode == 304; }
    [[nodiscard]] std::string DataAsText() const;
};

/// A request that is sent by the engine's own HTTP client; its body is RawData, or else its form. Make it with
/// `make_shared`. Main thread, on which its handlers run. Once sent it lives until it has ended.
class FallbackRequest final : public NyxHttpRequest, public std::enable_shared_from_this<FallbackRequest> {
public:
    enum class States { Initial, Processing, Finished, Error, Aborted, ConnectionTimedOut, TimedOut };
    using Handler = std::function<void(FallbackRequest&)>;

    /// Throws FormatException unless the URL is an absolute HTTP one.
    FallbackRequest(std::string url, HttpMethod method, Handler onFinished);

    Handler OnStateChanged;
    Http2::UploadProgress OnUploadProgress;
    Http2::DownloadProgress OnDownloadProgress;
    /// Takes the body of a successful reply, which the response then lacks.
    Http2::DownloadStreaming OnStreamingData;
    /// Present in the state Finished, whatever the status.
    std::optional<FallbackResponse> Response;

    [[nodiscard]] States State() const noexcept { return m_State; }
    /// Why it ended in a state other than Finished, in the words of the SDK's callbacks; empty for any other state.
    [[nodiscard]] std::string FailureMessage() const;

    /// Once; later calls do nothing.
    void Send();
    void Abort();

private:
    class Receiver;

    Base::Task<> Run();
    void Start();
    void ReportProgress();
    void SetState(States state);

    const std::string m_Url;
    Handler m_OnFinished;
    States m_State = States::Initial;
    std::exception_ptr m_Error;
    std::shared_ptr<Engine::WebRequest> m_Transfer;
    std::shared_ptr<Receiver> m_Receiver;
    int64_t m_UploadLength = 0;
    int64_t m_Uploaded = 0;
};

} // namespace NYX
