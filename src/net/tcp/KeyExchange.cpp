/*
 * Carries out both sides of the key exchange over a socket and reads its messages through the
 * shared receive loop. A step first arms the four bytes of the length, checks what they announce,
 * then arms exactly that many for the body and hands it to the client's or the server's Complete.
 * Success gives the connection key to a callback and leaves the socket open; a refusal is noted
 * and closes the step.
 */
#include "net/tcp/KeyExchange.h"

#include "base/crypto/Random.h"
#include "net/tcp/Cipher.h"
#include "net/tcp/NetHelper.h"
#include "net/tcp/PeerLog.h"
#include "net/tcp/Rsa.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>

namespace Net::Common {
namespace {

void SendMessage(Socket& socket, Base::ByteView body) {
    // Length and body go out as two sends, so nothing else may write to the socket in between. The
    // reader counts bytes and does not mind how they are split.
    socket.Send(NetHelper::ToBytes(static_cast<int32_t>(body.size())));
    socket.Send(body);
}

Base::Bytes UnderKey(Base::ByteView key, Base::ByteView data) {
    // Counter mode combines the data with a key stream, so this same call both seals a key and
    // opens it again, and the length stays the same.
    return CounterModeCryptoTransform(key, key).TransformFinalBlock(data);
}

std::string InvalidLength(int64_t length) {
    return fmt::format("Invalid data length: {}", length);
}

std::string WrongKeySize(size_t length) {
    return fmt::format("Aes Key IV len error {}", length);
}

} // namespace

Base::Bytes AesKeyIV::GenKeyIV() {
    return Base::RandomBytes(Size);
}

void AesKeyIV::SendAesKeyIVRsa(const SocketPtr& socket, const std::string& rsaPub, Base::ByteView kiv) {
    if (!socket || !socket->Connected()) {
        Engine::Log::Error(socket ? "Socket is not connected" : "Null socket");
        return;
    }
    const std::optional<Base::Bytes> encrypted = Rsa::Encrypt(rsaPub, kiv);
    if (!encrypted) {
        socket->Close();
        throw Base::CryptographicException("Rsa Encrypt error");
    }
    SendMessage(*socket, *encrypted);
}

void AesKeyIV::SendSealedKey(const SocketPtr& socket, Base::ByteView sealed) {
    if (!socket || !socket->Connected()) {
        Engine::Log::Error(socket ? "Socket is not connected" : "Null socket");
        return;
    }
    SendMessage(*socket, sealed);
}

void AesKeyIV::SendAesKeyIVAes(const SocketPtr& socket, Base::ByteView aesKIV, Base::ByteView kiv) {
    // Unlike the client's two sends, a missing or unconnected socket is passed over without a log.
    if (socket && socket->Connected()) {
        SendMessage(*socket, UnderKey(aesKIV, kiv));
    }
}

void KeyExchangeStep::IOCPInitialize(ReadContext& context) {
    // Narrows the full buffer armed by the pool to the length alone, so that the first read cannot
    // run into the body.
    context.Count = sizeof(int32_t);
}

bool KeyExchangeStep::IOCPReceived(size_t length, ReadContext& context) {
    m_Heard = true;
    context.Offset += length;
    context.Count -= length;
    // A part may come in pieces: if 1 byte of the length arrives, Offset is 1 and Count 3, and
    // reading goes on until Count is 0.
    if (context.Count != 0) {
        return true;
    }
    const bool atHead = std::exchange(m_ReadState, ReadState::Body) == ReadState::Head;
    // BeginBody set Offset back to 0, so once the body is whole Offset equals its length.
    const std::string failure = atHead ? BeginBody(context) : Complete(std::span(context.Buffer).first(context.Offset));
    if (!failure.empty()) {
        Refused(failure);
        NotePeer(m_Logs.get(), &PeerLogs::KeyExchangeFailed, Engine::LogType::Error, [&] {
            const IPEndPoint& remote = m_Socket->RemoteEndPoint();
            return fmt::format("Key exchange with {}:{} failed: {}", remote.Address.ToString(), remote.Port, failure);
        });
        // The step closes itself, because the receive loop does not close a reader that answers
        // false.
        IOCPConn::Close(*this);
    }
    return atHead && failure.empty();
}

std::string KeyExchangeStep::BeginBody(ReadContext& context) {
    const int32_t announced = NetHelper::ToInt32(context.Buffer);
    if (announced < 0) {
        return InvalidLength(announced);
    }
    const auto length = static_cast<size_t>(announced);
    // Runs before the buffer grows, so a huge announced length allocates nothing. Both steps
    // refuse 0 here, which keeps Count from being armed as 0.
    std::string failure = CheckLength(length);
    if (failure.empty()) {
        context.Buffer.resize(std::max(context.Buffer.size(), length));
        // The body overwrites the length, which has been read by now.
        context.Offset = 0;
        context.Count = length;
    }
    return failure;
}

AesKeyIVAes::AesKeyIVAes(SocketPtr socket, KeyedCallback connected, FailedCallback failed, Base::Bytes clientKey)
    : KeyExchangeStep(std::move(socket)), m_HandleConnected(std::move(connected)), m_HandleClose(std::move(failed)),
      m_KeyIV(std::move(clientKey)) {}

std::string AesKeyIVAes::CheckLength(size_t length) const {
    return length == AesKeyIV::Size ? "" : WrongKeySize(length);
}

std::string AesKeyIVAes::Complete(Base::ByteView body) {
    // The view is of a temporary, so the callback must copy the key if it keeps it.
    m_HandleConnected(UnderKey(m_KeyIV, body));
    return {};
}

AesKeyIVRsa::AesKeyIVRsa(SocketPtr socket, KeyedCallback connected, std::string rsaKey, std::shared_ptr<PeerLogs> logs)
    : KeyExchangeStep(std::move(socket), std::move(logs)), m_HandleConnected(std::move(connected)),
      m_RsaKey(std::move(rsaKey)) {}

std::string AesKeyIVRsa::CheckLength(size_t length) const {
    // An RSA ciphertext is no longer than the modulus: a 2048-bit key allows 1 to 256 bytes.
    return length != 0 && length <= Rsa::ModulusSize(m_RsaKey) ? "" : InvalidLength(static_cast<int64_t>(length));
}

std::string AesKeyIVRsa::Complete(Base::ByteView body) {
    const std::optional<Base::Bytes> clientKey = Rsa::Decrypt(m_RsaKey, body);
    if (!clientKey) {
        return "Rsa Decrypt Error ";
    }
    if (!AesKeyIV::Check(*clientKey)) {
        return WrongKeySize(clientKey->size());
    }
    const Base::Bytes connectionKey = AesKeyIV::GenKeyIV();
    // Sent before the callback runs, so that the client gets its key ahead of anything the
    // callback may send.
    AesKeyIV::SendAesKeyIVAes(Socket(), *clientKey, connectionKey);
    m_HandleConnected(connectionKey);
    return {};
}

} // namespace Net::Common
