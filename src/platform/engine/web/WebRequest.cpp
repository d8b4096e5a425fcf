/*
 * A thin handle over a shared exchange, which holds the options, the completion and all that is
 * known of the transfer. Options may change until the exchange is marked as sent; Send then starts
 * it and hands out its task, and the getters read its state.
 */
#include "platform/engine/web/WebRequest.h"

#include "base/text/Strings.h"
#include "platform/engine/web/WebExchange.h"

#include <algorithm>

namespace Engine {

bool IsSafeToRepeat(std::string_view method) noexcept {
    // The comparison minds case, so "get" does not count as safe.
    return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

std::shared_ptr<WebRequest> WebRequest::Create(WebRequestOptions options) {
    return std::make_shared<WebRequest>(std::move(options));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Create({.Url = std::move(url)});
}

WebRequest::WebRequest(WebRequestOptions options) : m_Exchange(std::make_shared<WebExchange>()) {
    m_Exchange->Options = std::move(options);
}

const std::string& WebRequest::Url() const noexcept {
    return m_Exchange->Options.Url;
}

WebRequestOptions& WebRequest::Options() {
    if (m_Exchange->Sent) {
        throw Base::InvalidOperationException("The request has already been sent.");
    }
    return m_Exchange->Options;
}

void WebRequest::SetHeader(std::string name, std::string value) {
    // Options() throws for a request already sent, before any header is touched.
    WebHeaders& headers = Options().Headers;
    // Setting "content-type" thus replaces "Content-Type", and every repeat of it.
    std::erase_if(headers, [&](const auto& header) { return Base::EqualsIgnoreCase(header.first, name); });
    headers.emplace_back(std::move(name), std::move(value));
}

Base::Task<> WebRequest::Send(const Base::CancellationToken& cancel) {
    const Base::Task<> done = m_Exchange->Completion.GetTask();
    if (cancel.CanBeCanceled()) {
        // The completion callback below owns the registration, so it outlasts this call and the
        // token can still abort the running request.
        auto registration = std::make_shared<Base::CancellationRegistration>(
            cancel.Register([self = shared_from_this()] { self->Abort(); }));
        done.OnCompleted([registration] {});
    }
    m_Exchange->Start();
    return done;
}

void WebRequest::Send(std::function<void(WebRequest&)> done) {
    // The captured pointer keeps the request alive until `done` has run, even if the caller has
    // dropped it.
    Send().OnCompleted([self = shared_from_this(), done = std::move(done)] {
        try {
            done(*self);
        } catch (...) {
            // An exception from `done` is reported here and goes no further into the thread that
            // completed the task.
            Base::ReportUnhandled(std::current_exception());
        }
    });
}

// These two run callbacks that may drop the request, so each holds the exchange itself.
void WebRequest::Wait() {
    std::shared_ptr(m_Exchange)->Wait();
}

void WebRequest::Abort() {
    std::shared_ptr(m_Exchange)->Finish({WebResult::Aborted, "Request aborted"});
}

WebResult WebRequest::Result() const noexcept {
    return m_Exchange->GetOutcome().Result;
}

std::string WebRequest::Error() const {
    return m_Exchange->GetOutcome().Error;
}

uint32_t WebRequest::ErrorCode() const {
    return m_Exchange->GetOutcome().Code;
}

const WebResponse& WebRequest::Response() const noexcept {
    return m_Exchange->Response();
}

uint64_t WebRequest::DownloadedBytes() const noexcept {
    return m_Exchange->Downloaded;
}

uint64_t WebRequest::UploadedBytes() const noexcept {
    return m_Exchange->Uploaded;
}

float WebRequest::DownloadProgress() const {
    // Success counts as 1 even when no length was given, or when it was 0.
    if (Succeeded()) {
        return 1;
    }
    const uint64_t length = Response().ContentLength().value_or(0);
    // 50 bytes of 200 give 0.25; the min holds the value at 1 if more bytes come than were
    // announced.
    return length > 0 ? std::min(static_cast<float>(DownloadedBytes()) / static_cast<float>(length), 1.0f) : 0;
}

const Base::Bytes& WebRequest::Data() const {
    // The return is a reference, so an empty body needs an object that outlives the call.
    static const Base::Bytes s_None;
    // Done is checked first, since a transfer thread may still be appending to the receiver's
    // data. The cast gives null for any other kind of receiver.
    const auto* memory = IsDone() ? dynamic_cast<MemoryReceiver*>(m_Exchange->Options.Receiver.get()) : nullptr;
    return memory != nullptr ? memory->Data() : s_None;
}

std::string WebRequest::Text() const {
    return Base::DecodeText(Data());
}

} // namespace Engine
