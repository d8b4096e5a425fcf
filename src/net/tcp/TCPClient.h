#pragma once

#include "net/socket/Socket.h"
#include "net/tcp/IConnection.h"
#include "platform/engine/Guarded.h"

#include <atomic>
#include <concepts>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>

namespace Net::Common {

class IClient {
public:
    virtual ~IClient() = default;
};

/// Opens one connection at a time, and closes it when destroyed. Any thread.
/// An attempt that is not closed or replaced first tells the handler its outcome exactly once.
class TCPClient final : public IClient, public std::enable_shared_from_this<TCPClient> {
public:
    /// Released when an attempt has reached the server, before the key exchange, and again when it is closed.
    using Semaphore = std::counting_semaphore<1024>;

    [[nodiscard]] static std::shared_ptr<TCPClient> Create(HandlerPtr handler);
    template <std::derived_from<IHandlerMessage> T>
    [[nodiscard]] static std::shared_ptr<TCPClient> Create() {
        return Create(std::make_shared<T>());
    }
    ~TCPClient() override;

    /// The public half of TCPServer::DefaultRsaKey.
    [[nodiscard]] static std::string DefaultRsaPub();

    /// Resolves `ip`, which may block, closes what the client had, and starts an attempt. An empty `pub` is the default
    /// key. `timeout` is in seconds and covers the key exchange too; 0 or less is none. Throws for an unknown address
    /// or a bad key. Unless `async`, it waits for the TCP connect, without a time-out, and throws if that fails.
    std::shared_ptr<Semaphore> Connect(const std::string& ip, int port, const std::string& pub, bool async,
                                       uint8_t cccFlag, int timeout);
    std::shared_ptr<Semaphore> Connect(const std::string& ip, int port, const std::string& pub, int timeout) {
        return Connect(ip, port, pub, true, DefaultCCCFlag, timeout);
    }
    std::shared_ptr<Semaphore> Connect(const std::string& ip, int port, int timeout) {
        return Connect(ip, port, {}, timeout);
    }
    void Close();

    /// Connecting or connected.
    [[nodiscard]] bool Running() const { return m_SocketArgs.Read() != nullptr; }
    /// Why the system could not connect the last attempt (refused, unreachable, timed out), until the next begins;
    /// nothing while it connects, once it has connected, or when it failed later, in the key exchange.
    [[nodiscard]] std::optional<SocketError> ConnectFailure() const { return m_ConnectFailure.Read(); }
    /// Why the server's answer to the last attempt's key exchange was refused (a length out of range, a key of the
    /// wrong size), until the next attempt begins; nothing when it was not.
    [[nodiscard]] std::optional<std::string> KeyExchangeRefused() const { return m_KeyExchangeRefused.Read(); }
    [[nodiscard]] bool Connected() const;

    [[nodiscard]] HandlerPtr Handler() const { return m_Handler.Read(); }
    void SetHandler(HandlerPtr handler) { m_Handler.Set(std::move(handler)); }
    [[nodiscard]] std::shared_ptr<IPack> Pack() const { return m_Pack.Read(); }
    /// Refused while running.
    void SetPack(std::shared_ptr<IPack> pack);
    [[nodiscard]] std::string RsaPub() const { return m_RsaPub.Read(); }
    void SetRsaPub(std::string key) { m_RsaPub.Set(std::move(key)); }
    [[nodiscard]] uint8_t CCCFlag() const noexcept { return m_CCCFlag; }
    void SetCCCFlag(uint8_t flag) noexcept { m_CCCFlag = flag; }
    [[nodiscard]] IPEndPoint RemoteEndPoint() const { return m_RemoteEndPoint.Read(); }
    void SetRemoteEndPoint(const IPEndPoint& endPoint) { m_RemoteEndPoint.Set(endPoint); }

private:
    struct SocketArgs;
    using Attempt = std::shared_ptr<SocketArgs>;

    explicit TCPClient(HandlerPtr handler);

    template <class Step>
    static bool IfCurrent(const Attempt& attempt, Step step);
    static void ConnectInBackground(const Attempt& attempt, const IPEndPoint& remote);
    static void StartKeyExchange(const Attempt& attempt);
    /// `refused`: why the server's key exchange answer was refused, or nothing.
    static void Fail(const Attempt& attempt, const std::string& refused = {});
    static void Establish(const Attempt& attempt, Base::ByteView key);

    // Held while an attempt begins, succeeds, fails or is closed. The handler is told under it and may call back.
    std::recursive_mutex m_Lock;
    Engine::Guarded<Attempt> m_SocketArgs;
    Engine::Guarded<HandlerPtr> m_Handler;
    Engine::Guarded<std::shared_ptr<IPack>> m_Pack;
    Engine::Guarded<std::string> m_RsaPub;
    Engine::Guarded<IPEndPoint> m_RemoteEndPoint;
    Engine::Guarded<std::optional<SocketError>> m_ConnectFailure;
    Engine::Guarded<std::optional<std::string>> m_KeyExchangeRefused;
    std::atomic<uint8_t> m_CCCFlag = DefaultCCCFlag;
};

} // namespace Net::Common
