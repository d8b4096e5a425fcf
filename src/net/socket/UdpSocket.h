#pragma once

#include "base/Bytes.h"
#include "net/socket/IPAddress.h"
#include "net/socket/SocketError.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace Net {

/// An IPv4 datagram socket. One thread receives and sends; any thread may close it, which wakes a waiting receive.
/// Failures are thrown as SocketException.
class UdpSocket {
public:
    struct Datagram {
        Base::Bytes Data;
        IPEndPoint From;
    };

    UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    /// Port 0 takes a free one. A port that another socket holds is refused.
    void Bind(const IPEndPoint& local);
    /// Receives what is sent to the group, on the interface that the routing table gives it.
    void JoinGroup(const IPAddress& group);
    void EnableBroadcast();

    void SendTo(Base::ByteView data, const IPEndPoint& remote);
    /// The next datagram, or nothing when `limit` passes or the socket is closed first. Datagrams longer than
    /// MaxDatagram are cut.
    [[nodiscard]] std::optional<Datagram> Receive(std::chrono::milliseconds limit);

    /// Only the first call acts.
    void Close() noexcept;
    [[nodiscard]] bool IsClosed() const noexcept { return m_Closed; }
    [[nodiscard]] IPEndPoint LocalEndPoint() const;

    static constexpr size_t MaxDatagram = 65507;

private:
    int m_Descriptor = -1;
    /// Written by Close, to wake a receive.
    int m_Wake = -1;
    std::atomic<bool> m_Closed = false;
};

} // namespace Net
