// Agreeing on a connection's key. The client sends a random key under the server's public RSA key; the server answers
// with the connection key under the client's. Each message is a 32-bit length and that many bytes.
#pragma once

#include "net/tcp/IOCPConn.h"

#include <atomic>
#include <functional>
#include <string>

namespace Net::Common {

class AesKeyIV {
public:
    static constexpr size_t Size = 16;

    [[nodiscard]] static Base::Bytes GenKeyIV();
    [[nodiscard]] static bool Check(Base::ByteView bytes) noexcept { return bytes.size() == Size; }
    /// The client's message. When the key cannot be encrypted it closes the socket and throws.
    static void SendAesKeyIVRsa(const SocketPtr& socket, const std::string& rsaPub, Base::ByteView kiv);
    /// The same message, its key already under the server's.
    static void SendSealedKey(const SocketPtr& socket, Base::ByteView sealed);
    /// The server's message: `kiv` under the client's key.
    static void SendAesKeyIVAes(const SocketPtr& socket, Base::ByteView aesKIV, Base::ByteView kiv);
};

/// Reads one message of the exchange, and not a byte of the frames behind it.
class KeyExchangeStep : public IIOCP {
public:
    /// Gets the connection key.
    using KeyedCallback = std::function<void(Base::ByteView)>;

    [[nodiscard]] const SocketPtr& Socket() const override { return m_Socket; }
    void IOCPInitialize(ReadContext& context) override;
    bool IOCPReceived(size_t length, ReadContext& context) override;
    [[nodiscard]] PeerLogs* Logs() const noexcept override { return m_Logs.get(); }
    /// Some of the peer's message has come, read or waiting to be: a client that keys, not one that only connected.
    [[nodiscard]] bool Heard() const noexcept { return m_Heard || m_Socket->Available() > 0; }

protected:
    /// With `logs`, a failure is counted there as the peer's, not logged as an error of this side.
    explicit KeyExchangeStep(SocketPtr socket, std::shared_ptr<PeerLogs> logs = {}) noexcept
        : m_Socket(std::move(socket)), m_Logs(std::move(logs)) {}

    /// The peer's message is none of the exchange, for `why`; the step closes next. Nothing by default.
    virtual void Refused(const std::string& why) { static_cast<void>(why); }
    /// Both answer why the step fails, or nothing when all is well.
    [[nodiscard]] virtual std::string CheckLength(size_t length) const = 0;
    [[nodiscard]] virtual std::string Complete(Base::ByteView body) = 0;

private:
    enum class ReadState { Head, Body };

    std::string BeginBody(ReadContext& context);

    SocketPtr m_Socket;
    const std::shared_ptr<PeerLogs> m_Logs;
    ReadState m_ReadState = ReadState::Head;
    std::atomic<bool> m_Heard = false;
};

/// The client's step: waits for the server's answer to `clientKey`.
class AesKeyIVAes final : public KeyExchangeStep {
public:
    /// Gets why the server's answer was refused, or nothing when the exchange ended otherwise (a close, an error,
    /// the deadline).
    using FailedCallback = std::function<void(const std::string&)>;

    AesKeyIVAes(SocketPtr socket, KeyedCallback connected, FailedCallback failed, Base::Bytes clientKey);
    void IOCPClose() override { m_HandleClose(m_Refused); }

private:
    void Refused(const std::string& why) override { m_Refused = why; }
    std::string CheckLength(size_t length) const override;
    std::string Complete(Base::ByteView body) override;

    KeyedCallback m_HandleConnected;
    FailedCallback m_HandleClose;
    std::string m_Refused;
    Base::Bytes m_KeyIV;
};

/// The server's step: waits for a client's key and answers it.
class AesKeyIVRsa final : public KeyExchangeStep {
public:
    AesKeyIVRsa(SocketPtr socket, KeyedCallback connected, std::string rsaKey, std::shared_ptr<PeerLogs> logs = {});
    void IOCPClose() override { IOCPConn::Close(Socket()); }

private:
    std::string CheckLength(size_t length) const override;
    std::string Complete(Base::ByteView body) override;

    KeyedCallback m_HandleConnected;
    std::string m_RsaKey;
};

} // namespace Net::Common
