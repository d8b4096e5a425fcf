#include "net/socket/Socket.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Net {
namespace {

using namespace std::chrono_literals;

constexpr int SocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;

// A shutdown does not wake every kind of wait, so a long one looks at the socket this often.
constexpr std::chrono::milliseconds LongestPoll = 250ms;

int Checked(int result) {
    if (result < 0) {
        throw SocketException(SocketErrorFromErrno(errno));
    }
    return result;
}

bool ShouldRetry() {
    return errno == EAGAIN || errno == EINTR;
}

void EnableOption(int descriptor, int level, int option) {
    const int on = 1;
    Checked(setsockopt(descriptor, level, option, &on, sizeof on));
}

struct NativeAddress {
    sockaddr_storage Storage{};
    socklen_t Size = sizeof Storage;

    NativeAddress() = default;
    explicit NativeAddress(const IPEndPoint& endPoint) : Size(endPoint.ToNative(Storage)) {}
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&Storage); }
};

} // namespace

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
    if (connect(descriptor->Value, address.Get(), address.Size) < 0 && errno != EINPROGRESS) {
        throw SocketException(SocketErrorFromErrno(errno));
    }
    if (!Wait(POLLOUT, deadline)) {
        throw SocketException(SocketError::TimedOut);
    }
    int error = 0;
    socklen_t size = sizeof error;
    Checked(getsockopt(descriptor->Value, SOL_SOCKET, SO_ERROR, &error, &size));
    if (error != 0) {
        throw SocketException(SocketErrorFromErrno(error));
    }
    m_Remote = remote;
    m_Connected = true;
}

void Socket::Listen(const IPEndPoint& local, int backlog) {
    const auto descriptor = PinOrThrow();
    NativeAddress address(local);
    EnableOption(descriptor->Value, SOL_SOCKET, SO_REUSEADDR);
    Checked(bind(descriptor->Value, address.Get(), address.Size));
    Checked(listen(descriptor->Value, backlog));
}

std::shared_ptr<Socket> Socket::Accept() {
    while (true) {
        Wait(POLLIN, NoDeadline);
        const auto descriptor = PinOrThrow();
        NativeAddress address;
        const int accepted = accept4(descriptor->Value, address.Get(), &address.Size, SocketFlags);
        if (accepted < 0 && ShouldRetry()) {
            continue;
        }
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
            data = data.subspan(static_cast<size_t>(sent));
        } else if (ShouldRetry()) {
            Wait(POLLOUT, NoDeadline);
        } else {
            throw SocketException(SocketErrorFromErrno(errno));
        }
    }
}

void Socket::WaitUntilReadable(std::chrono::milliseconds limit) {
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

bool Socket::Wait(short events, Deadline deadline) const {
    do {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Deadline::clock::now());
        const auto descriptor = PinOrThrow();
        pollfd request{descriptor->Value, events, 0};
        if (poll(&request, 1, static_cast<int>(std::clamp(left, 0ms, LongestPoll).count())) > 0) {
            return true;
        }
    } while (Deadline::clock::now() < deadline);
    return false;
}

} // namespace Net
