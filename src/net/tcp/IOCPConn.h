// The receive loop that connections and the key exchange share, with its pools.
#pragma once

#include "base/Bytes.h"
#include "base/Exception.h"
#include "net/socket/Socket.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Net::Common {

struct PeerLogs;

/// Where a reader's next read goes: up to Count bytes, which is never 0, from Offset on.
struct ReadContext {
    Base::Bytes Buffer;
    size_t Offset = 0;
    size_t Count = 0;
};

/// The pool of receive buffers. Any thread.
class BufferManager {
public:
    static constexpr size_t BufferSize = 4096;

    [[nodiscard]] static Base::Bytes Pop();
    /// Keeps only a buffer of the standard size.
    static void Push(Base::Bytes buffer);
    /// Gives the context a buffer and arms it for all of that.
    static void Alloc(ReadContext& context);
    static void Free(ReadContext& context);
};

/// The pool of read contexts, each handed out with a buffer. Any thread.
class SocketAsyncEventArgsPool {
public:
    [[nodiscard]] static std::unique_ptr<ReadContext> Get();
    static void Release(std::unique_ptr<ReadContext> context);
};

/// A reader of a socket, called on its receive thread.
class IIOCP {
public:
    virtual ~IIOCP() = default;

    [[nodiscard]] virtual const SocketPtr& Socket() const = 0;
    /// Prepares the context for the first read.
    virtual void IOCPInitialize(ReadContext& context) = 0;
    /// `length` bytes have arrived at the context's offset. Arms the next read, or answers false to stop.
    virtual bool IOCPReceived(size_t length, ReadContext& context) = 0;
    /// Reading has ended through an error, the deadline or the peer's close.
    virtual void IOCPClose() = 0;
    /// What the peer sent is no frame of this protocol: a length out of range, a bad checksum, a body that does not
    /// unpack. Reading ends, and IOCPClose follows.
    virtual void IOCPRefused(const Base::InvalidDataException& error) { static_cast<void>(error); }
    /// How many whole messages have arrived. A reader with an idle limit is idle while this stands still, whatever
    /// bytes come, so that a peer cannot hold it with a frame sent a byte at a time.
    [[nodiscard]] virtual uint64_t MessagesCompleted() const noexcept { return 0; }
    /// The server's logs of its peers, where the end of reading is counted; none for a client's own connection.
    [[nodiscard]] virtual PeerLogs* Logs() const noexcept { return nullptr; }
};

/// No limit on how long a peer may stay silent.
inline constexpr std::chrono::milliseconds NoIdleLimit = std::chrono::milliseconds::max();

/// What an idle limit is counted by: a time that never goes back, from any thread.
using IdleClock = std::chrono::nanoseconds (*)();
/// The system's steady clock, which runs on whatever the frames do.
[[nodiscard]] std::chrono::nanoseconds SteadyTime() noexcept;

class IOCPConn {
public:
    /// Reads on a new thread, which keeps the reader alive. It ends quietly once the socket is closed on this side.
    /// Reading fails at the deadline, or once no whole message has arrived for `idleLimit` by `idleClock`.
    static void Start(std::shared_ptr<IIOCP> reader, Deadline deadline = NoDeadline,
                      std::chrono::milliseconds idleLimit = NoIdleLimit, IdleClock idleClock = SteadyTime);
    /// Ends a reader; what it throws is logged.
    static void Close(IIOCP& reader) noexcept;
    static void Close(const SocketPtr& socket) noexcept;
};

/// Readers that wait, all on one thread, until their peer sends its first bytes; each then reads on a thread of its own
/// as IOCPConn::Start does. A server's peers may connect by the thousand each second and never send: a thread made and
/// ended for each would cost more than accepting them, and let the listener's backlog fill. A reader whose peer closes
/// or fails before sending, whose socket is closed on this side, or whose deadline passes, ends there as it would on
/// a thread of its own.
class IOCPLobby {
public:
    /// Its thread holds it until Stop.
    [[nodiscard]] static std::shared_ptr<IOCPLobby> Start();
    IOCPLobby();
    IOCPLobby(const IOCPLobby&) = delete;
    IOCPLobby& operator=(const IOCPLobby&) = delete;
    ~IOCPLobby();

    /// Any thread. A reader added after Stop is closed at once.
    void Add(std::shared_ptr<IIOCP> reader, Deadline deadline);
    /// Closes the sockets of those that wait, which end quietly, and ends the thread. Any thread.
    void Stop();

private:
    struct Waiting;
    void Run();

    std::mutex m_Mutex;
    std::vector<Waiting> m_Added;
    bool m_Stopped = false;
    SocketWaiter m_Waiter;
};

/// Nobody joins a network thread, since any of them may be the one that closes: `work` must own what it uses.
void StartNetworkThread(const char* name, std::function<void()> work);

} // namespace Net::Common
