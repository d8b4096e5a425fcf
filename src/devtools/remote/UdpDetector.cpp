#include "devtools/remote/UdpDetector.h"

#include "base/ErrorText.h"
#include "base/async/Threads.h"
#include "base/text/Format.h"
#include "base/text/Utf.h"
#include "platform/engine/Log.h"

#include <pthread.h>
#include <unistd.h>

namespace Vexar {

UdpDetector::UdpDetector(int localPort, int remotePort)
    : m_UdpClient(std::make_unique<Net::UdpSocket>()), m_RemotePort(remotePort) {
    m_UdpClient->Bind({Net::IPAddress::Any(), localPort});
    m_UdpClient->JoinGroup(*Net::IPAddress::TryParse(GroupCastAddress));
    m_UdpClient->EnableBroadcast();
    Engine::Log::Info(Base::Format("Udp detector joined multicast group: {0}", GroupCastAddress));
}

UdpDetector::~UdpDetector() {
    Stop();
}

void UdpDetector::Start() {
    if (m_Thread.joinable()) {
        return;
    }
    Engine::Log::Info("Udp detector start: " + m_UdpClient->LocalEndPoint().ToString());
    m_Thread = std::thread(Base::ThreadBody([this] {
        pthread_setname_np(pthread_self(), "UdpDetector");
        Run();
    }));
}

void UdpDetector::Stop() {
    {
        const std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    m_UdpClient->Close();
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) {
        m_Thread.join();
    }
}

void UdpDetector::Run() {
    std::unique_lock lock(m_Mutex);
    while (!m_Stopping) {
        lock.unlock();
        try {
            if (auto datagram = m_UdpClient->Receive(std::chrono::hours(1)); datagram && !datagram->Data.empty()) {
                const std::string text =
                    Base::SanitizeUtf8({reinterpret_cast<const char*>(datagram->Data.data()), datagram->Data.size()});
                MessageReceived.Raise(text);
            }
        } catch (...) {
            // A requester's bad address or a failed send: the requester's doing, or the network's, not a fault of
            // this program, so without a stack.
            // What the requester sent may be in it: the terminal log escapes it.
            m_Failed.Note([] { return Base::TextOf(std::current_exception()).Message; });
        }
        lock.lock();
        m_Wake.wait_for(lock, Pause, [this] { return m_Stopping; });
    }
}

void UdpDetector::Send(const std::string& message, const std::string& ip, int port) {
    const auto address = Net::IPAddress::TryParse(ip);
    if (!address) {
        throw Base::FormatException("'" + ip + "' is not an IP address.");
    }
    m_UdpClient->SendTo(Base::AsBytes(message), {*address, port});
    m_Sent.Note([&] { return "Send: " + message; });
}

std::optional<std::string> UdpDetector::GetLocalIP() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        throw Net::SocketException(Net::SocketErrorFromErrno(errno));
    }
    for (const auto& address : Net::IPAddress::Resolve(name)) {
        if (address.Family() == Net::AddressFamily::IPv4) {
            return address.ToString();
        }
    }
    return std::nullopt;
}

} // namespace Vexar
