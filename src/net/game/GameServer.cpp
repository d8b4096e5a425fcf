/*
 * Keeps the game's one server link as process-wide state behind static methods and turns the
 * connector's callbacks into events. Init creates the connector and has to come first, since
 * Connect and Send go through RequireConnector, which throws without one; Disconnect and the state
 * queries just find nothing and do nothing or answer false. A result comes back through OnConnect,
 * which renews the connection id, raises Connected and then calls the callback stored by the last
 * Connect.
 */
#include "net/game/GameServer.h"

#include "base/Immortal.h"
#include "base/crypto/Random.h"
#include "core/log/D.h"
#include "net/game/NetConnector.h"
#include "net/game/NetMgr.h"

namespace KVN {
namespace {

using Engine::Guarded;

struct State {
    Guarded<std::string> ConnectionID;
    Guarded<std::string> Address;
    std::atomic<int> Port = 0;
    Guarded<std::shared_ptr<NetConnector>> Connector;
    Guarded<NetConnector::ResultHandler> ConnectionCallback;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

std::shared_ptr<NetConnector> RequireConnector() {
    auto connector = Get().Connector.Read();
    if (!connector) {
        throw Base::NullReferenceException("GameServer is used before GameServer.Init.");
    }
    return connector;
}

} // namespace

void GameServer::Init() {
    const auto connector = NetMgr::CreateConnector("GSConnector");
    connector->RegisterConnectResult(&OnConnect);
    connector->RegisterDisconnected(&OnDisconnect);
    Get().Connector.Set(connector);
}

void GameServer::Connect(const std::string& address, int port, Base::Delegate<void(SocketError)> callback) {
    // Address, callback and port are stored before the connector is called, because an attempt
    // that cannot begin reports its failure from inside ConnectToServer. OnConnect then reads all
    // three, and would otherwise log the previous address and call the previous callback.
    SetAddress(address);
    Get().ConnectionCallback.Set(std::move(callback));
    SetPort(port);
    RequireConnector()->ConnectToServer(address, port);
    Connecting.Raise(address, port);
    KVN_LOG("Connecting Server: {0}:{1}", address, port);
}

void GameServer::Disconnect() {
    if (const auto connector = Get().Connector.Read()) {
        connector->DisconnectFromServer();
    }
}

void GameServer::Send(Base::ByteView msgData, const MessagePtr& msg) {
    if (!RequireConnector()->SendToServer(msgData)) {
        MessageSendFailed.Raise(msg);
    }
}

bool GameServer::IsConnected() {
    const auto connector = Get().Connector.Read();
    return connector && connector->IsConnected();
}

bool GameServer::IsConnecting() {
    const auto connector = Get().Connector.Read();
    return connector && connector->IsConnecting();
}

std::string GameServer::ConnectionID() {
    return Get().ConnectionID.Read();
}

void GameServer::SetConnectionID(std::string id) {
    Get().ConnectionID.Set(std::move(id));
}

std::string GameServer::Address() {
    return Get().Address.Read();
}

void GameServer::SetAddress(std::string address) {
    Get().Address.Set(std::move(address));
}

int GameServer::Port() {
    return Get().Port;
}

void GameServer::SetPort(int port) {
    Get().Port = port;
}

void GameServer::OnConnect(SocketError error) {
    const bool success = error == SocketError::Success;
    KVN_LOG(success ? "Server Connected: {0}:{1}" : "Failed to connect server: {0}:{1}", Address(), Port());
    // Set before the event is raised, so that listeners of Connected and the callback already read
    // the id of this attempt.
    SetConnectionID(Base::Guid::New().ToString());
    Connected.Raise(error);
    if (const auto callback = Get().ConnectionCallback.Read()) {
        callback(error);
    }
}

void GameServer::OnDisconnect(SocketError error) {
    D::Error("Server disconnected: {0}", Net::ToString(error));
    OnGatewayDisconnect.Raise(error);
}

} // namespace KVN
