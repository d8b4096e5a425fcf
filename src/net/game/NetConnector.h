#pragma once

#include "base/Event.h"
#include "net/game/Inflater.h"
#include "net/tcp/TCPClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace KVN {

/// The byte in front of every body that the game server sends.
enum class NetFlag : uint8_t { None, Compress };

/// One connection to the game server. It queues what it receives with NetMsgMgr and reports on the main thread.
/// It has no heartbeat and never reconnects: that is the game's policy.
class NetConnector final : public Net::Common::IHandlerMessage, public std::enable_shared_from_this<NetConnector> {
public:
    using ResultHandler = Base::Delegate<void(SocketError)>;

    /// The inflate buffer's first size.
    static constexpr size_t MAX_MSG_SIZE = 524288;

    /// Success or NotConnected, once for each attempt.
    Base::Event<SocketError> OnConnectResult;
    /// Disconnecting, whatever ended the connection.
    Base::Event<SocketError> OnDisconnected;

    [[nodiscard]] static std::shared_ptr<NetConnector> Create(std::string name);

    /// The game server's public key, as XML. It starts as the build's setting.
    [[nodiscard]] static std::string PubKey();
    static void SetPubKey(std::string key);
    /// What the last attempt's host name resolved to.
    [[nodiscard]] static std::string LastConnectAddress();
    static void SetLastConnectAddress(std::string address);

    /// Says whether an attempt has begun. If none could, OnConnectResult has been raised by the time it returns.
    bool ConnectToServer(const std::string& address, int port);
    /// An attempt that is still under way goes on, and may yet succeed.
    void DisconnectFromServer();
    /// False when there is no connection. Any thread.
    bool SendToServer(Base::ByteView msgData);

    void RegisterConnectResult(ResultHandler handler) { OnConnectResult.Add(std::move(handler)); }
    void RegisterDisconnected(ResultHandler handler) { OnDisconnected.Add(std::move(handler)); }

    [[nodiscard]] bool IsConnected() const { return Connection() != nullptr; }
    [[nodiscard]] bool IsConnecting() const noexcept { return m_IsConnecting; }
    void SetIsConnecting(bool connecting) noexcept { m_IsConnecting = connecting; }
    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    [[nodiscard]] const std::shared_ptr<Net::Common::TCPClient>& Client() const noexcept { return m_Client; }
    void SetClient(std::shared_ptr<Net::Common::TCPClient> client) { m_Client = std::move(client); }

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override;
    void HandleConnected(bool connected) override;
    void Handle(Net::Common::PooledStreamPtr msgData) override;
    void HandleDisconnected() override;
    void HandleClose() override;

private:
    explicit NetConnector(std::string name) : m_Name(std::move(name)) {}

    [[nodiscard]] Net::Common::ConnectionPtr Connection() const;
    void ForgetClosedConnection();
    bool Uncompress(Base::MemoryStream& body);

    std::string m_Name;
    std::atomic<bool> m_IsConnecting = false;
    mutable std::mutex m_ConnectionLock;
    Net::Common::ConnectionPtr m_Connection;
    std::mutex m_InflateLock;
    Inflater m_Inflater{MAX_MSG_SIZE};
    std::shared_ptr<Net::Common::TCPClient> m_Client;
};

} // namespace KVN
