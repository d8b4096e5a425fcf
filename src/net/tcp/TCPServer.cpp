#include "net/tcp/TCPServer.h"

#include "net/BuildKeys.h"
#include "net/tcp/KeyExchange.h"
#include "net/tcp/Packs.h"
#include "net/tcp/Rsa.h"
#include "net/tcp/TCPConnection.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace Net::Common {
namespace {

// A failure such as running out of descriptors would otherwise come again at once.
constexpr std::chrono::milliseconds PauseAfterFailedAccept(100);

/// Counts the clients that are keying or connected. A client holds one slot from its accept to its close.
class SlotCount {
public:
    explicit SlotCount(int limit) : m_Limit(limit) {}

    /// Null when every slot is taken.
    [[nodiscard]] static std::shared_ptr<void> Take(const std::shared_ptr<SlotCount>& slots) {
        if (slots->m_Taken.fetch_add(1) >= slots->m_Limit) {
            slots->m_Taken.fetch_sub(1);
            return nullptr;
        }
        return {slots.get(), [slots](void*) { slots->m_Taken.fetch_sub(1); }};
    }

private:
    const int m_Limit;
    std::atomic<int> m_Taken = 0;
};

/// Counts the key exchanges under way by the client's address. An exchange holds its count until its reader ends.
class ExchangeCount {
public:
    explicit ExchangeCount(int limit) : m_Limit(limit) {}

    /// Null when that address has its limit under way.
    [[nodiscard]] static std::shared_ptr<void> Take(const std::shared_ptr<ExchangeCount>& counts, std::string address) {
        const std::lock_guard lock(counts->m_Mutex);
        int& count = counts->m_ByAddress[address];
        if (count >= counts->m_Limit) {
            if (count == 0) {
                counts->m_ByAddress.erase(address);
            }
            return nullptr;
        }
        ++count;
        return {counts.get(), [counts, address = std::move(address)](void*) { counts->Release(address); }};
    }

private:
    void Release(const std::string& address) {
        const std::lock_guard lock(m_Mutex);
        if (const auto found = m_ByAddress.find(address); found != m_ByAddress.end() && --found->second <= 0) {
            m_ByAddress.erase(found);
        }
    }

    const int m_Limit;
    std::mutex m_Mutex;
    std::unordered_map<std::string, int> m_ByAddress;
};

/// Hostile clients can arrive by the thousand each second, so of each kind of drop only the first and every
/// thousandth after it is logged, with the count so far.
class DropLog {
public:
    static constexpr uint64_t LinesEvery = 1000;

    void Note(const IPEndPoint& remote, std::string_view why) {
        const uint64_t count = ++m_Count;
        if (count == 1 || count % LinesEvery == 0) {
            Engine::Log::Warning(fmt::format("NetServer drops {}:{}: {} ({} dropped so far)", remote.Address.ToString(),
                                             remote.Port, why, count));
        }
    }

private:
    std::atomic<uint64_t> m_Count = 0;
};

struct DropLogs {
    DropLog Full;
    DropLog Keying;
};

/// The accepting thread's own copy of what it needs, so that the server may go at any time.
struct Acceptor {
    SocketPtr Listener;
    std::shared_ptr<IHandlerServer> Connections;
    std::shared_ptr<IPack> Pack;
    std::string RsaKey;
    uint8_t CCCFlag;
    std::chrono::milliseconds KeyExchangeTimeout;
    std::chrono::milliseconds IdleLimit;
    size_t MaxFrame;
    std::shared_ptr<SlotCount> Slots;
    std::shared_ptr<ExchangeCount> Exchanges;
    std::shared_ptr<DropLogs> Drops = std::make_shared<DropLogs>();

    void operator()() const {
        while (true) {
            try {
                Admit(Listener->Accept());
            } catch (const std::exception& error) {
                if (Listener->IsClosed()) {
                    return;
                }
                Engine::Log::Exception(error);
                std::this_thread::sleep_for(PauseAfterFailedAccept);
            }
        }
    }

    void Admit(const SocketPtr& client) const {
        const IPEndPoint& remote = client->RemoteEndPoint();
        std::shared_ptr<void> slot = SlotCount::Take(Slots);
        if (!slot) {
            Drops->Full.Note(remote, "too many connections");
            client->Close();
            return;
        }
        // Held by the exchange's reader, which ends when the client has keyed, failed or run out of time.
        std::shared_ptr<void> exchange = ExchangeCount::Take(Exchanges, remote.Address.ToString());
        if (!exchange) {
            Drops->Keying.Note(remote, "too many key exchanges from that address");
            client->Close();
            return;
        }
        Engine::Log::Info(fmt::format("NetServer ProcessAccept {}:{}", remote.Address.ToString(), remote.Port));
        const auto keyed = [client, connections = Connections, pack = Pack, flag = CCCFlag, idle = IdleLimit,
                            maxFrame = MaxFrame, slot = std::move(slot),
                            exchange = std::move(exchange)](Base::ByteView key) {
            connections->HandleAcceptConnected([&](HandlerPtr handler, CloseCallback close) {
                CloseCallback release = [close = std::move(close), slot = slot](const ConnectionPtr& closed) mutable {
                    slot.reset();
                    if (close) {
                        close(closed);
                    }
                };
                auto connection =
                    std::make_shared<TCPConnection>(client, std::move(handler), pack, std::move(release), key, flag);
                connection->SetIdleLimit(idle);
                connection->SetMaxFrameSize(maxFrame);
                return connection;
            });
        };
        IOCPConn::Start(std::make_shared<AesKeyIVRsa>(client, keyed, RsaKey),
                        Deadline::clock::now() + KeyExchangeTimeout);
    }
};

} // namespace

void TCPServerHandler::Close() {
    std::unique_lock lock(m_Lock);
    m_Closed = true;
    const std::vector<ConnectionPtr> connections = std::exchange(m_Connections, {});
    lock.unlock();
    for (const ConnectionPtr& connection : connections) {
        connection->Close();
    }
}

void TCPServerHandler::Add(const ConnectionPtr& connection) {
    std::unique_lock lock(m_Lock);
    if (m_Closed) {
        lock.unlock();
        connection->Close();
    } else if (std::ranges::find(m_Connections, connection) == m_Connections.end()) {
        m_Connections.push_back(connection);
    }
}

void TCPServerHandler::Remove(const ConnectionPtr& connection) {
    const std::lock_guard lock(m_Lock);
    std::erase(m_Connections, connection);
}

HandlerPtr TCPServerHandler::HandleAcceptConnected(const NewConnFunc& newConnection) {
    if (m_Closed) {
        return nullptr;
    }
    HandlerPtr handler = m_NewHandler();
    const ConnectionPtr connection = newConnection(handler, [weak = weak_from_this()](const ConnectionPtr& closed) {
        if (const auto self = weak.lock()) {
            self->Remove(closed);
        }
    });
    Add(connection);
    connection->Initialize();
    return handler;
}

std::vector<ConnectionPtr> TCPServerHandler::Connections() const {
    const std::lock_guard lock(m_Lock);
    return m_Connections;
}

TCPServer::TCPServer(std::shared_ptr<IHandlerServer> handler, const IPEndPoint& endPoint, const std::string& rsaKey)
    : m_Handler(std::move(handler)), m_EndPoint(endPoint), m_RsaKey(rsaKey.empty() ? DefaultRsaKey() : rsaKey),
      m_Pack(std::make_shared<CPack>()) {
    if (!m_Handler) {
        throw Base::ArgumentNullException("A server needs a connection set.");
    }
    if (!Rsa::CheckIsKey(m_RsaKey)) {
        throw Base::ArgumentException("RasKey error ");
    }
    m_Socket = std::make_shared<Net::Socket>(endPoint.Address.Family());
}

TCPServer::~TCPServer() {
    Stop();
}

std::string TCPServer::DefaultRsaKey() {
    return BuildKeys::LocalServicePrivate;
}

void TCPServer::SetPack(std::shared_ptr<IPack> pack) {
    if (Running()) {
        Engine::Log::Error("Please set before start.");
        return;
    }
    m_Pack = std::move(pack);
}

void TCPServer::Start(int backlog, uint8_t cccFlag) {
    if (Running()) {
        return;
    }
    m_CCCFlag = cccFlag;
    m_Socket->Listen(m_EndPoint, backlog);
    m_EndPoint = m_Socket->LocalEndPoint();
    m_Running = true;
    StartNetworkThread("TCPServer", Acceptor{m_Socket, m_Handler, m_Pack, m_RsaKey, cccFlag, m_KeyExchangeTimeout,
                                             m_IdleLimit, m_MaxFrameSize, std::make_shared<SlotCount>(m_MaxConnections),
                                             std::make_shared<ExchangeCount>(m_MaxKeyExchangesPerAddress)});
    Engine::Log::Info(
        fmt::format("TCP server start {}:{}, backlog: {}", m_EndPoint.Address.ToString(), m_EndPoint.Port, backlog));
}

void TCPServer::Stop() {
    if (m_Running.exchange(false)) {
        m_Handler->Close();
        m_Socket->Close();
    }
}

} // namespace Net::Common
