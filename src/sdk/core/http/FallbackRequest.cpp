#include "sdk/core/http/FallbackRequest.h"

#include "base/ErrorText.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "platform/engine/Waits.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/http/WebAddress.h"

namespace NYX {
namespace {

constexpr std::chrono::seconds ConnectTimeout{20};
constexpr std::chrono::seconds Timeout{60};

FallbackRequest::States StateOf(Engine::WebResult result) {
    using States = FallbackRequest::States;
    switch (result) {
    case Engine::WebResult::Success:
    case Engine::WebResult::HttpError:
        return States::Finished;
    case Engine::WebResult::ConnectTimedOut:
        return States::ConnectionTimedOut;
    case Engine::WebResult::TimedOut:
        return States::TimedOut;
    case Engine::WebResult::Aborted:
        return States::Aborted;
    default:
        return States::Error;
    }
}

} // namespace

std::string FallbackResponse::DataAsText() const {
    return Base::SanitizeUtf8(Base::AsText(Data));
}

class FallbackRequest::Receiver final : public Engine::ScriptedReceiver {
public:
    Receiver(Http2::DownloadProgress progress, Http2::DownloadStreaming streaming)
        : m_Progress(std::move(progress)), m_Streaming(std::move(streaming)) {}

    FallbackResponse Response;

    void Begin(const Engine::WebResponse& response) override {
        Response = {response.Status, response.Reason};
        m_Length = static_cast<int64_t>(response.ContentLength().value_or(0));
        if (!Streams()) {
            m_Kept.Begin(response);
        }
    }

    /// The response, with the body that was kept.
    FallbackResponse Take() {
        Response.Data = m_Kept.Data();
        return std::move(Response);
    }

private:
    bool ReceiveData(Base::ByteView bytes) override {
        if (Streams()) {
            m_Streaming(bytes, static_cast<int32_t>(bytes.size()));
        } else {
            m_Kept.Write(bytes);
        }
        m_Received += std::ssize(bytes);
        if (m_Progress) {
            m_Progress(m_Received, m_Length);
        }
        return true;
    }

    /// A successful body goes to the streaming handler when there is one; any other is kept, within the engine's
    /// limit of a body in memory.
    [[nodiscard]] bool Streams() const { return m_Streaming && Response.IsSuccess(); }

    Engine::MemoryReceiver m_Kept;
    const Http2::DownloadProgress m_Progress;
    const Http2::DownloadStreaming m_Streaming;
    int64_t m_Received = 0;
    int64_t m_Length = 0;
};

FallbackRequest::FallbackRequest(std::string url, HttpMethod method, Handler onFinished)
    : m_Url(RequireWebAddress(std::move(url))), m_OnFinished(std::move(onFinished)) {
    Method = method;
}

std::string FallbackRequest::FailureMessage() const {
    switch (m_State) {
    case States::Error: {
        const auto [message, stackTrace] = Base::TextOf(m_Error);
        return "Request Finished with Error! " + message + "\n" + stackTrace;
    }
    case States::Aborted:
        return "Request Aborted!";
    case States::ConnectionTimedOut:
        return "Connection Timed Out!";
    case States::TimedOut:
        return "Processing the request Timed Out!";
    default:
        return {};
    }
}

void FallbackRequest::Send() {
    if (m_State == States::Initial) {
        Run().Forget();
    }
}

void FallbackRequest::Abort() {
    if (m_Transfer) {
        m_Transfer->Abort();
    }
}

Base::Task<> FallbackRequest::Run() {
    SetState(States::Processing);
    try {
        Start();
        for (bool done = false; !done;) {
            co_await Engine::NextFrame();
            done = m_Transfer->IsDone();
            ReportProgress();
        }
        if (StateOf(m_Transfer->Result()) == States::Error) {
            throw Base::IOException(m_Transfer->Error());
        }
    } catch (const std::exception&) {
        m_Error = std::current_exception();
        Abort();
    }
    const States state = m_Error ? States::Error : StateOf(m_Transfer->Result());
    if (state == States::Finished) {
        Response = m_Receiver->Take();
        // A redirect that a form may not follow: the engine's words say where it led.
        if (Response->StatusCode / 100 == 3 && m_Transfer->Result() == Engine::WebResult::HttpError) {
            Response->Message = m_Transfer->Error();
        }
    }
    m_Transfer = nullptr;
    m_Receiver = nullptr;
    SetState(state);
    if (const Handler finished = std::exchange(m_OnFinished, nullptr)) {
        finished(*this);
    }
}

void FallbackRequest::Start() {
    m_Receiver = std::make_shared<Receiver>(OnDownloadProgress, OnStreamingData);
    Engine::WebRequestOptions options{.Url = m_Url,
                                      .Method = Base::ToUpper(Base::ToText(Method)),
                                      .Timeout = Timeout,
                                      .ConnectTimeout = ConnectTimeout,
                                      .Receiver = m_Receiver};
    if (RawData) {
        options.Body = *RawData;
    } else if (const auto form = SelectFormImplementation()) {
        form->PrepareRequest(*this);
        options.Body = form->GetData();
    }
    if (!HasHeader("User-Agent")) {
        AddHeader("User-Agent", NyxHttpManager::UserAgent());
    }
    for (const auto& [name, values] : *Headers) {
        for (const std::string& value : values) {
            options.Headers.emplace_back(name, value);
        }
    }
    m_UploadLength = std::ssize(options.Body);
    m_Transfer = Engine::WebRequest::Create(std::move(options));
    m_Transfer->Send().Forget();
}

void FallbackRequest::ReportProgress() {
    const auto uploaded = static_cast<int64_t>(m_Transfer->UploadedBytes());
    if (std::exchange(m_Uploaded, uploaded) != uploaded && OnUploadProgress) {
        OnUploadProgress(uploaded, m_UploadLength);
    }
}

void FallbackRequest::SetState(States state) {
    m_State = state;
    if (OnStateChanged) {
        OnStateChanged(*this);
    }
}

} // namespace NYX
