#pragma once

#include "platform/engine/web/WebRequest.h"

#include <condition_variable>
#include <mutex>

namespace Engine {

/// The inside of a WebRequest: stands between a transport, which feeds it from one thread at a time, and the receiver.
class WebExchange : public std::enable_shared_from_this<WebExchange> {
public:
    struct Outcome {
        WebResult Result = WebResult::InProgress;
        std::string Error;
        uint32_t Code = 0;

        [[nodiscard]] static Outcome Thrown(const std::exception_ptr& error);
    };

    WebRequestOptions Options;
    Base::CompletionSource<> Completion;
    std::atomic<bool> Sent = false;
    std::atomic<uint64_t> Downloaded = 0;
    std::atomic<uint64_t> Uploaded = 0;

    void Start();
    void Wait();
    /// Ends the request now, dropping what the receiver has not had yet. The first outcome stands.
    void Finish(Outcome outcome);

    [[nodiscard]] bool IsDone() const noexcept { return m_Done; }
    [[nodiscard]] const Outcome& GetOutcome() const noexcept;
    [[nodiscard]] const WebResponse& Response() const noexcept;

    /// Sets what tells the transport to look again: there is room after all, or the request has ended. Any thread.
    void SetWake(std::function<void()> wake);
    void OnResponse(WebResponse response);
    /// After false, the transport holds back until it is woken.
    [[nodiscard]] bool HasRoom();
    void OnData(Base::ByteView bytes);
    /// Success stands for a complete answer of any status.
    void OnEnd(Outcome outcome);

private:
    /// What has come for a main-thread receiver since it was last served.
    struct Backlog {
        bool Response = false;
        Base::Bytes Data;
        std::optional<Outcome> End;
    };

    void Launch();
    template <class F>
    void Queue(F change);
    void ServeBacklog();
    template <class F>
    void Deliver(F call);
    void Write(Base::ByteView bytes);
    void Conclude(std::unique_lock<std::recursive_mutex> delivery);

    // Each is written once, before its flag is raised.
    WebResponse m_Response;
    std::atomic<bool> m_Answered = false;
    Outcome m_Outcome;
    std::atomic<bool> m_Done = false;

    // Held while the receiver runs, which may itself abort the request.
    std::recursive_mutex m_Delivery;
    bool m_Delivering = false;
    bool m_Ending = false;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::function<void()> m_Wake;
    Backlog m_Backlog;
    bool m_BacklogPosted = false;
    bool m_HeldBack = false;
};

/// The transports.
void StartHttpTransfer(std::shared_ptr<WebExchange> exchange);
void StartLocalTransfer(std::shared_ptr<WebExchange> exchange);

} // namespace Engine
