#pragma once

#include "net/socket/Socket.h"
#include "net/tcp/IConnection.h"
#include "net/tcp/IOCPConn.h"
#include "net/tcp/Packs.h"

#include <atomic>
#include <chrono>
#include <concepts>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Net::Common {

namespace Detail {
class SlotTable;
}

/// Makes the connection of a client whose key exchange has succeeded.
using NewConnFunc = std::function<ConnectionPtr(HandlerPtr, CloseCallback)>;

/// A server's set of connections.
class IHandlerServer {
public:
    virtual ~IHandlerServer() = default;

    virtual void Close() = 0;
    virtual void Add(const ConnectionPtr& connection) = 0;
    virtual void Remove(const ConnectionPtr& connection) = 0;
    /// Answers the new connection's handler, or null when it makes no connection; the client is then dropped.
    virtual HandlerPtr HandleAcceptConnected(const NewConnFunc& newConnection) = 0;
    /// How long a newcomer from that address has kept the handlers busy lately, as its handler will count it once
    /// made: a client that reconnects at once may take over its last connection's record. Asked before the newcomer's
    /// handler is made, when every slot is taken: a newcomer busy lately takes a busy connection's slot before an idle
    /// one's. None, as by default, for a newcomer new to the handlers. A record goes with the address, not with the
    /// client: a new client that comes as another of its address leaves may take that one's record over, and then
    /// counts as busy as it; of connections busy alike, the one whose last frame came longest ago gives way first,
    /// and of those the one that came first. Any thread.
    [[nodiscard]] virtual std::optional<std::chrono::milliseconds> BusyLatelyOf(const std::string& /*address*/) const {
        return std::nullopt;
    }
};

/// The usual set: each connection gets a handler of its own from the factory. Make it with make_shared. Any thread.
class TCPServerHandler final : public IHandlerServer, public std::enable_shared_from_this<TCPServerHandler> {
public:
    using BusyLatelyOfFunc = std::function<std::optional<std::chrono::milliseconds>(const std::string& address)>;

    /// `busyLatelyOf` answers BusyLatelyOf for the handlers the factory makes; none tells of no newcomer's record.
    explicit TCPServerHandler(std::function<HandlerPtr()> newHandler, BusyLatelyOfFunc busyLatelyOf = {})
        : m_NewHandler(std::move(newHandler)), m_BusyLatelyOf(std::move(busyLatelyOf)) {}

    /// Closes every connection, and any that is added later.
    void Close() override;
    void Add(const ConnectionPtr& connection) override;
    void Remove(const ConnectionPtr& connection) override;
    HandlerPtr HandleAcceptConnected(const NewConnFunc& newConnection) override;
    [[nodiscard]] std::optional<std::chrono::milliseconds> BusyLatelyOf(const std::string& address) const override {
        return m_BusyLatelyOf ? m_BusyLatelyOf(address) : std::nullopt;
    }

    [[nodiscard]] std::vector<ConnectionPtr> Connections() const;

private:
    const std::function<HandlerPtr()> m_NewHandler;
    const BusyLatelyOfFunc m_BusyLatelyOf;
    mutable std::mutex m_Lock;
    std::atomic<bool> m_Closed = false;
    std::vector<ConnectionPtr> m_Connections;
};

class IServer {
public:
    virtual ~IServer() = default;
    [[nodiscard]] virtual std::shared_ptr<IPack> Pack() const = 0;
};

/// Accepts clients on one port, and stops when destroyed. A stopped server cannot be started again.
/// What its connections are made with is fixed when it starts.
class TCPServer final : public IServer {
public:
    static constexpr int DefaultBacklog = 1024;

    /// An empty `rsaKey` is the default key. Throws for one that is not a private key.
    TCPServer(std::shared_ptr<IHandlerServer> handler, const IPEndPoint& endPoint, const std::string& rsaKey = {});
    TCPServer(std::shared_ptr<IHandlerServer> handler, const IPAddress& address, int port,
              const std::string& rsaKey = {})
        : TCPServer(std::move(handler), IPEndPoint{address, port}, rsaKey) {}
    TCPServer(std::shared_ptr<IHandlerServer> handler, int port, const std::string& rsaKey = {})
        : TCPServer(std::move(handler), IPAddress::Any(), port, rsaKey) {}
    ~TCPServer() override;

    [[nodiscard]] static std::shared_ptr<TCPServer> Create(std::shared_ptr<IHandlerServer> handler,
                                                           const IPAddress& address, int port,
                                                           const std::string& rsaKey = {}) {
        return std::make_shared<TCPServer>(std::move(handler), address, port, rsaKey);
    }
    [[nodiscard]] static std::shared_ptr<TCPServer> Create(std::shared_ptr<IHandlerServer> handler, int port,
                                                           const std::string& rsaKey = {}) {
        return Create(std::move(handler), IPAddress::Any(), port, rsaKey);
    }

    /// A server that gives each connection a new T.
    template <std::derived_from<IHandlerMessage> T>
    [[nodiscard]] static std::shared_ptr<TCPServer> Create(const IPAddress& address, int port,
                                                           const std::string& rsaKey = {}) {
        return Create(std::make_shared<TCPServerHandler>([] { return std::make_shared<T>(); }), address, port, rsaKey);
    }
    template <std::derived_from<IHandlerMessage> T>
    [[nodiscard]] static std::shared_ptr<TCPServer> Create(int port, const std::string& rsaKey = {}) {
        return Create<T>(IPAddress::Any(), port, rsaKey);
    }

    /// The key of the local services, a build setting.
    [[nodiscard]] static std::string DefaultRsaKey();

    /// Does nothing while running. Throws SocketException when the port cannot be had; it may then be tried again.
    void Start(int backlog = DefaultBacklog, uint8_t cccFlag = DefaultCCCFlag);
    /// Closes every connection and the listening socket. Any thread.
    void Stop();
    [[nodiscard]] bool Running() const noexcept { return m_Running; }

    [[nodiscard]] std::shared_ptr<IPack> Pack() const override { return m_Pack; }
    /// Refused while running.
    void SetPack(std::shared_ptr<IPack> pack);
    [[nodiscard]] const SocketPtr& Socket() const noexcept { return m_Socket; }
    void SetSocket(SocketPtr socket) { m_Socket = std::move(socket); }
    [[nodiscard]] const std::shared_ptr<IHandlerServer>& Handler() const noexcept { return m_Handler; }
    void SetHandler(std::shared_ptr<IHandlerServer> handler) { m_Handler = std::move(handler); }
    [[nodiscard]] uint8_t CCCFlag() const noexcept { return m_CCCFlag; }
    void SetCCCFlag(uint8_t flag) noexcept { m_CCCFlag = flag; }
    /// Port 0 asks for a free port, and Start fills in the one it got.
    [[nodiscard]] const IPEndPoint& EndPoint() const noexcept { return m_EndPoint; }
    void SetEndPoint(const IPEndPoint& endPoint) noexcept { m_EndPoint = endPoint; }
    [[nodiscard]] const std::string& RsaKey() const noexcept { return m_RsaKey; }
    void SetRsaKey(std::string key) { m_RsaKey = std::move(key); }
    /// How long a client may take to send its key; a few seconds at first, since a client that keys sends its key at
    /// once and every exchange under way holds a slot.
    void SetKeyExchangeTimeout(std::chrono::milliseconds limit) noexcept { m_KeyExchangeTimeout = limit; }
    /// How many key exchanges one address may have under way at once. A client beyond that takes the place of its
    /// address's oldest exchange, so that connections that never key cannot keep out one that does. A client that
    /// keys at once, sending its key as soon as its connect is taken, is promised its exchange whatever other
    /// addresses do; from its own address, more than this many connects that come between its connect and its key may
    /// still take its exchange's place, and its connect then fails as a refused one does.
    [[nodiscard]] int MaxKeyExchangesPerAddress() const noexcept { return m_MaxKeyExchangesPerAddress; }
    void SetMaxKeyExchangesPerAddress(int count) noexcept { m_MaxKeyExchangesPerAddress = count; }
    /// How many clients may be connected or keying at once; a client beyond that is dropped as it arrives, unless it
    /// takes the place of its address's oldest key exchange. Each holds two threads.
    [[nodiscard]] int MaxConnections() const noexcept { return m_MaxConnections; }
    void SetMaxConnections(int count) noexcept { m_MaxConnections = count; }
    /// How many clients, keying or connected, one address may hold, so that one host cannot take every slot.
    [[nodiscard]] int MaxConnectionsPerAddress() const noexcept { return m_MaxConnectionsPerAddress; }
    void SetMaxConnectionsPerAddress(int count) noexcept { m_MaxConnectionsPerAddress = count; }
    /// How many of the slots only a client from an address that holds none may take, so that a few hosts cannot take
    /// them all.
    [[nodiscard]] int SlotsForNewAddresses() const noexcept { return m_SlotsForNewAddresses; }
    void SetSlotsForNewAddresses(int count) noexcept { m_SlotsForNewAddresses = count; }
    /// How many keyed clients of one address may wait for its next free slot when it holds all it may and none of its
    /// connections may give way (each is kept by its handler, say), and how long each may wait before it is dropped as
    /// by a full server. The oldest waiting takes the next slot the address frees, so that clients of a flood that
    /// come again queue behind one that came before them. Each holds its exchange's thread as it waits.
    [[nodiscard]] int MaxWaitingPerAddress() const noexcept { return m_MaxWaitingPerAddress; }
    void SetMaxWaitingPerAddress(int count) noexcept { m_MaxWaitingPerAddress = count; }
    [[nodiscard]] std::chrono::milliseconds MaxWait() const noexcept { return m_MaxWait; }
    void SetMaxWait(std::chrono::milliseconds limit) noexcept { m_MaxWait = limit; }
    /// How long a keyed client may go without completing a frame before it is dropped; a frame sent a byte at a time
    /// does not keep it.
    [[nodiscard]] std::chrono::milliseconds IdleLimit() const noexcept { return m_IdleLimit; }
    void SetIdleLimit(std::chrono::milliseconds limit) noexcept { m_IdleLimit = limit; }
    /// What the idle limit, and a keyed client's wait for a slot, are counted by: the steady clock unless a server that
    /// lives on the game's frames counts them by the engine's. Set before starting.
    void SetIdleClock(IdleClock clock) noexcept { m_IdleClock = clock; }
    /// The most a keyed client's frame may hold, before and after unpacking; a client that announces more is dropped
    /// before the frame is read into memory, so that no client can make the server hold more than that.
    [[nodiscard]] size_t MaxFrameSize() const noexcept { return m_MaxFrameSize; }
    void SetMaxFrameSize(size_t bytes) noexcept { m_MaxFrameSize = bytes; }
    /// What each connection may hold waiting to be sent before it is closed as a peer that does not read.
    [[nodiscard]] size_t MaxQueuedBytes() const noexcept { return m_MaxQueuedBytes; }
    void SetMaxQueuedBytes(size_t bytes) noexcept { m_MaxQueuedBytes = bytes; }
    /// What all its connections together may hold waiting to be sent, none by default: past it the connection with the
    /// most waiting is closed as a peer that does not read. Set before starting.
    [[nodiscard]] size_t MaxQueuedBytesInAll() const noexcept { return m_MaxQueuedBytesInAll; }
    void SetMaxQueuedBytesInAll(size_t bytes) noexcept { m_MaxQueuedBytesInAll = bytes; }

    static constexpr int DefaultMaxConnections = 64;
    static constexpr std::chrono::milliseconds DefaultKeyExchangeTimeout = std::chrono::seconds(5);
    static constexpr int DefaultMaxKeyExchangesPerAddress = 4;
    static constexpr int DefaultMaxConnectionsPerAddress = 8;
    static constexpr int DefaultSlotsForNewAddresses = 8;
    /// None wait unless asked to.
    static constexpr int DefaultMaxWaitingPerAddress = 0;
    static constexpr std::chrono::milliseconds DefaultMaxWait = std::chrono::seconds(10);
    static constexpr std::chrono::milliseconds DefaultIdleLimit = std::chrono::minutes(10);

private:
    std::shared_ptr<IHandlerServer> m_Handler;
    IPEndPoint m_EndPoint;
    std::string m_RsaKey;
    std::shared_ptr<IPack> m_Pack;
    SocketPtr m_Socket;
    uint8_t m_CCCFlag = DefaultCCCFlag;
    std::chrono::milliseconds m_KeyExchangeTimeout = DefaultKeyExchangeTimeout;
    int m_MaxConnections = DefaultMaxConnections;
    int m_MaxKeyExchangesPerAddress = DefaultMaxKeyExchangesPerAddress;
    int m_MaxConnectionsPerAddress = DefaultMaxConnectionsPerAddress;
    int m_SlotsForNewAddresses = DefaultSlotsForNewAddresses;
    int m_MaxWaitingPerAddress = DefaultMaxWaitingPerAddress;
    std::chrono::milliseconds m_MaxWait = DefaultMaxWait;
    size_t m_MaxQueuedBytes = DefaultMaxQueuedBytes;
    size_t m_MaxQueuedBytesInAll = 0;
    std::chrono::milliseconds m_IdleLimit = DefaultIdleLimit;
    IdleClock m_IdleClock = SteadyTime;
    size_t m_MaxFrameSize = Common::MaxFrameSize;
    std::atomic<bool> m_Running = false;
    /// Who holds the slots, from the start on.
    std::shared_ptr<Detail::SlotTable> m_Slots;
};

} // namespace Net::Common
