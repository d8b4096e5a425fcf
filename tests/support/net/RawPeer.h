#pragma once

#include "base/Bytes.h"

#include <memory>
#include <string>

struct evp_pkey_st;
struct evp_cipher_ctx_st;

namespace Testing {

/// The far end of a connection, written straight on sockets and OpenSSL so that it shares no mistake with the library.
/// Its calls block, and throw after a minute.
class RawPeer {
public:
    /// Listens on a free loopback port, with a key of its own, made when first needed.
    RawPeer();
    ~RawPeer();

    [[nodiscard]] int Port() const { return m_Port; }
    [[nodiscard]] std::string PublicKeyXml() const;

    void Accept();
    /// From another loopback address than 127.0.0.1, when `from` names one; with a receive buffer of that many bytes
    /// when `receiveBuffer` is not 0, so that a peer that does not read holds little of what is sent to it.
    void ConnectTo(int port, const char* from = nullptr, int receiveBuffer = 0);
    /// Connects and does the client's side of the key exchange with the servers' default key. The keystreams are not
    /// set up: what it writes afterwards reaches the server's frame reader, but decrypts to nothing useful.
    void ConnectKeyed(int port, const char* from = nullptr, int receiveBuffer = 0);
    void Hangup();
    /// Accepts, and does the server's side of the key exchange.
    void AcceptAndExchangeKeys();

    Base::Bytes Read(size_t count);
    /// A length and that many bytes.
    Base::Bytes ReadBlock();
    void Write(Base::ByteView bytes);
    void WriteBytewise(Base::ByteView bytes);
    /// Reads on until the other side closes.
    bool SeesClose();

    [[nodiscard]] static Base::Bytes Block(Base::ByteView body);
    /// Through the connection's keystreams.
    [[nodiscard]] Base::Bytes Encrypt(Base::Bytes plain);
    [[nodiscard]] Base::Bytes Decrypt(Base::Bytes cipher);

private:
    [[nodiscard]] evp_pkey_st* Key() const;

    int m_Listener = -1;
    int m_Socket = -1;
    int m_Port = 0;
    mutable std::shared_ptr<evp_pkey_st> m_Key;
    std::shared_ptr<evp_cipher_ctx_st> m_Sending;
    std::shared_ptr<evp_cipher_ctx_st> m_Receiving;
};

} // namespace Testing
