#pragma once

#include "base/Bytes.h"
#include "net/socket/IPAddress.h"
#include "net/socket/SocketError.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Net {

/// When a wait on the network gives up. It is real time, which runs on while frames do not.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline NoDeadline = Deadline::max();

/// A TCP socket. Any thread may close it while others use it: they wake and fail with OperationAborted, and the
/// descriptor is given up only when the last of them has left. Failures are thrown as SocketException.
class Socket {
public:
    struct Received {
        size_t Count = 0;
        SocketError Error = SocketError::Success;
    };

    explicit Socket(AddressFamily family);

    /// Switches the small-packet delay off.
    void SetNoDelay();
    void Connect(const IPEndPoint& remote, Deadline deadline = NoDeadline);
    void Listen(const IPEndPoint& local, int backlog);
    /// Waits for the next client.
    [[nodiscard]] std::shared_ptr<Socket> Accept();

    /// Writes all of it, waiting for room as long as it takes.
    void Send(Base::ByteView data);
    /// Writes what the system takes at once, never waiting or throwing, and answers how much that was: none once
    /// closed or failed.
    [[nodiscard]] size_t SendNow(Base::ByteView data) noexcept;
    void WaitUntilReadable(std::chrono::milliseconds limit);
    /// Never waits or throws. No bytes and no error is the peer's close; `buffer` must not be empty.
    [[nodiscard]] Received Receive(std::span<uint8_t> buffer) noexcept;

    /// How many bytes have come and wait to be read; 0 once closed.
    [[nodiscard]] size_t Available() const noexcept;
    /// Shuts both directions down.
    void Close() noexcept;

    [[nodiscard]] bool IsClosed() const noexcept { return Pin() == nullptr; }
    /// It has reached a peer and has not been closed here.
    [[nodiscard]] bool Connected() const noexcept { return m_Connected && !IsClosed(); }
    [[nodiscard]] IPEndPoint LocalEndPoint() const;
    /// Known once connected, and kept after the close.
    [[nodiscard]] const IPEndPoint& RemoteEndPoint() const noexcept { return m_Remote; }

private:
    friend class SocketWaiter;
    struct Descriptor;

    explicit Socket(int descriptor);
    [[nodiscard]] std::shared_ptr<const Descriptor> Pin() const noexcept;
    [[nodiscard]] std::shared_ptr<const Descriptor> PinOrThrow() const;
    bool Wait(short events, Deadline deadline) const;

    mutable std::mutex m_Mutex;
    std::shared_ptr<const Descriptor> m_Descriptor;
    std::atomic<bool> m_Connected = false;
    IPEndPoint m_Remote;
};

using SocketPtr = std::shared_ptr<Socket>;

/// Waits on many sockets at once, so that one thread can watch peers by the hundred that have sent nothing yet. Any
/// thread may wake it.
class SocketWaiter {
public:
    /// What a watched socket has come to.
    struct State {
        enum class Kind { Waiting, Data, PeerClosed, Failed, ClosedHere };
        Kind What = Kind::Waiting;
        SocketError Error = SocketError::Success;
    };

    SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;
    ~SocketWaiter();

    /// Waits up to `limit` for one of them to have bytes to read, an end or a failure, or until woken, and tells what
    /// each has come to. Reads nothing from them.
    void Wait(std::span<const SocketPtr> sockets, std::chrono::milliseconds limit, std::vector<State>& states);
    /// Waits up to `limit` for the peer of one socket to end its side or fail, however much it has sent first, or
    /// until woken: true when it has, or the socket is closed here. Reads nothing from it.
    [[nodiscard]] bool WaitForEnd(const SocketPtr& socket, std::chrono::milliseconds limit);
    /// Ends the wait under way, or else the next one, at once.
    void Wake() noexcept;

private:
    int m_Event = -1;
};

} // namespace Net
