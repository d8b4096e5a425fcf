#pragma once

#include "base/Bytes.h"
#include "base/Event.h"
#include "net/proto/IMessage.h"
#include "net/socket/SocketError.h"

#include <string>

namespace KVN {

/// The game's link to its server. Main thread, but for Send. Nothing reconnects by itself.
class GameServer {
public:
    /// There was no connection to hand the message to. Raised on the sending thread.
    static inline Base::Event<const MessagePtr&> MessageSendFailed;
    static inline Base::Event<SocketError> OnGatewayDisconnect;
    /// Address and port. For an attempt that cannot even begin, it comes after Connected.
    static inline Base::Event<const std::string&, int> Connecting;
    /// An attempt's result: Success or NotConnected.
    static inline Base::Event<SocketError> Connected;

    /// Connect and Send throw before it.
    static void Init();
    /// The callback hears every result until the next Connect.
    static void Connect(const std::string& address, int port, Base::Delegate<void(SocketError)> callback = {});
    static void Disconnect();
    /// `msg` only serves MessageSendFailed. Nothing is queued or retried.
    static void Send(Base::ByteView msgData, const MessagePtr& msg);

    [[nodiscard]] static bool IsConnected();
    [[nodiscard]] static bool IsConnecting();

    /// A new GUID for each attempt's result, failures included.
    [[nodiscard]] static std::string ConnectionID();
    static void SetConnectionID(std::string id);
    /// As given to the last Connect.
    [[nodiscard]] static std::string Address();
    static void SetAddress(std::string address);
    [[nodiscard]] static int Port();
    static void SetPort(int port);

    /// What the connector calls.
    static void OnConnect(SocketError error);
    static void OnDisconnect(SocketError error);
};

} // namespace KVN
