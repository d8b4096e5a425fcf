/*
 * Runs a non-blocking TCP socket whose blocking calls are made of system calls and polls. Calls
 * pin the shared descriptor while they use it; Close takes it out of the socket and shuts it down,
 * so that a later pin finds nothing, and the number is given back when the last pin goes. Wait
 * pins afresh on each round, which is how a blocked call notices the close. SocketWaiter pins many
 * sockets in the same way and polls an eventfd beside them, so that Wake can end its wait.
 */
#include "net/socket/Socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Net {
namespace {

using namespace std::chrono_literals;

constexpr int SocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;

// A shutdown does not wake every kind of wait, so a long one looks at the socket this often.
constexpr std::chrono::milliseconds LongestPoll = 250ms;

// Must wrap the system call directly, since another call in between could overwrite errno.
int Checked(int result) {
    if (result < 0) {
        throw SocketException(SocketErrorFromErrno(errno));
    }
    return result;
}

// Reads errno too, so it has to come right after the failed call. An interrupted call counts the
// same as one that would block.
bool ShouldRetry() {
    return errno == EAGAIN || errno == EINTR;
}

void EnableOption(int descriptor, int level, int option) {
    const int on = 1;
    Checked(setsockopt(descriptor, level, option, &on, sizeof on));
}

// Storage has to stay declared before Size: members are initialised in that order, and the other
// way round would zero the address that ToNative had just written. Made without an end point, Size
// is the room that accept4 and getsockname may fill, and they replace it with the length used.
struct NativeAddress {
    sockaddr_storage Storage{};
    socklen_t Size = sizeof Storage;

    NativeAddress() = default;
    explicit NativeAddress(const IPEndPoint& endPoint) : Size(endPoint.ToNative(Storage)) {}
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&Storage); }
};

} // namespace

// Owns the number and closes it once, when the last shared_ptr to it goes. Until then the system
// cannot give the same number to another file or socket.
struct Socket::Descriptor {
    explicit Descriptor(int value) noexcept : Value(value) {}
    Descriptor(const Descriptor&) = delete;
    ~Descriptor() { close(Value); }

    int Value;
};

Socket::Socket(AddressFamily family)
    : Socket(Checked(socket(family == AddressFamily::IPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SocketFlags, 0))) {}

Socket::Socket(int descriptor) : m_Descriptor(std::make_shared<Descriptor>(descriptor)) {}

void Socket::SetNoDelay() {
    EnableOption(PinOrThrow()->Value, IPPROTO_TCP, TCP_NODELAY);
}

void Socket::Connect(const IPEndPoint& remote, Deadline deadline) {
    const auto descriptor = PinOrThrow();
    NativeAddress address(remote);
    // EINPROGRESS is the usual answer of a non-blocking connect: the attempt goes on, and the wait
    // below sees its end.
    if (connect(descriptor->Value, address.Get(), address.Size) < 0 && errno != EINPROGRESS) {
        throw SocketException(SocketErrorFromErrno(errno));
    }
    if (!Wait(POLLOUT, deadline)) {
        throw SocketException(SocketError::TimedOut);
    }
    int error = 0;
    socklen_t size = sizeof error;
    // Writable means only that the attempt is over. SO_ERROR tells how it ended, with 0 for a
    // connection.
    Checked(getsockopt(descriptor->Value, SOL_SOCKET, SO_ERROR, &error, &size));
    if (error != 0) {
        throw SocketException(SocketErrorFromErrno(error));
    }
    // Stored before the flag, so that a thread that sees Connected() true also sees the peer's
    // address.
    m_Remote = remote;
    m_Connected = true;
}

void Socket::Listen(const IPEndPoint& local, int backlog) {
    const auto descriptor = PinOrThrow();
    NativeAddress address(local);
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
    // It has no effect on a bind already made, so it comes first.
    EnableOption(descriptor->Value, SOL_SOCKET, SO_REUSEADDR);
    Checked(bind(descriptor->Value, address.Get(), address.Size));
    Checked(listen(descriptor->Value, backlog));
}

std::shared_ptr<Socket> Socket::Accept() {
    while (true) {
        const auto descriptor = PinOrThrow();
        NativeAddress address;
        // Tried before waiting: under a flood of connects the next one is there already, and a wait would cost a
        // call each.
        const int accepted = accept4(descriptor->Value, address.Get(), &address.Size, SocketFlags);
        if (accepted < 0 && ShouldRetry()) {
            Wait(POLLIN, NoDeadline);
            continue;
        }
        // The constructor is private, which rules out make_shared. Errors other than the two that
        // are retried are thrown here.
        std::shared_ptr<Socket> client(new Socket(Checked(accepted)));
        client->m_Remote = IPEndPoint::FromNative(*address.Get());
        client->m_Connected = true;
        return client;
    }
}

void Socket::Send(Base::ByteView data) {
    const auto descriptor = PinOrThrow();
    while (!data.empty()) {
        const ssize_t sent = send(descriptor->Value, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            // The system may take only a part: of 1000 bytes with 600 sent, the last 400 go round
            // again.
            data = data.subspan(static_cast<size_t>(sent));
        } else if (ShouldRetry()) {
            // Throws OperationAborted once the socket is closed here, which ends a send that is
            // stuck on a full buffer.
            Wait(POLLOUT, NoDeadline);
        } else {
            throw SocketException(SocketErrorFromErrno(errno));
        }
    }
}

size_t Socket::SendNow(Base::ByteView data) noexcept {
    const auto descriptor = Pin();
    if (!descriptor || data.empty()) {
        return 0;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
    // end the process by default.
    const ssize_t sent = send(descriptor->Value, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent > 0 ? static_cast<size_t>(sent) : 0;
}

void Socket::WaitUntilReadable(std::chrono::milliseconds limit) {
    // The result is dropped, so the caller learns from Receive whether bytes came or the limit
    // passed.
    Wait(POLLIN, Deadline::clock::now() + limit);
}

Socket::Received Socket::Receive(std::span<uint8_t> buffer) noexcept {
    const auto descriptor = Pin();
    if (!descriptor) {
        return {.Error = SocketError::OperationAborted};
    }
    const ssize_t count = recv(descriptor->Value, buffer.data(), buffer.size(), 0);
    if (count < 0) {
        return {.Error = ShouldRetry() ? SocketError::WouldBlock : SocketErrorFromErrno(errno)};
    }
    return {.Count = static_cast<size_t>(count)};
}

size_t Socket::Available() const noexcept {
    const auto descriptor = Pin();
    int count = 0;
    if (!descriptor || ioctl(descriptor->Value, FIONREAD, &count) != 0 || count < 0) {
        return 0;
    }
    return static_cast<size_t>(count);
}

void Socket::Close() noexcept {
    const std::lock_guard lock(m_Mutex);
    // Moving empties m_Descriptor, so a second Close does nothing. The shutdown wakes threads that
    // still hold a pin, and the number is closed only after the last of them lets go.
    if (const auto descriptor = std::move(m_Descriptor)) {
        shutdown(descriptor->Value, SHUT_RDWR);
    }
}

IPEndPoint Socket::LocalEndPoint() const {
    NativeAddress address;
    Checked(getsockname(PinOrThrow()->Value, address.Get(), &address.Size));
    return IPEndPoint::FromNative(*address.Get());
}

std::shared_ptr<const Socket::Descriptor> Socket::Pin() const noexcept {
    const std::lock_guard lock(m_Mutex);
    return m_Descriptor;
}

std::shared_ptr<const Socket::Descriptor> Socket::PinOrThrow() const {
    auto descriptor = Pin();
    if (!descriptor) {
        throw SocketException(SocketError::OperationAborted);
    }
    return descriptor;
}

// True means that poll reported something, which may be an error or a hang-up as well as the event
// asked for; the caller's next system call finds out. It polls at least once, even when the
// deadline has passed.
bool Socket::Wait(short events, Deadline deadline) const {
    do {
        // Rounded up, so that the last fraction of a millisecond is waited out and not spun
        // through with zero timeouts. With 600 ms left the rounds take about 250, 250 and 100 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Deadline::clock::now());
        const auto descriptor = PinOrThrow();
        pollfd request{descriptor->Value, events, 0};
        if (poll(&request, 1, static_cast<int>(std::clamp(left, 0ms, LongestPoll).count())) > 0) {
            return true;
        }
    } while (Deadline::clock::now() < deadline);
    return false;
}

SocketWaiter::SocketWaiter() : m_Event(Checked(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))) {}

SocketWaiter::~SocketWaiter() {
    close(m_Event);
}

void SocketWaiter::Wait(std::span<const SocketPtr> sockets, std::chrono::milliseconds limit,
                        std::vector<State>& states) {
    using Kind = State::Kind;
    // Pinned for the wait, so that no descriptor number is given to another socket meanwhile.
    std::vector<std::shared_ptr<const Socket::Descriptor>> pinned;
    std::vector<pollfd> requests;
    pinned.reserve(sockets.size());
    requests.reserve(sockets.size() + 1);
    states.assign(sockets.size(), {});
    bool settled = false;
    for (size_t i = 0; i < sockets.size(); ++i) {
        pinned.push_back(sockets[i]->Pin());
        // poll skips an entry with a negative descriptor, so a closed socket keeps its place and
        // requests[i] still belongs to sockets[i].
        requests.push_back({pinned.back() ? pinned.back()->Value : -1, POLLIN, 0});
        if (!pinned.back()) {
            states[i].What = Kind::ClosedHere;
            settled = true;
        }
    }
    requests.push_back({m_Event, POLLIN, 0});
    // With a closed socket found, the poll only looks and does not wait, so the others are still
    // reported. A negative limit becomes 0, as poll would take it for no limit.
    if (poll(requests.data(), requests.size(), settled ? 0 : static_cast<int>(std::max(limit, 0ms).count())) <= 0) {
        return;
    }
    if (requests.back().revents != 0) {
        uint64_t count = 0;
        // Reading sets the counter back to zero. Three wakes before a wait add up to 3 and end
        // that one wait, not three.
        static_cast<void>(read(m_Event, &count, sizeof count));
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
        if (requests[i].fd < 0 || requests[i].revents == 0) {
            continue;
        }
        uint8_t byte = 0;
        // Peeking leaves the byte in place and tells data, the peer's close and a failure apart,
        // which the poll flags alone do not. If there is nothing after all, the state stays
        // Waiting.
        const ssize_t peeked = recv(requests[i].fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked > 0) {
            states[i].What = Kind::Data;
        } else if (peeked == 0) {
            states[i].What = Kind::PeerClosed;
        } else if (!ShouldRetry()) {
            states[i] = {Kind::Failed, SocketErrorFromErrno(errno)};
        }
    }
}

bool SocketWaiter::WaitForEnd(const SocketPtr& socket, std::chrono::milliseconds limit) {
    const auto pinned = socket->Pin();
    if (!pinned) {
        return true;
    }
    // POLLIN is not asked for, so unread data does not end the wait; poll reports errors and
    // hang-ups unasked.
    std::array<pollfd, 2> requests{{{pinned->Value, POLLRDHUP, 0}, {m_Event, POLLIN, 0}}};
    if (poll(requests.data(), requests.size(), static_cast<int>(std::max(limit, 0ms).count())) <= 0) {
        return false;
    }
    if (requests[1].revents != 0) {
        uint64_t count = 0;
        static_cast<void>(read(m_Event, &count, sizeof count));
    }
    return requests[0].revents != 0;
}

void SocketWaiter::Wake() noexcept {
    const uint64_t one = 1;
    static_cast<void>(write(m_Event, &one, sizeof one));
}

} // namespace Net
