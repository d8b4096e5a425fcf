/*
 * Sends and receives IPv4 datagrams on a non-blocking socket, polling when a call would block.
 * Receive watches an eventfd beside the socket. Close sets a flag and writes to that eventfd, but
 * leaves both descriptors open until the destructor, so a receive under way never works on a
 * number that has been given back. The object must therefore outlive any call still running on it.
 */
#include "net/socket/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Net {
namespace {

int Checked(int result) {
    if (result < 0) {
        throw SocketException(SocketErrorFromErrno(errno));
    }
    return result;
}

// Goes through ToNative because the address bytes are private to IPAddress and IPEndPoint. The
// port only has to be in range and is dropped.
in_addr Ipv4(const IPAddress& address) {
    sockaddr_storage native{};
    IPEndPoint{address, 1}.ToNative(native);
    if (native.ss_family != AF_INET) {
        throw SocketException(SocketError::AddressFamilyNotSupported);
    }
    return reinterpret_cast<const sockaddr_in&>(native).sin_addr;
}

} // namespace

UdpSocket::UdpSocket()
    : m_Descriptor(Checked(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))),
      m_Wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_Wake < 0) {
        // Saved first, because close may change errno. The destructor does not run when a
        // constructor throws, so the socket has to be closed here.
        const int error = errno;
        close(m_Descriptor);
        throw SocketException(SocketErrorFromErrno(error));
    }
}

UdpSocket::~UdpSocket() {
    close(m_Descriptor);
    close(m_Wake);
}

void UdpSocket::Bind(const IPEndPoint& local) {
    sockaddr_storage native{};
    const socklen_t size = local.ToNative(native);
    Checked(bind(m_Descriptor, reinterpret_cast<const sockaddr*>(&native), size));
}

void UdpSocket::JoinGroup(const IPAddress& group) {
    ip_mreq request{};
    request.imr_multiaddr = Ipv4(group);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    Checked(setsockopt(m_Descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request));
}

void UdpSocket::EnableBroadcast() {
    const int on = 1;
    Checked(setsockopt(m_Descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on));
}

void UdpSocket::SendTo(Base::ByteView data, const IPEndPoint& remote) {
    sockaddr_storage native{};
    const socklen_t size = remote.ToNative(native);
    // A datagram goes out whole or not at all, so there is no remainder to track as with TCP.
    while (sendto(m_Descriptor, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&native),
                  size) < 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            throw SocketException(SocketErrorFromErrno(errno));
        }
        pollfd writable{m_Descriptor, POLLOUT, 0};
        // The result does not matter: the next sendto decides whether there is room.
        poll(&writable, 1, 100);
    }
}

std::optional<UdpSocket::Datagram> UdpSocket::Receive(std::chrono::milliseconds limit) {
    // Fixed once, so that interrupted or fruitless rounds do not stretch the limit. The socket is
    // tried before the time is checked, so a limit of 0 still fetches a datagram that is already
    // there.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_Closed) {
        Datagram datagram{Base::Bytes(MaxDatagram), {}};
        sockaddr_storage from{};
        socklen_t fromSize = sizeof from;
        const ssize_t count = recvfrom(m_Descriptor, datagram.Data.data(), datagram.Data.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        // A count of 0 is an empty datagram, not an end, and is returned like any other.
        if (count >= 0) {
            datagram.Data.resize(static_cast<size_t>(count));
            datagram.From = IPEndPoint::FromNative(reinterpret_cast<const sockaddr&>(from));
            return datagram;
        }
        if (errno != EAGAIN && errno != EINTR) {
            throw SocketException(SocketErrorFromErrno(errno));
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast above cuts fractions off, so 0.9 ms left counts as 0 and ends the wait.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd waits[] = {{m_Descriptor, POLLIN, 0}, {m_Wake, POLLIN, 0}};
        poll(waits, 2, static_cast<int>(left.count()));
    }
    return std::nullopt;
}

void UdpSocket::Close() noexcept {
    // The flag is set before the write, so a receiver that wakes finds it and leaves its loop. The
    // counter is never read back, so polls that start later return at once too.
    if (!m_Closed.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(m_Wake, &one, sizeof one);
    }
}

IPEndPoint UdpSocket::LocalEndPoint() const {
    sockaddr_storage native{};
    socklen_t size = sizeof native;
    Checked(getsockname(m_Descriptor, reinterpret_cast<sockaddr*>(&native), &size));
    return IPEndPoint::FromNative(reinterpret_cast<const sockaddr&>(native));
}

} // namespace Net
