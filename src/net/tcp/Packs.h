// Frames: a 32-bit length and that many bytes of body. How they are cut out of the stream, and the two codecs.
#pragma once

#include "base/Bytes.h"
#include "base/Exception.h"

#include <functional>

namespace Base {
class MemoryStream;
}

namespace Net::Common {

class AesDecryptor;
class AesEncryptor;
struct ReadContext;

/// The most that a peer can make us hold for one message unless a server sets less: the message reader's limit, and
/// room for the headers.
inline constexpr size_t MaxFrameSize = (size_t{64} << 20) + 64;
/// Sequence indices run from 0 to 30.
inline constexpr int SequenceIndexCount = 31;

/// There is no finding back into the stream after one, so it ends the connection.
struct BadFrameException : Base::InvalidDataException {
    using InvalidDataException::InvalidDataException;
};

/// After `length` more bytes have arrived in the context: hands each complete body to `sink`, keeps the rest at the
/// buffer's start, grows the buffer as the next frame's bytes fill it, and arms the next read. A frame that announces
/// more than `maxFrame` bytes of body is refused as soon as its length has arrived, before any of it is held.
void SplitPack(size_t length, ReadContext& context, const std::function<void(Base::ByteView)>& sink,
               size_t maxFrame = MaxFrameSize);

/// A frame codec. It keeps no state, so one can serve many connections.
class IPack {
public:
    virtual ~IPack() = default;

    /// Appends one whole frame, length included.
    virtual void Encode(Base::ByteView message, Base::MemoryStream& output, AesEncryptor& encryptor, int sendIndex,
                        uint8_t cccFlag) const = 0;
    /// Appends the message in a frame's body. Throws for a bad frame, and for one that would unpack to more than
    /// `maxMessage` bytes, before unpacking it.
    virtual void Decode(Base::ByteView body, Base::MemoryStream& output, AesDecryptor& decryptor, int receiveIndex,
                        size_t maxMessage) const = 0;
};

/// The default codec, for local services: a flag byte with the sequence index, a CRC-32, then the payload. It reads
/// every form; it writes no checksum, never compresses, and encrypts only about three frames in ten.
class CPack final : public IPack {
public:
    void Encode(Base::ByteView message, Base::MemoryStream& output, AesEncryptor& encryptor, int sendIndex,
                uint8_t cccFlag) const override;
    void Decode(Base::ByteView body, Base::MemoryStream& output, AesDecryptor& decryptor, int receiveIndex,
                size_t maxMessage) const override;
};

/// The game server's codec: the body is the encrypted message and nothing else.
class KVNPack final : public IPack {
public:
    void Encode(Base::ByteView message, Base::MemoryStream& output, AesEncryptor& encryptor, int sendIndex,
                uint8_t cccFlag) const override;
    void Decode(Base::ByteView body, Base::MemoryStream& output, AesDecryptor& decryptor, int receiveIndex,
                size_t maxMessage) const override;
};

struct Crc {
    [[nodiscard]] static int32_t Crc32(Base::ByteView bytes);
};

/// CPack's compressed form. Despite the name it is an LZ4 block, behind its big-endian plain length.
struct ZLib {
    [[nodiscard]] static Base::Bytes Zip(Base::ByteView plain);
    /// Throws for a block that announces more than `maxSize` plain bytes, before unpacking anything.
    [[nodiscard]] static Base::Bytes UnZip(Base::ByteView zipped, size_t maxSize = MaxFrameSize);
};

} // namespace Net::Common
