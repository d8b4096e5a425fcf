/*
 * Ties a TCPClient to the game: connection results and closes become events in the next frame, and
 * received bodies go on to NetMsgMgr. The client reports through a WeakHandler to the Handle
 * methods. HandleInitialize stores the connection that SendToServer and DisconnectFromServer use,
 * and ForgetClosedConnection drops it once it has stopped. A body's first byte tells Handle
 * whether the rest is plain or has to be inflated. The connection and the inflater each have their
 * own lock, as the client may report from another thread.
 */
#include "net/game/NetConnector.h"

#include "base/Immortal.h"
#include "core/log/D.h"
#include "net/BuildKeys.h"
#include "net/game/NetMsgMgr.h"
#include "net/tcp/Packs.h"
#include "platform/engine/Waits.h"

#include <algorithm>

namespace KVN {
namespace {

using namespace Net::Common;

constexpr int ConnectTimeoutSeconds = 10;

// Held once for all connectors, not per instance: a changed key applies to the next
// ConnectToServer of any of them.
struct Shared {
    Engine::Guarded<std::string> PubKey{Net::BuildKeys::GameServerPublic};
    Engine::Guarded<std::string> LastConnectAddress;
};

Shared& GetShared() {
    static Base::Immortal<Shared> s_Shared;
    return *s_Shared;
}

/// Stands between a connector and its client, which would otherwise keep each other alive.
class WeakHandler final : public IHandlerMessage {
public:
    explicit WeakHandler(std::weak_ptr<IHandlerMessage> target) noexcept : m_Target(std::move(target)) {}

    void HandleInitialize(const ConnectionPtr& connection) override {
        Forward(&IHandlerMessage::HandleInitialize, connection);
    }
    void HandleConnected(bool connected) override { Forward(&IHandlerMessage::HandleConnected, connected); }
    void Handle(PooledStreamPtr message) override { Forward(&IHandlerMessage::Handle, std::move(message)); }
    void HandleDisconnected() override { Forward(&IHandlerMessage::HandleDisconnected); }
    void HandleClose() override { Forward(&IHandlerMessage::HandleClose); }

private:
    template <class Method, class... Args>
    void Forward(Method method, Args&&... args) {
        // The lock keeps the connector alive for the length of the call. Once it is gone, the
        // client's reports are dropped silently.
        if (const HandlerPtr target = m_Target.lock()) {
            (*target.*method)(std::forward<Args>(args)...);
        }
    }

    std::weak_ptr<IHandlerMessage> m_Target;
};

// The action is taken by value so that it lives in the coroutine across the wait; a reference
// would dangle once the caller has returned.
Base::Task<> InNextFrame(std::function<void()> action) {
    co_await Engine::NextFrame();
    action();
}

void DropFlagByte(Base::MemoryStream& body) {
    const std::span<uint8_t> bytes = body.MutableData();
    // Moves the rest down one place and then cuts the leftover end: F A B becomes A B B and, with
    // the shorter length, A B.
    std::shift_left(bytes.begin(), bytes.end(), 1);
    body.SetLength(body.Length() - 1);
}

} // namespace

std::shared_ptr<NetConnector> NetConnector::Create(std::string name) {
    std::shared_ptr<NetConnector> connector(new NetConnector(std::move(name)));
    // The handler needs a weak_ptr to the connector, which exists only once a shared_ptr owns it,
    // so the client is made here and not in the constructor.
    connector->m_Client = TCPClient::Create(std::make_shared<WeakHandler>(connector));
    connector->m_Client->SetPack(std::make_shared<KVNPack>());
    return connector;
}

std::string NetConnector::PubKey() {
    return GetShared().PubKey.Read();
}

void NetConnector::SetPubKey(std::string key) {
    GetShared().PubKey.Set(std::move(key));
}

std::string NetConnector::LastConnectAddress() {
    return GetShared().LastConnectAddress.Read();
}

void NetConnector::SetLastConnectAddress(std::string address) {
    GetShared().LastConnectAddress.Set(std::move(address));
}

bool NetConnector::ConnectToServer(const std::string& address, int port) {
    try {
        m_Client->Connect(address, port, PubKey(), ConnectTimeoutSeconds);
    } catch (const std::exception& error) {
        m_IsConnecting = false;
        // Raised inside the call, since the client never began and will report nothing. Results of
        // attempts that did begin come in a later frame.
        OnConnectResult.Raise(SocketError::NotConnected);
        KVN_WARNING("发起服务器连接失败, Exception: {0}", error.what());
        return false;
    }
    SetLastConnectAddress(m_Client->RemoteEndPoint().Address.ToString());
    // The result may be in already. The client changes its state before it reports, so asking it afterwards is safe.
    m_IsConnecting = true;
    // The flag is set first and checked second. The other way round, a result arriving in between
    // would clear it too early and leave a finished attempt marked as connecting.
    if (m_Client->Connected() || !m_Client->Running()) {
        m_IsConnecting = false;
    }
    return true;
}

void NetConnector::DisconnectFromServer() {
    if (const ConnectionPtr connection = Connection()) {
        // Closed without holding the lock, since a close that reports back at once would enter
        // ForgetClosedConnection, which takes it.
        connection->Close();
    }
    ForgetClosedConnection();
    KVN_LOG("[NetConnector] DisconnectFromServer");
    KVN_LOG("Socket 连接已断开");
}

bool NetConnector::SendToServer(Base::ByteView msgData) {
    const ConnectionPtr connection = Connection();
    if (!connection) {
        D::Error("Failed to send message: server not connected.");
        return false;
    }
    connection->Send(msgData);
    // True means that a connection was there to take the bytes, not that they have arrived.
    return true;
}

ConnectionPtr NetConnector::Connection() const {
    const std::lock_guard lock(m_ConnectionLock);
    return m_Connection;
}

// Word of a close can come late, from the old connection's thread, when the next connection is already up.
void NetConnector::ForgetClosedConnection() {
    m_IsConnecting = false;
    const std::lock_guard lock(m_ConnectionLock);
    // If A's close is reported when B is already stored, B is running and stays. Clearing without
    // this check would cut off sending on the new connection.
    if (m_Connection && !m_Connection->Running()) {
        m_Connection = nullptr;
    }
}

void NetConnector::HandleInitialize(const ConnectionPtr& connection) {
    const std::lock_guard lock(m_ConnectionLock);
    m_Connection = connection;
}

void NetConnector::HandleConnected(bool connected) {
    m_IsConnecting = false;
    // IsConnecting changes at once, the event follows a frame later. Capturing self keeps the
    // connector alive until then.
    InNextFrame([self = shared_from_this(), connected] {
        self->OnConnectResult.Raise(connected ? SocketError::Success : SocketError::NotConnected);
    }).Forget();
}

void NetConnector::HandleDisconnected() {
    ForgetClosedConnection();
    InNextFrame([self = shared_from_this()] {
        KVN_LOG_IN("HandleDisconnected", "[NetConnector] HandleDisconnected");
        self->OnDisconnected.Raise(SocketError::Disconnecting);
    }).Forget();
}

void NetConnector::HandleClose() {
    ForgetClosedConnection();
    InNextFrame([] { KVN_LOG_IN("HandleClose", "[NetConnector] HandleClose"); }).Forget();
}

void NetConnector::Handle(PooledStreamPtr msgData) {
    // Reading the flag with front() needs at least one byte.
    if (msgData->Length() == 0) {
        D::Error("[NetConnector] Dropped an empty message body.");
        return;
    }
    const auto flag = static_cast<NetFlag>(msgData->Data().front());
    if (flag == NetFlag::None) {
        DropFlagByte(*msgData);
    } else if (flag == NetFlag::Compress && !Uncompress(*msgData)) {
        // The failure is already logged. This body is dropped and the connection carries on.
        return;
    }
    NetMsgMgr::AddMsg(std::move(msgData));
}

bool NetConnector::Uncompress(Base::MemoryStream& body) {
    try {
        // Held until the result is copied, not just while inflating: the view points into the
        // inflater's buffer, which the next call overwrites.
        const std::lock_guard lock(m_InflateLock);
        // Skips the flag byte. The limit applies to the inflated size, so a small body cannot grow
        // past MaxFrameSize.
        const Base::ByteView plain = m_Inflater.Inflate(Base::ByteView(body.Data()).subspan(1), MaxFrameSize);
        // Cleared only now, because the compressed input was a view of this same body.
        body.SetLength(0);
        body.Write(plain);
        return true;
    } catch (const Base::Exception& error) {
        D::Error("uncompress failed " + error.Message() + "\n " + error.StackTrace());
        return false;
    }
}

} // namespace KVN
