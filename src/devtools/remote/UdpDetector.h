#pragma once

#include "base/Event.h"
#include "net/socket/UdpSocket.h"
#include "net/tcp/PeerLog.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Vexar {

/// Listens for discovery datagrams on a port, as a member of the discovery multicast group, and hands their texts to
/// its subscribers on its own thread. At most five datagrams a second are taken; the rest wait in the socket. Any host
/// on the network may send them, for hours: what is sent and what fails is counted, and only some of it logged.
class UdpDetector {
public:
    static constexpr const char* GroupCastAddress = "238.255.255.255";
    static constexpr std::chrono::milliseconds Pause{200};

    /// Throws SocketException when the port is taken.
    UdpDetector(int localPort, int remotePort);
    UdpDetector(const UdpDetector&) = delete;
    UdpDetector& operator=(const UdpDetector&) = delete;
    ~UdpDetector();

    /// Each datagram's text, on the detector's thread.
    Base::Event<const std::string&> MessageReceived;

    void Start();
    /// Ends the thread and closes the socket. Safe to call again.
    void Stop();

    void Send(const std::string& message, const std::string& ip, int port);
    [[nodiscard]] int RemotePort() const noexcept { return m_RemotePort; }
    [[nodiscard]] Net::IPEndPoint LocalEndPoint() const { return m_UdpClient->LocalEndPoint(); }

    /// The first IPv4 address that the device's own host name resolves to.
    [[nodiscard]] static std::optional<std::string> GetLocalIP();

private:
    void Run();

    std::unique_ptr<Net::UdpSocket> m_UdpClient;
    const int m_RemotePort;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    Net::Common::PeerLog m_Sent{"sent", Engine::LogType::Log};
    Net::Common::PeerLog m_Failed{"failed", Engine::LogType::Warning};
};

} // namespace Vexar
