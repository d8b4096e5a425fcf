#include "net/tcp/TCPClient.h"

#include "base/TypeName.h"
#include "net/BuildKeys.h"
#include "net/tcp/KeyExchange.h"
#include "net/tcp/NetHelper.h"
#include "net/tcp/Packs.h"
#include "net/tcp/Rsa.h"
#include "net/tcp/TCPConnection.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

namespace Net::Common {

struct TCPClient::SocketArgs {
    std::weak_ptr<TCPClient> Client;
    SocketPtr Socket;
    Deadline Limit = NoDeadline;
    std::shared_ptr<Semaphore> Signal = std::make_shared<Semaphore>(0);
    std::atomic<bool> IsConnected = false;
    ConnectionPtr Connection; // Under the client's lock.
    /// Made before connecting, so that the key goes out the moment the connection is made: a server under a flood of
    /// connections that never key keeps the exchanges that have begun to.
    Base::Bytes ClientKey;
    std::optional<Base::Bytes> SealedKey;
};

std::shared_ptr<TCPClient> TCPClient::Create(HandlerPtr handler) {
    if (!handler) {
        throw Base::ArgumentNullException("A client needs a handler.");
    }
    return std::shared_ptr<TCPClient>(new TCPClient(std::move(handler)));
}

TCPClient::TCPClient(HandlerPtr handler) : m_Handler(std::move(handler)), m_Pack(std::make_shared<CPack>()) {}

TCPClient::~TCPClient() {
    Close();
}

std::string TCPClient::DefaultRsaPub() {
    return BuildKeys::LocalServicePublic;
}

bool TCPClient::Connected() const {
    const Attempt attempt = m_SocketArgs.Read();
    return attempt && attempt->IsConnected;
}

void TCPClient::SetPack(std::shared_ptr<IPack> pack) {
    if (Running()) {
        Engine::Log::Error("Please set before connect.");
        return;
    }
    m_Pack.Set(std::move(pack));
}

std::shared_ptr<TCPClient::Semaphore> TCPClient::Connect(const std::string& ip, int port, const std::string& pub,
                                                         bool async, uint8_t cccFlag, int timeout) {
    const std::optional<IPAddress> address = NetHelper::ParseIpAddressV6(ip, port);
    if (!address) {
        throw Base::ArgumentException("Unknown address: " + ip);
    }
    const IPEndPoint remote{*address, port};

    std::unique_lock lock(m_Lock);
    // More than once only when the handler connects again from inside its close notifications.
    while (Running()) {
        Close();
    }
    const std::string key = pub.empty() ? DefaultRsaPub() : pub;
    if (!Rsa::CheckIsPub(key)) {
        // Given by mistake, a private key must not end up in a log.
        throw Base::ArgumentException("RsaPub error " + (Rsa::HasPrivatePart(key) ? "(a private key)" : key));
    }
    SetCCCFlag(cccFlag);
    SetRsaPub(key);
    SetRemoteEndPoint(remote);
    m_ConnectFailure.Set(std::nullopt);
    m_KeyExchangeRefused.Set(std::nullopt);

    const auto attempt = std::make_shared<SocketArgs>();
    attempt->Client = weak_from_this();
    attempt->Socket = std::make_shared<Socket>(address->Family());
    attempt->Socket->SetNoDelay();
    attempt->ClientKey = AesKeyIV::GenKeyIV();
    attempt->SealedKey = Rsa::Encrypt(RsaPub(), attempt->ClientKey);
    m_SocketArgs.Set(attempt);
    lock.unlock();

    Engine::Log::Info(fmt::format("TCP client connecting {}:{}", address->ToString(), port));
    try {
        if (!async) {
            attempt->Socket->Connect(remote);
            Engine::Log::Info("NetClient Connected");
        }
        if (timeout > 0) {
            attempt->Limit = Deadline::clock::now() + std::chrono::seconds(timeout);
        }
        if (async) {
            StartNetworkThread("TCPClientConnect", [attempt, remote] { ConnectInBackground(attempt, remote); });
        } else {
            StartKeyExchange(attempt);
        }
    } catch (...) {
        IfCurrent(attempt, [](TCPClient& client) { client.Close(); });
        throw;
    }
    return attempt->Signal;
}

void TCPClient::Close() {
    const std::lock_guard lock(m_Lock);
    const Attempt attempt = m_SocketArgs.Set(nullptr);
    if (!attempt) {
        return;
    }
    attempt->IsConnected = false;
    attempt->Signal->release();
    if (const ConnectionPtr connection = std::exchange(attempt->Connection, nullptr)) {
        connection->Close();
    }
    attempt->Socket->Close();
}

// Every callback goes through here, which is what silences an attempt that was closed, replaced or has failed.
template <class Step>
bool TCPClient::IfCurrent(const Attempt& attempt, Step step) {
    const std::shared_ptr<TCPClient> client = attempt->Client.lock();
    if (!client) {
        return false;
    }
    const std::lock_guard lock(client->m_Lock);
    if (client->m_SocketArgs.Read() != attempt) {
        return false;
    }
    step(*client);
    return true;
}

void TCPClient::ConnectInBackground(const Attempt& attempt, const IPEndPoint& remote) {
    bool connected = false;
    try {
        attempt->Socket->Connect(remote, attempt->Limit);
        connected = true;
        StartKeyExchange(attempt);
    } catch (const std::exception& error) {
        const bool current = IfCurrent(attempt, [&](TCPClient& client) {
            // Only the system's connect failing means no service there: a server that accepted and closed before
            // the key went out (one that is full, say) fails the key's send, which is no connect failure.
            const auto* refused = dynamic_cast<const SocketException*>(&error);
            if (refused && !connected) {
                client.m_ConnectFailure.Set(refused->Error());
            }
            if (Deadline::clock::now() >= attempt->Limit) {
                Engine::Log::Info("BeginConnect TimeOut");
            }
            // The line says what failed without the stack that led to it: a server that refuses or is not there is no
            // fault of this program. The error itself follows, for those that watch for it.
            Engine::Log::Error(
                fmt::format("ConnectCallback exception:  {}: {}", Base::ShortTypeName(typeid(error)), error.what()));
            Engine::Log::Exception(error);
            Fail(attempt);
        });
        if (!current) {
            Engine::Log::Info("Close Last Connect");
        }
    }
}

void TCPClient::StartKeyExchange(const Attempt& attempt) {
    attempt->Signal->release();
    IfCurrent(attempt, [&](TCPClient& client) {
        const Base::Bytes& clientKey = attempt->ClientKey;
        if (attempt->SealedKey) {
            AesKeyIV::SendSealedKey(attempt->Socket, *attempt->SealedKey);
        } else {
            // Says why it could not be sealed.
            AesKeyIV::SendAesKeyIVRsa(attempt->Socket, client.RsaPub(), clientKey);
        }
        const auto keyed = [attempt](Base::ByteView key) { Establish(attempt, key); };
        const auto failed = [attempt](const std::string& refused) { Fail(attempt, refused); };
        IOCPConn::Start(std::make_shared<AesKeyIVAes>(attempt->Socket, keyed, failed, clientKey), attempt->Limit);
    });
}

void TCPClient::Establish(const Attempt& attempt, Base::ByteView key) {
    const auto closed = [weak = std::weak_ptr(attempt)](const ConnectionPtr&) {
        if (const Attempt owner = weak.lock()) {
            IfCurrent(owner, [](TCPClient& client) { client.Close(); });
        }
    };
    IfCurrent(attempt, [&](TCPClient& client) {
        const auto connection = std::make_shared<TCPConnection>(attempt->Socket, client.Handler(), client.Pack(),
                                                                closed, key, client.CCCFlag());
        attempt->Connection = connection;
        attempt->IsConnected = true;
        connection->Initialize();
    });
}

void TCPClient::Fail(const Attempt& attempt, const std::string& refused) {
    IfCurrent(attempt, [&](TCPClient& client) {
        if (!refused.empty()) {
            client.m_KeyExchangeRefused.Set(refused);
        }
        client.Close();
        if (const HandlerPtr handler = client.Handler()) {
            Engine::LogExceptions([&] { handler->HandleConnected(false); });
            Engine::LogExceptions([&] { handler->HandleClose(); });
        }
    });
}

} // namespace Net::Common
