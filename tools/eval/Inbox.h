// The frames of kvn-eval's connection to a service, each one handed to the line that waits for it.
#pragma once

#include "base/Bytes.h"
#include "devtools/remote/Reply.h"
#include "net/tcp/IConnection.h"
#include "net/tcp/MemoryStreamPool.h"
#include "net/tcp/TCPConnection.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Eval {

/// A pipe that one thread makes readable to end another's wait in poll.
class WakePipe {
public:
    WakePipe() {
        if (pipe2(m_Ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    ~WakePipe() {
        close(m_Ends[0]);
        close(m_Ends[1]);
    }
    void Signal() noexcept { static_cast<void>(write(m_Ends[1], "!", 1)); }
    [[nodiscard]] int Descriptor() const noexcept { return m_Ends[0]; }

private:
    std::array<int, 2> m_Ends{-1, -1};
};

/// The messages of the connection, handed to the main thread: one for each message sent, and no other.
class Inbox final : public Net::Common::IHandlerMessage {
public:
    /// Far above the longest answer the service gives (a megabyte of text in a record), and far below what a hostile
    /// server could make this tool hold.
    static constexpr size_t MaxFrameBytes = size_t{4} << 20;

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override {
        if (const auto tcp = std::dynamic_pointer_cast<Net::Common::TCPConnection>(connection)) {
            tcp->SetMaxFrameSize(MaxFrameBytes);
        }
        const std::lock_guard lock(m_Mutex);
        m_Connection = connection;
    }
    void HandleConnected(bool connected) override { Note(connected ? State::Connected : State::Closed); }
    /// A frame that answers no message (the service answers twice, or unasked) is not kept: it is a protocol error.
    /// The service's notice that it gave this session's slot away answers none either, and ends the session.
    void Handle(Net::Common::PooledStreamPtr message) override {
        const std::lock_guard lock(m_Mutex);
        if (const Vexar::TakeOver why = Vexar::TakeOverOf(message->Data()); why != Vexar::TakeOver::None) {
            if (std::exchange(m_TakenOver, why) == Vexar::TakeOver::None) {
                m_Wake.Signal();
            }
            m_Changed.notify_all();
            return;
        }
        if (m_Asked == 0) {
            if (!std::exchange(m_Unasked, true)) {
                m_Wake.Signal();
            }
            m_Changed.notify_all();
            return;
        }
        --m_Asked;
        m_Messages.push_back(message->Data());
        m_Changed.notify_all();
    }
    void HandleDisconnected() override { Note(State::Closed); }
    void HandleClose() override { Note(State::Closed); }

    bool WaitConnected(std::chrono::seconds limit) {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait_for(lock, limit, [&] { return m_State != State::Connecting; });
        return m_State == State::Connected;
    }
    [[nodiscard]] bool Closed() {
        const std::lock_guard lock(m_Mutex);
        return m_State == State::Closed;
    }
    /// Whether, and why, the service said as it closed the connection that it gave this session's slot to a newcomer.
    [[nodiscard]] Vexar::TakeOver TakenOver() {
        const std::lock_guard lock(m_Mutex);
        return m_TakenOver;
    }
    /// Each message sent waits for one answer.
    void Send(std::string_view text) {
        std::unique_lock lock(m_Mutex);
        ++m_Asked;
        if (m_Connection) {
            const auto connection = m_Connection;
            lock.unlock();
            connection->Send(Base::AsBytes(text));
        }
    }
    /// Why the service's bytes were refused as no frame of this protocol (a length above the cap, a bad checksum),
    /// once they were.
    [[nodiscard]] std::optional<std::string> Refused() {
        const std::lock_guard lock(m_Mutex);
        const auto* tcp = dynamic_cast<const Net::Common::TCPConnection*>(m_Connection.get());
        return tcp ? tcp->Refused() : std::nullopt;
    }
    /// A frame came that answers no message.
    [[nodiscard]] bool Unasked() {
        const std::lock_guard lock(m_Mutex);
        return m_Unasked;
    }
    /// The session cannot go on: a frame came that answers no message, or the notice that the session was taken over.
    [[nodiscard]] bool Interrupted() {
        const std::lock_guard lock(m_Mutex);
        return m_Unasked || m_TakenOver != Vexar::TakeOver::None;
    }
    /// Readable once the session is interrupted.
    [[nodiscard]] int WakeDescriptor() const noexcept { return m_Wake.Descriptor(); }
    /// Nothing when the connection closes or the time runs out first, or when a frame has come that answers no
    /// message and none waits: the run stops at that protocol error, however long the answer waited for would take.
    std::optional<Base::Bytes> Next(std::chrono::seconds limit) {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait_for(lock, limit, [&] { return !m_Messages.empty() || m_State == State::Closed || m_Unasked; });
        if (m_Messages.empty()) {
            return std::nullopt;
        }
        Base::Bytes message = std::move(m_Messages.front());
        m_Messages.pop_front();
        return message;
    }

private:
    enum class State { Connecting, Connected, Closed };

    void Note(State state) {
        const std::lock_guard lock(m_Mutex);
        const State was = m_State;
        m_State = state == State::Connected && m_State == State::Closed ? State::Closed : state;
        if (m_State == State::Closed && was != State::Closed) {
            // A wait for the developer's next line ends: no line could be answered now.
            m_Wake.Signal();
        }
        m_Changed.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    State m_State = State::Connecting;
    Net::Common::ConnectionPtr m_Connection;
    std::deque<Base::Bytes> m_Messages;
    /// The answers owed: the messages sent, less the answers come.
    size_t m_Asked = 0;
    bool m_Unasked = false;
    Vexar::TakeOver m_TakenOver = Vexar::TakeOver::None;
    WakePipe m_Wake;
};

} // namespace Eval
