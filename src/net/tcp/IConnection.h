#pragma once

#include "base/Bytes.h"
#include "net/socket/IPAddress.h"
#include "net/tcp/MemoryStreamPool.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Net::Common {

class IConnection;
class IPack;

using ConnectionPtr = std::shared_ptr<IConnection>;

/// Which kind of connection a server whose slots are all taken closes to let a newcomer in.
enum class GivenUp {
    /// One that owed its peer nothing, and had not for a while.
    Idle,
    /// One that had kept its handler busy longer than any other of late.
    Busiest,
};

/// What the application gives a connection to hear from it. It is called on network threads, and on whichever
/// thread closes the connection; it may send and close from inside any call.
class IHandlerMessage {
public:
    virtual ~IHandlerMessage() = default;

    virtual void HandleInitialize(const ConnectionPtr& connection) = 0;
    /// True right after HandleInitialize; false, and then HandleClose, when a client's attempt has failed.
    virtual void HandleConnected(bool connected) = 0;
    /// One decoded message, in arrival order, positioned at its end.
    virtual void Handle(PooledStreamPtr message) = 0;
    /// Once, when an established connection closes. HandleClose follows.
    virtual void HandleDisconnected() = 0;
    virtual void HandleClose() = 0;
    /// Whether the peer waits for nothing from this side, and has not for a while: no answer owed, no work under way
    /// for it. A server whose slots are all taken may then close the connection, the longest idle first, to let in a
    /// newcomer. Any thread; a handler that cannot tell answers false, as by default.
    [[nodiscard]] virtual bool OwesNothing() const { return false; }
    /// Whether this side has answered its peer's work at least once. A newcomer of an address whose other
    /// connections are all new never takes the slot of one answered. Any thread; false by default.
    [[nodiscard]] virtual bool Answered() const { return false; }
    /// Whether the connection keeps its slot whatever a newcomer needs: a newcomer of its own that has yet to hear its
    /// first answer, say. Any thread; false by default.
    [[nodiscard]] virtual bool Promised() const { return false; }
    /// How long the peer has kept this side busy lately: with every slot taken and none idle, the busiest gives its
    /// slot to a newcomer. None, as by default, when the handler cannot tell: it never gives way while busy. Any
    /// thread.
    [[nodiscard]] virtual std::optional<std::chrono::milliseconds> BusyLately() const { return std::nullopt; }
    /// The message that tells the peer why, sent as its last frame when the server gives its slot to a newcomer, for
    /// the kind of connection the server took it for; none by default. Any thread.
    [[nodiscard]] virtual Base::Bytes GivenUpNotice(GivenUp /*kind*/) const { return {}; }
    /// Told as the server gives this connection's slot to a newcomer, just before it closes the connection. Any
    /// thread; nothing by default.
    virtual void GivingWay() {}
    /// Told, before HandleInitialize, of the handler of the connection whose slot this newcomer takes, once that one
    /// has been told GivingWay. Nothing by default.
    virtual void TakesPlaceOf(const IHandlerMessage& /*given*/) {}
};

using HandlerPtr = std::shared_ptr<IHandlerMessage>;

/// An established connection. Any thread. It stays open until it is closed, whoever still holds it.
class IConnection {
public:
    virtual ~IConnection() = default;

    /// Only the first call acts. Frames that are still queued are not sent.
    virtual void Close() = 0;
    /// Tells the handler and starts the traffic. Only the first call acts.
    virtual void Initialize() = 0;
    /// Queues a copy of the bytes as one frame; drops them when the connection is not running.
    virtual void Send(Base::ByteView message) = 0;
    void Send(Base::ByteView buffer, int offset, int length);

    /// Null once closed.
    [[nodiscard]] virtual HandlerPtr Handler() const = 0;
    [[nodiscard]] virtual bool Running() const = 0;
    /// The peer's.
    [[nodiscard]] virtual const IPEndPoint& EndPoint() const = 0;
    [[nodiscard]] virtual const std::shared_ptr<IPack>& Pack() const = 0;
};

/// Told once when a connection closes, before its handler is.
using CloseCallback = std::function<void(const ConnectionPtr&)>;

/// What a connection holds for a peer that does not read before it gives up on it: far more than any peer that reads
/// leaves waiting, and little beside the memory of the game.
inline constexpr size_t DefaultMaxQueuedBytes = size_t{16} << 20;

/// Handed to the frame codec with every frame, unless the client or server names another.
inline constexpr uint8_t DefaultCCCFlag = 0xE0;

} // namespace Net::Common
