/*
 * Runs the blocking receive loops of network connections, one detached thread to a reader, and
 * parks readers whose peer has yet to send on one shared thread. A reading thread takes a pooled
 * context, lets the reader arm it, then alternates between filling the armed room from the socket
 * and handing the byte count back, until the reader stops, the peer closes or something fails. The
 * lobby polls its sockets together and moves a reader on to such a thread once data shows.
 * Mutex-guarded fields pass new readers and the stop flag to the lobby's thread.
 */
#include "net/tcp/IOCPConn.h"

#include "base/Exception.h"
#include "base/async/Threads.h"
#include "net/tcp/FreeList.h"
#include "net/tcp/PeerLog.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <thread>

namespace Net::Common {
namespace {

using namespace std::chrono_literals;

// The longest one wait lasts, and so about how late a passed deadline or idle limit is noticed on
// a silent socket.
constexpr auto ReadableWait = 50ms;
constexpr auto PauseBetweenPasses = 1ms;

/// Takes what the socket has, as far as there is room. A failure that follows data is left for the next pass.
Socket::Received ReadAvailable(Socket& socket, ReadContext& context) {
    // The room is exactly what the reader armed, so bytes beyond it stay in the socket for whoever
    // reads next. It must not be empty: zero bytes without an error is what ReceiveLoop takes for
    // the peer's close.
    const auto room = std::span(context.Buffer).subspan(context.Offset, context.Count);
    size_t total = 0;
    while (total < room.size()) {
        const Socket::Received read = socket.Receive(room.subspan(total));
        if (read.Count == 0) {
            // With 100 bytes already taken, an error or close is dropped here and 100 is returned;
            // the next pass meets it again with a total of 0 and reports it.
            return total == 0 ? read : Socket::Received{total};
        }
        total += read.Count;
    }
    return {total};
}

/// When a reader that has just completed a message becomes idle, by its idle clock.
class IdleTimer {
public:
    IdleTimer(std::chrono::milliseconds limit, IdleClock clock) : m_Limit(limit), m_Clock(clock) { Restart(); }

    void Restart() {
        // NoIdleLimit is the largest millisecond count, which would overflow when converted to
        // nanoseconds and added to the clock, so it must never reach the sum.
        if (m_Limit != NoIdleLimit) {
            m_End = m_Clock() + m_Limit;
        }
    }
    [[nodiscard]] bool Idle() const { return m_Limit != NoIdleLimit && m_Clock() >= m_End; }

private:
    const std::chrono::milliseconds m_Limit;
    const IdleClock m_Clock;
    std::chrono::nanoseconds m_End{0};
};

/// True when the reader asked to stop, false when the peer has closed.
bool ReceiveLoop(IIOCP& reader, ReadContext& context, Deadline deadline, IdleTimer idle) {
    Socket& socket = *reader.Socket();
    uint64_t completed = reader.MessagesCompleted();
    while (Deadline::clock::now() < deadline && !idle.Idle()) {
        socket.WaitUntilReadable(ReadableWait);
        const auto [count, error] = ReadAvailable(socket, context);
        // Nothing came within the wait: go round again so that the deadline and the idle clock are
        // checked.
        if (error == SocketError::WouldBlock) {
            continue;
        }
        if (error != SocketError::Success) {
            throw SocketException(error);
        }
        if (count == 0) {
            return false;
        }
        if (!reader.IOCPReceived(count, context)) {
            return true;
        }
        // Only a finished message moves the idle limit on. One pass may complete several or none,
        // so the count is compared for change, not for a step of one.
        if (const uint64_t now = reader.MessagesCompleted(); now != completed) {
            completed = now;
            idle.Restart();
        }
        // Holds a reader to at most about a thousand passes a second; with 4096 bytes armed each
        // time, that is some 4 MB a second.
        std::this_thread::sleep_for(PauseBetweenPasses);
    }
    // The deadline and the idle limit both end here, and Read handles them like any other socket
    // error.
    throw SocketException(SocketError::TimedOut);
}

/// A server's peers may reconnect and reset by the thousand each second: their ends are counted, not each logged.
void Ended(const IIOCP& reader, const std::string& why, Engine::LogType otherwise = Engine::LogType::Log) {
    NotePeer(reader.Logs(), &PeerLogs::ReadingEnded, otherwise, [&] {
        const IPEndPoint& remote = reader.Socket()->RemoteEndPoint();
        return fmt::format("{} from {}:{}", why, remote.Address.ToString(), remote.Port);
    });
}

void Read(IIOCP& reader, ReadContext& context, Deadline deadline, const IdleTimer& idle) {
    try {
        // A reader that asked to stop is not closed, since its socket may go on to serve another
        // reader, as after a key exchange. A socket already closed on this side needs no log
        // either.
        if (ReceiveLoop(reader, context, deadline, idle) || reader.Socket()->IsClosed()) {
            return;
        }
        Ended(reader, "IOCP: remote host shut down connection");
    } catch (const SocketException& error) {
        if (reader.Socket()->IsClosed()) {
            return;
        }
        Ended(reader, fmt::format("IOCP receive error: {}", ToString(error.Error())));
    } catch (const Base::InvalidDataException& error) {
        // Guarded on its own, because a throw from inside a catch block skips the catch blocks
        // beside it, and the log and the close below would be missed.
        Engine::LogExceptions([&] { reader.IOCPRefused(error); });
        // What the peer sent is no frame of this protocol: the peer's fault, counted and not traced.
        Ended(reader, error.what(), Engine::LogType::Error);
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
    }
    IOCPConn::Close(reader);
}

} // namespace

Base::Bytes BufferManager::Pop() {
    Base::Bytes buffer = FreeList<Base::Bytes>::Take();
    // Pooled buffers already have this size, so only a fresh one is really resized.
    buffer.resize(BufferSize);
    return buffer;
}

void BufferManager::Push(Base::Bytes buffer) {
    // A reader may have grown its buffer for a long message, as KeyExchangeStep::BeginBody can;
    // such a buffer is freed here.
    if (buffer.size() == BufferSize) {
        FreeList<Base::Bytes>::Put(std::move(buffer));
    }
}

void BufferManager::Alloc(ReadContext& context) {
    context = {Pop(), 0, BufferSize};
}

void BufferManager::Free(ReadContext& context) {
    // Leaves the context empty with nothing armed, so an idle context holds no buffer. Freeing it
    // twice is harmless, as Push drops an empty buffer.
    Push(std::exchange(context, {}).Buffer);
}

std::unique_ptr<ReadContext> SocketAsyncEventArgsPool::Get() {
    auto context = FreeList<std::unique_ptr<ReadContext>>::Take();
    if (!context) {
        context = std::make_unique<ReadContext>();
    }
    BufferManager::Alloc(*context);
    return context;
}

void SocketAsyncEventArgsPool::Release(std::unique_ptr<ReadContext> context) {
    // The buffer goes back first, while the context is still owned here. The context must not be
    // null.
    BufferManager::Free(*context);
    FreeList<std::unique_ptr<ReadContext>>::Put(std::move(context));
}

std::chrono::nanoseconds SteadyTime() noexcept {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void IOCPConn::Start(std::shared_ptr<IIOCP> reader, Deadline deadline, std::chrono::milliseconds idleLimit,
                     IdleClock idleClock) {
    StartNetworkThread("IOCPConn", [reader = std::move(reader), deadline, idleLimit, idleClock] {
        auto context = SocketAsyncEventArgsPool::Get();
        reader->IOCPInitialize(*context);
        // The timer is made on the new thread, so the idle limit counts from the start of reading.
        Read(*reader, *context, deadline, IdleTimer(idleLimit, idleClock));
        SocketAsyncEventArgsPool::Release(std::move(context));
    });
}

void IOCPConn::Close(IIOCP& reader) noexcept {
    Engine::LogExceptions([&] { reader.IOCPClose(); });
}

void IOCPConn::Close(const SocketPtr& socket) noexcept {
    if (socket) {
        socket->Close();
    }
}

struct IOCPLobby::Waiting {
    std::shared_ptr<IIOCP> Reader;
    Deadline Until;
};

// Defined here, where Waiting is complete, because the vector of it cannot be destroyed while the
// type is only declared.
IOCPLobby::IOCPLobby() = default;
IOCPLobby::~IOCPLobby() = default;

std::shared_ptr<IOCPLobby> IOCPLobby::Start() {
    auto lobby = std::make_shared<IOCPLobby>();
    StartNetworkThread("IOCPLobby", [lobby] { lobby->Run(); });
    return lobby;
}

void IOCPLobby::Add(std::shared_ptr<IIOCP> reader, Deadline deadline) {
    // The flag is tested under the lock that Run holds when it collects new readers and reads the
    // flag. A reader is therefore either collected before the lobby ends or turned away here,
    // never left behind in the list.
    std::unique_lock lock(m_Mutex);
    if (m_Stopped) {
        lock.unlock();
        IOCPConn::Close(reader->Socket());
        return;
    }
    m_Added.push_back({std::move(reader), deadline});
    lock.unlock();
    // Without this, a new reader could go up to 250 ms before its socket is watched.
    m_Waiter.Wake();
}

void IOCPLobby::Stop() {
    {
        const std::lock_guard lock(m_Mutex);
        m_Stopped = true;
    }
    // The caller does not wait: the lobby's own thread closes the sockets on its next pass.
    m_Waiter.Wake();
}

void IOCPLobby::Run() {
    using Kind = SocketWaiter::State::Kind;
    // A wait this long at most, so that a deadline is kept to within it.
    constexpr auto LongestWait = 250ms;
    std::vector<Waiting> waiting;
    std::vector<SocketPtr> sockets;
    std::vector<SocketWaiter::State> states;
    while (true) {
        bool stopped = false;
        {
            const std::lock_guard lock(m_Mutex);
            std::ranges::move(m_Added, std::back_inserter(waiting));
            m_Added.clear();
            stopped = m_Stopped;
        }
        if (stopped) {
            for (const Waiting& reader : waiting) {
                // Only the socket is closed; the reader's IOCPClose is not called.
                IOCPConn::Close(reader.Reader->Socket());
            }
            return;
        }
        // Built afresh in the order of the waiting list, so that states[i] below speaks of
        // waiting[i].
        sockets.clear();
        auto soonest = Deadline::clock::now() + LongestWait;
        for (const Waiting& reader : waiting) {
            sockets.push_back(reader.Reader->Socket());
            soonest = std::min(soonest, reader.Until);
        }
        // Rounded up, since 0.4 ms left would otherwise become a wait of 0 and the loop would spin
        // until the deadline. A deadline 80 ms away gives a wait of about 80 ms, one an hour away
        // 250 ms.
        m_Waiter.Wait(sockets, std::chrono::ceil<std::chrono::milliseconds>(soonest - Deadline::clock::now()), states);
        const auto now = Deadline::clock::now();
        // Those that leave are let go after the pass, outside any lock.
        std::vector<Waiting> kept;
        std::vector<Waiting> left;
        for (size_t i = 0; i < waiting.size(); ++i) {
            IIOCP& reader = *waiting[i].Reader;
            switch (states[i].What) {
            case Kind::Data:
                try {
                    // The deadline goes along unchanged, so time spent in the lobby counts against
                    // it. If it has already passed, ReceiveLoop times out before its first read.
                    IOCPConn::Start(waiting[i].Reader, waiting[i].Until);
                } catch (const std::exception& error) {
                    // No thread to read on, as when the system has none left under a flood: this peer is let go,
                    // and the lobby goes on for the others.
                    Ended(reader, fmt::format("IOCP: no thread to read on: {}", error.what()));
                    IOCPConn::Close(reader);
                }
                break;
            case Kind::PeerClosed:
                Ended(reader, "IOCP: remote host shut down connection");
                IOCPConn::Close(reader);
                break;
            case Kind::Failed:
                Ended(reader, fmt::format("IOCP receive error: {}", ToString(states[i].Error)));
                IOCPConn::Close(reader);
                break;
            case Kind::ClosedHere:
                break;
            case Kind::Waiting:
                if (now < waiting[i].Until) {
                    kept.push_back(std::move(waiting[i]));
                    // Goes to the next reader, past the push below: each entry is moved into
                    // exactly one of the two lists.
                    continue;
                }
                Ended(reader, fmt::format("IOCP receive error: {}", ToString(SocketError::TimedOut)));
                IOCPConn::Close(reader);
                break;
            }
            left.push_back(std::move(waiting[i]));
        }
        waiting = std::move(kept);
    }
}

void StartNetworkThread(const char* name, std::function<void()> work) {
    // An exception that escaped a thread's function would end the whole process, so it is logged
    // here instead.
    Base::StartDetachedThread(name, [work = std::move(work)] { Engine::LogExceptions(work); });
}

} // namespace Net::Common
