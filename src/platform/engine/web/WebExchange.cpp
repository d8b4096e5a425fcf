/*
 * Carries one web request from Start or Wait to its Completion. Launch hands the exchange to a
 * local or HTTP transfer, which reports back through OnResponse, OnData and OnEnd. A receiver that
 * needs the main thread gets these reports through m_Backlog, which ServeBacklog empties; another
 * is called directly on the reporting thread. The receiver's Begin, Write and End run under
 * m_Delivery, while m_Mutex guards the backlog and the wake callback and is what Wait sleeps on.
 */
#include "platform/engine/web/WebExchange.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"

#include <fmt/format.h>

#include <algorithm>

namespace Engine {
namespace {

// A threshold for asking for more, not a hard cap: a backlog one byte short of 4 MiB still accepts
// a whole further piece.
constexpr size_t MaxBacklog = 4 << 20;

bool IsLocal(std::string_view url) {
    return url.starts_with("file://") || url.starts_with('/') || url.find("://") == std::string_view::npos;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](unsigned char c) { return c > ' ' && c < 0x7F && c != ':'; });
}

// A line break in any of these would let their author write a request of their own.
void CheckRequestHead(const WebRequestOptions& options) {
    if (!IsToken(options.Method) || options.Url.find('\0') != std::string::npos) {
        throw Base::ArgumentException("Malformed method or URL");
    }
    for (const auto& [name, value] : options.Headers) {
        // The explicit length keeps the NUL in the set; a plain literal would end before it.
        if (!IsToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            throw Base::ArgumentException(fmt::format("Malformed request header {}", name));
        }
    }
}

} // namespace

WebExchange::Outcome WebExchange::Outcome::Thrown(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Base::Exception& known) {
        return {WebResult::ReceiverError, known.Message(), known.Code()};
    } catch (...) {
        return {WebResult::ReceiverError, Base::Describe(error), Base::ResultCode::Unspecified};
    }
}

const WebExchange::Outcome& WebExchange::GetOutcome() const noexcept {
    static Base::Immortal<Outcome> s_None;
    return m_Done ? m_Outcome : *s_None;
}

const WebResponse& WebExchange::Response() const noexcept {
    static Base::Immortal<WebResponse> s_None;
    return m_Answered ? m_Response : *s_None;
}

void WebExchange::Start() {
    if (Sent.exchange(true)) {
        throw Base::InvalidOperationException("The request has already been sent.");
    }
    Launch();
}

void WebExchange::Launch() {
    // Run through Deliver so that a failure to create the receiver becomes the outcome, and an
    // exchange that has already ended gets none.
    Deliver([this] {
        if (!Options.Receiver) {
            Options.Receiver = std::make_shared<MemoryReceiver>(Options.MemoryLimit);
        }
    });
    if (IsDone()) {
        return;
    }
    try {
        CheckRequestHead(Options);
        (IsLocal(Options.Url) ? StartLocalTransfer : StartHttpTransfer)(shared_from_this());
    } catch (const std::exception& error) {
        Finish({WebResult::ConnectionError, error.what()});
    }
}

void WebExchange::Wait() {
    if (!Sent.exchange(true)) {
        Launch();
    }
    // A waiting main thread cannot run the posted ServeBacklog, so it must serve the backlog
    // itself or wait forever. The posted call later finds only what has arrived since.
    const bool serves = Base::MainThread::IsCurrent();
    for (;;) {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Done || (serves && m_BacklogPosted); });
        if (m_Done) {
            return;
        }
        lock.unlock();
        ServeBacklog();
    }
}

void WebExchange::SetWake(std::function<void()> wake) {
    const std::lock_guard lock(m_Mutex);
    // Conclude has already taken the callback out by then, and one stored later would keep what it
    // owns alive.
    if (!m_Done) {
        m_Wake = std::move(wake);
    }
}

void WebExchange::OnResponse(WebResponse response) {
    m_Response = std::move(response);
    if (Options.Receiver->NeedsMainThread()) {
        m_Answered = true;
        Queue([this] { m_Backlog.Response = true; });
        return;
    }
    // Whoever sees the response may rely on what the receiver made of it.
    Deliver([this] {
        // Publishes the response even if Begin throws.
        const Base::ScopeExit publish([this] { m_Answered = true; });
        Options.Receiver->Begin(m_Response);
    });
}

bool WebExchange::HasRoom() {
    const std::lock_guard lock(m_Mutex);
    // Set under the same lock as the size check, so a ServeBacklog that empties the backlog
    // afterwards sees it and wakes the transfer.
    m_HeldBack = m_Backlog.Data.size() >= MaxBacklog;
    return !m_HeldBack;
}

void WebExchange::OnData(Base::ByteView bytes) {
    if (Options.Receiver->NeedsMainThread()) {
        Queue([&] { m_Backlog.Data.insert(m_Backlog.Data.end(), bytes.begin(), bytes.end()); });
    } else {
        Write(bytes);
    }
}

void WebExchange::OnEnd(Outcome outcome) {
    if (outcome.Result == WebResult::Success && m_Response.Status >= HttpStatus::BadRequest) {
        outcome = {WebResult::HttpError, fmt::format("HTTP/1.1 {} {}", m_Response.Status, m_Response.Reason)};
    }
    if (Options.Receiver->NeedsMainThread()) {
        Queue([&] { m_Backlog.End = std::move(outcome); });
    } else {
        Finish(std::move(outcome));
    }
}

// Applies the change under m_Mutex and posts one ServeBacklog for all changes until the backlog is
// next taken. After the end, changes are dropped.
template <class F>
void WebExchange::Queue(F change) {
    const std::lock_guard lock(m_Mutex);
    if (m_Done) {
        return;
    }
    change();
    if (!std::exchange(m_BacklogPosted, true)) {
        Base::MainThread::Post([self = shared_from_this()] { self->ServeBacklog(); });
        m_Changed.notify_all();
    }
}

void WebExchange::ServeBacklog() {
    std::unique_lock lock(m_Mutex);
    // Taking the whole backlog lets the transfer fill a new one while the receiver works through
    // this one.
    Backlog backlog = std::exchange(m_Backlog, {});
    m_BacklogPosted = false;
    const std::function<void()> wake = std::exchange(m_HeldBack, false) ? m_Wake : nullptr;
    lock.unlock();

    // Woken before the receiver is served, so that the transfer can read on meanwhile.
    if (wake) {
        wake();
    }
    if (backlog.Response) {
        Deliver([this] { Options.Receiver->Begin(m_Response); });
    }
    Write(backlog.Data);
    if (backlog.End) {
        Finish(std::move(*backlog.End));
    }
}

// Splits the bytes by ChunkSize, which must be above zero for the loop to advance: 150 KiB in
// chunks of 64 go out as 64, 64 and 22. An end reached between chunks drops the rest.
void WebExchange::Write(Base::ByteView bytes) {
    while (!bytes.empty() && !IsDone()) {
        const Base::ByteView chunk = bytes.first(std::min(bytes.size(), Options.Receiver->ChunkSize()));
        bytes = bytes.subspan(chunk.size());
        Deliver([&] {
            Options.Receiver->Write(chunk);
            Downloaded += chunk.size();
        });
    }
}

// Makes one receiver call and turns what it throws into the outcome. If the call itself leads to
// Finish, the recursive lock lets that through, and Conclude waits until the call has returned, so
// End does not run inside Begin or Write.
template <class F>
void WebExchange::Deliver(F call) {
    std::unique_lock delivery(m_Delivery);
    if (m_Ending) {
        return;
    }
    m_Delivering = true;
    try {
        call();
    } catch (...) {
        Finish(Outcome::Thrown(std::current_exception()));
    }
    m_Delivering = false;
    if (m_Ending) {
        Conclude(std::move(delivery));
    }
}

void WebExchange::Finish(Outcome outcome) {
    std::unique_lock delivery(m_Delivery);
    // The first outcome wins. From another thread, Finish waits here for a running receiver call.
    if (std::exchange(m_Ending, true)) {
        return;
    }
    m_Outcome = std::move(outcome);
    if (!m_Delivering) {
        Conclude(std::move(delivery));
    }
}

void WebExchange::Conclude(std::unique_lock<std::recursive_mutex> delivery) {
    // An HTTP error still counts as complete, since its body arrived whole.
    const bool complete = m_Outcome.Result == WebResult::Success || m_Outcome.Result == WebResult::HttpError;
    try {
        if (Options.Receiver) {
            Options.Receiver->End(complete);
        }
    } catch (...) {
        // After an earlier failure, that failure stays the outcome.
        if (complete) {
            m_Outcome = Outcome::Thrown(std::current_exception());
        }
    }

    std::function<void()> wake;
    {
        const std::lock_guard lock(m_Mutex);
        // Set only once m_Outcome is final, because GetOutcome hands it out from here on.
        m_Done = true;
        m_Backlog = {};
        wake.swap(m_Wake);
        m_Changed.notify_all();
    }
    delivery.unlock();
    // A transfer held back for room gets one last wake, to notice the end. It runs with both locks
    // released.
    if (wake) {
        wake();
    }
    Completion.TrySetResult();
}

} // namespace Engine
