/*
 * Plays either end of a TCP connection over loopback, with blocking sockets and OpenSSL called
 * directly. One listener lives as long as the object, while at most one connection is open at a
 * time: accepting or connecting drops the previous one first. Data travels as blocks, a four-byte
 * length and then the body. The server's side of the key exchange opens the client's key with RSA,
 * answers with a key of its own, and starts the two keystreams that Encrypt and Decrypt then
 * advance, so neither may be called before it.
 */
#include "support/net/RawPeer.h"

#include "net/tcp/Rsa.h"
#include "net/tcp/TCPClient.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace Testing {
namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("The raw peer failed to ") + what);
    }
}

// The listener passes through here too, so on Linux its receive timeout also bounds accept, as the
// send timeout bounds connect.
int Configured(int socket) {
    Require(socket >= 0, "get a socket");
    const timeval minute{60, 0};
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &minute, sizeof minute);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &minute, sizeof minute);
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return socket;
}

sockaddr_in Loopback(int port) {
    return {AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
}

// The key's first 16 bytes serve both as the AES key and as the initial counter block, so `key`
// must hold at least 16.
std::shared_ptr<EVP_CIPHER_CTX> Keystream(const Base::Bytes& key) {
    std::shared_ptr<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Require(EVP_EncryptInit(context.get(), EVP_aes_128_ctr(), key.data(), key.data()) == 1, "start a cipher");
    return context;
}

// Counter mode XORs the data with the keystream, so this one call both encrypts and decrypts, in
// place and without padding. The context keeps its position between calls.
Base::Bytes Apply(EVP_CIPHER_CTX* keystream, Base::Bytes data) {
    int size = static_cast<int>(data.size());
    Require(EVP_EncryptUpdate(keystream, data.data(), &size, data.data(), size) == 1, "encrypt");
    return data;
}

} // namespace

RawPeer::RawPeer() : m_Listener(Configured(socket(AF_INET, SOCK_STREAM, 0))) {
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    auto* native = reinterpret_cast<sockaddr*>(&address);
    Require(bind(m_Listener, native, size) == 0 && listen(m_Listener, 8) == 0, "listen");
    // Binding to port 0 let the system choose, so the real port has to be read back.
    getsockname(m_Listener, native, &size);
    m_Port = ntohs(address.sin_port);
}

RawPeer::~RawPeer() {
    Hangup();
    close(m_Listener);
}

std::string RawPeer::PublicKeyXml() const {
    BIGNUM* modulus = nullptr;
    EVP_PKEY_get_bn_param(Key(), OSSL_PKEY_PARAM_RSA_N, &modulus);
    // A 1024-bit modulus fills 128 bytes, padded in front if shorter; in Base64 that is 172
    // characters and a terminating zero, which fit in `text`.
    uint8_t bytes[128];
    uint8_t text[200];
    BN_bn2binpad(modulus, bytes, sizeof bytes);
    BN_free(modulus);
    const std::string encoded(text, text + EVP_EncodeBlock(text, bytes, sizeof bytes));
    return "<RSAKeyValue><Modulus>" + encoded + "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>";
}

evp_pkey_st* RawPeer::Key() const {
    if (!m_Key) {
        m_Key.reset(EVP_RSA_gen(1024), EVP_PKEY_free);
    }
    return m_Key.get();
}

void RawPeer::Accept() {
    Hangup();
    m_Socket = Configured(accept(m_Listener, nullptr, nullptr));
}

void RawPeer::ConnectTo(int port, const char* from, int receiveBuffer) {
    Hangup();
    m_Socket = Configured(socket(AF_INET, SOCK_STREAM, 0));
    // Set before connecting, because TCP settles its window scaling during the handshake.
    if (receiveBuffer != 0) {
        Require(setsockopt(m_Socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) == 0,
                "set the receive buffer");
    }
    if (from != nullptr) {
        sockaddr_in source = Loopback(0);
        Require(inet_pton(AF_INET, from, &source.sin_addr) == 1, "read the source address");
        Require(bind(m_Socket, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0, "bind");
    }
    const sockaddr_in address = Loopback(port);
    Require(connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0, "connect");
}

void RawPeer::ConnectKeyed(int port, const char* from, int receiveBuffer) {
    ConnectTo(port, from, receiveBuffer);
    // Sealed by the library, since what follows the exchange is what is tried.
    Write(Block(*Net::Common::Rsa::Encrypt(Net::Common::TCPClient::DefaultRsaPub(), Base::Bytes(16))));
    Require(!ReadBlock().empty(), "read the server's key");
}

void RawPeer::Hangup() {
    if (m_Socket >= 0) {
        // Leaving -1 behind keeps a second call, or the destructor, from closing a descriptor
        // number that has since been reused.
        close(std::exchange(m_Socket, -1));
    }
}

void RawPeer::AcceptAndExchangeKeys() {
    Accept();
    const Base::Bytes sealed = ReadBlock();
    const std::shared_ptr<EVP_PKEY_CTX> rsa(EVP_PKEY_CTX_new(Key(), nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_decrypt_init(rsa.get());
    EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_OAEP_PADDING);
    Base::Bytes clientKey(128);
    size_t size = clientKey.size();
    Require(EVP_PKEY_decrypt(rsa.get(), clientKey.data(), &size, sealed.data(), sealed.size()) == 1 && size == 16,
            "open the client's key");

    // As a counter, this key carries across all but its first byte after one block.
    Base::Bytes key(16, 0xFF);
    // The counter counts up from its last byte, so 42 FF...FF is followed by 43 00...00.
    key.front() = 0x42;
    WriteBytewise(Block(Apply(Keystream(clientKey).get(), key)));
    // Two contexts from one key, so that sending and receiving each keep their own position.
    m_Sending = Keystream(key);
    m_Receiving = Keystream(key);
}

Base::Bytes RawPeer::Read(size_t count) {
    Base::Bytes bytes(count);
    // A close or a timeout before `count` bytes have come gives a smaller result, and throws.
    Require(recv(m_Socket, bytes.data(), count, MSG_WAITALL) == static_cast<ssize_t>(count), "read");
    return bytes;
}

Base::Bytes RawPeer::ReadBlock() {
    const Base::Bytes head = Read(4);
    // The lowest byte comes first: 10 00 00 00 in hex means 16. The top byte is widened before its
    // shift, since 0x80 << 24 would not fit a signed int.
    return Read(head[0] | head[1] << 8 | head[2] << 16 | size_t{head[3]} << 24);
}

void RawPeer::Write(Base::ByteView bytes) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the process
    // instead of throwing.
    Require(send(m_Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()), "write");
}

void RawPeer::WriteBytewise(Base::ByteView bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        Write(bytes.subspan(i, 1));
    }
}

bool RawPeer::SeesClose() {
    uint8_t ignored[256];
    ssize_t count = 0;
    while ((count = recv(m_Socket, ignored, sizeof ignored, 0)) > 0) {
    }
    // A reset counts as a close; a timeout gives false here rather than throwing.
    return count == 0 || errno == ECONNRESET;
}

Base::Bytes RawPeer::Block(Base::ByteView body) {
    Base::Bytes block;
    for (int shift = 0; shift < 32; shift += 8) {
        block.push_back(static_cast<uint8_t>(body.size() >> shift));
    }
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// Every byte passed in moves the keystream on, so encrypt in the order in which the bytes are
// written.
Base::Bytes RawPeer::Encrypt(Base::Bytes plain) {
    return Apply(m_Sending.get(), std::move(plain));
}

Base::Bytes RawPeer::Decrypt(Base::Bytes cipher) {
    return Apply(m_Receiving.get(), std::move(cipher));
}

} // namespace Testing
