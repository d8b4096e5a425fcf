#include "net/tcp/TCPServer.h"

#include "net/BuildKeys.h"
#include "net/tcp/KeyExchange.h"
#include "net/tcp/Packs.h"
#include "net/tcp/Rsa.h"
#include "net/tcp/TCPConnection.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <thread>
#include <unordered_map>

namespace Net::Common {
namespace {

// A failure such as running out of descriptors would otherwise come again at once.
constexpr std::chrono::milliseconds PauseAfterFailedAccept(100);

/// The slots of the clients that are keying or connected, counted by address; a client holds one from its accept to its
/// close. So that no host can lock the others out, an address holds only a few slots and a few of those keying, the
/// last slots go only to an address that holds none, and a client that finds no room takes the place of its own
/// address's oldest key exchange: connections that never key cannot keep out one that keys at once. With every slot
/// taken, a client from an address that holds none takes the place of the oldest exchange of any address, or else of
/// the longest idle connection that owes its peer nothing, so that idle connections from many hosts cannot keep the
/// others out until the idle limit.
class SlotTable : public std::enable_shared_from_this<SlotTable> {
public:
    struct Limits {
        int Total = 0;
        int PerAddress = 0;
        int KeyingPerAddress = 0;
        int ForNewAddresses = 0;
    };

    /// Given back when its connection closes or the last holder lets go, unless its key exchange was given up to a
    /// newer client first.
    class Slot {
    public:
        Slot(std::shared_ptr<SlotTable> table, std::string address, SocketPtr socket)
            : m_Table(std::move(table)), m_Address(std::move(address)), m_Socket(std::move(socket)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { m_Table->Release(*this); }

        /// False when the key exchange was given up meanwhile: no connection may be made then.
        [[nodiscard]] bool MarkKeyed() { return m_Table->MarkKeyed(*this); }
        /// The connection made in it, which may then give its slot up while idle.
        void Attach(const std::shared_ptr<TCPConnection>& connection) { m_Table->Attach(*this, connection); }
        /// Frees it now, though its exchange's reader may still hold it for a moment: a closed connection leaves the
        /// server's set only once its slot is free, so that a client that finds the set empty finds room too.
        void GiveBack() { m_Table->Release(*this); }

    private:
        friend class SlotTable;

        const std::shared_ptr<SlotTable> m_Table;
        const std::string m_Address;
        const std::weak_ptr<Net::Socket> m_Socket;
        // Guarded by the table's lock.
        std::weak_ptr<TCPConnection> m_Connection;
        bool m_Keyed = false;
        bool m_Released = false;
        /// When its exchange began, counted across every address.
        uint64_t m_Order = 0;
    };

    static constexpr std::string_view ReplacesIdle = "replaces the longest idle connection";

    explicit SlotTable(Limits limits) : m_Limits(limits) {}

    /// Null, with why, when there is no room for a client of that address.
    [[nodiscard]] std::shared_ptr<Slot> Take(const std::string& address, const SocketPtr& socket,
                                             std::string_view& refusal) {
        auto slot = std::make_shared<Slot>(shared_from_this(), address, socket);
        SocketPtr replaced;
        std::shared_ptr<TCPConnection> idle;
        {
            const std::lock_guard lock(m_Mutex);
            Holder& holder = m_ByAddress[address];
            const int shared = holder.Total == 0 ? m_Limits.Total : m_Limits.Total - m_Limits.ForNewAddresses;
            const bool room = holder.Total < m_Limits.PerAddress &&
                              std::ssize(holder.Keying) < m_Limits.KeyingPerAddress && m_Total < shared;
            if (room) {
                ++holder.Total;
                ++m_Total;
            } else if (!holder.Keying.empty()) {
                // The newcomer takes over the slot of the exchange it replaces.
                replaced = GiveUp(holder);
                refusal = "replaces the oldest key exchange from that address";
            } else if (Holder* other = holder.Total == 0 && m_Total >= shared ? OldestKeying() : nullptr) {
                // Every slot is taken and this address holds none: the oldest exchange under way, of any address,
                // gives its slot up, so that half-open connections from many addresses cannot keep out a client
                // that keys at once.
                replaced = GiveUp(*other);
                --other->Total;
                if (other->Total == 0) {
                    EraseHolder(*other);
                }
                ++holder.Total;
                refusal = "replaces the oldest key exchange";
            } else if (holder.Total == 0 && m_Total >= shared && (idle = GiveUpLongestIdle())) {
                // No exchange is under way: the connection that has waited longest for its peer gives its slot up.
                ++holder.Total;
                refusal = ReplacesIdle;
            } else {
                slot->m_Released = true;
                refusal = holder.Total >= m_Limits.PerAddress ? "too many connections from that address"
                                                              : "too many connections";
                if (holder.Total == 0) {
                    m_ByAddress.erase(address);
                }
                return nullptr;
            }
            slot->m_Order = ++m_Taken;
            holder.Keying.push_back(slot.get());
        }
        if (replaced) {
            replaced->Close();
        }
        if (idle) {
            idle->Close();
        }
        return slot;
    }

private:
    struct Holder {
        int Total = 0;
        /// Oldest first.
        std::deque<Slot*> Keying;
        std::vector<Slot*> Keyed;
    };

    /// Ends the oldest exchange under way of that address; its slot passes to whoever called.
    static SocketPtr GiveUp(Holder& holder) {
        Slot* oldest = holder.Keying.front();
        holder.Keying.pop_front();
        oldest->m_Released = true;
        return oldest->m_Socket.lock();
    }

    /// The address whose oldest exchange under way began first of all, null when no exchange is under way.
    Holder* OldestKeying() {
        Holder* oldest = nullptr;
        for (auto& [address, holder] : m_ByAddress) {
            if (!holder.Keying.empty() &&
                (!oldest || holder.Keying.front()->m_Order < oldest->Keying.front()->m_Order)) {
                oldest = &holder;
            }
        }
        return oldest;
    }

    /// Takes the slot of the keyed connection whose last frame came longest ago, of those that have an idle limit
    /// and whose peer waits for nothing; null when there is none. Its connection passes to whoever called, to close.
    std::shared_ptr<TCPConnection> GiveUpLongestIdle() {
        Slot* longest = nullptr;
        std::shared_ptr<TCPConnection> chosen;
        for (auto& [address, holder] : m_ByAddress) {
            for (Slot* slot : holder.Keyed) {
                std::shared_ptr<TCPConnection> connection = slot->m_Connection.lock();
                if (!connection || !connection->Running() || connection->IdleLimit() == NoIdleLimit ||
                    connection->QueuedBytes() > 0 ||
                    (chosen && connection->LastFrameTime() >= chosen->LastFrameTime())) {
                    continue;
                }
                const HandlerPtr handler = connection->Handler();
                if (handler && handler->OwesNothing()) {
                    longest = slot;
                    chosen = std::move(connection);
                }
            }
        }
        if (longest) {
            longest->m_Released = true;
            Holder& holder = m_ByAddress[longest->m_Address];
            std::erase(holder.Keyed, longest);
            if (--holder.Total == 0) {
                EraseHolder(holder);
            }
        }
        return chosen;
    }

    void EraseHolder(const Holder& holder) {
        std::erase_if(m_ByAddress, [&](const auto& entry) { return &entry.second == &holder; });
    }

    bool MarkKeyed(Slot& slot) {
        const std::lock_guard lock(m_Mutex);
        if (slot.m_Released || slot.m_Keyed) {
            return !slot.m_Released;
        }
        slot.m_Keyed = true;
        Holder& holder = m_ByAddress[slot.m_Address];
        std::erase(holder.Keying, &slot);
        holder.Keyed.push_back(&slot);
        return true;
    }

    void Attach(Slot& slot, const std::shared_ptr<TCPConnection>& connection) {
        const std::lock_guard lock(m_Mutex);
        slot.m_Connection = connection;
    }

    void Release(Slot& slot) {
        const std::lock_guard lock(m_Mutex);
        if (std::exchange(slot.m_Released, true)) {
            return;
        }
        const auto found = m_ByAddress.find(slot.m_Address);
        if (found == m_ByAddress.end()) {
            return;
        }
        Holder& holder = found->second;
        if (slot.m_Keyed) {
            std::erase(holder.Keyed, &slot);
        } else {
            std::erase(holder.Keying, &slot);
        }
        --m_Total;
        if (--holder.Total <= 0) {
            m_ByAddress.erase(found);
        }
    }

    const Limits m_Limits;
    std::mutex m_Mutex;
    int m_Total = 0;
    uint64_t m_Taken = 0;
    std::unordered_map<std::string, Holder> m_ByAddress;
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
    DropLog Address;
    DropLog Replaced;
    DropLog Idle;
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
    IdleClock IdleTime;
    size_t MaxFrame;
    size_t MaxQueued;
    std::shared_ptr<SlotTable> Slots;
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
        std::string_view refusal;
        // Held by the exchange's reader until it ends, and by the connection until it closes.
        std::shared_ptr<SlotTable::Slot> slot = Slots->Take(remote.Address.ToString(), client, refusal);
        if (!slot) {
            (refusal == "too many connections" ? Drops->Full : Drops->Address).Note(remote, refusal);
            client->Close();
            return;
        }
        if (!refusal.empty()) {
            (refusal == SlotTable::ReplacesIdle ? Drops->Idle : Drops->Replaced).Note(remote, refusal);
        }
        Engine::Log::Info(fmt::format("NetServer ProcessAccept {}:{}", remote.Address.ToString(), remote.Port));
        const auto keyed = [client, connections = Connections, pack = Pack, flag = CCCFlag, idle = IdleLimit,
                            idleClock = IdleTime, maxFrame = MaxFrame, maxQueued = MaxQueued,
                            slot = std::move(slot)](Base::ByteView key) {
            if (!slot->MarkKeyed()) {
                return;
            }
            connections->HandleAcceptConnected([&](HandlerPtr handler, CloseCallback close) {
                CloseCallback release = [close = std::move(close), slot = slot](const ConnectionPtr& closed) mutable {
                    slot->GiveBack();
                    slot.reset();
                    if (close) {
                        close(closed);
                    }
                };
                auto connection =
                    std::make_shared<TCPConnection>(client, std::move(handler), pack, std::move(release), key, flag);
                connection->SetIdleLimit(idle);
                connection->SetIdleClock(idleClock);
                connection->SetMaxFrameSize(maxFrame);
                connection->SetMaxQueuedBytes(maxQueued);
                slot->Attach(connection);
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
    const SlotTable::Limits limits{m_MaxConnections, m_MaxConnectionsPerAddress, m_MaxKeyExchangesPerAddress,
                                   m_SlotsForNewAddresses};
    StartNetworkThread("TCPServer",
                       Acceptor{m_Socket, m_Handler, m_Pack, m_RsaKey, cccFlag, m_KeyExchangeTimeout, m_IdleLimit,
                                m_IdleClock, m_MaxFrameSize, m_MaxQueuedBytes, std::make_shared<SlotTable>(limits)});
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
