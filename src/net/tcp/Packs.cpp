/*
 * Cuts received bytes into frames and turns messages into frame bodies and back. SplitPack works
 * in place on the connection's read buffer and hands each body to its sink, while the two codecs
 * append to a stream that the caller owns. Lengths read from the wire pass through CheckedSize
 * before anything is sized by them, and malformed input is reported by BadFrameException. The
 * codecs are const and keep nothing between calls, so cipher state and sequence indices come from
 * the caller.
 */
#include "net/tcp/Packs.h"

#include "base/Numeric.h"
#include "base/codec/Compression.h"
#include "net/tcp/Cipher.h"
#include "net/tcp/IOCPConn.h"
#include "net/tcp/MemoryStreamPool.h"
#include "net/tcp/NetHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <random>

namespace Net::Common {
namespace {

constexpr size_t LengthSize = 4;

// CPack's flag byte, and the header that it makes with the checksum.
constexpr uint8_t IndexMask = 0x1F;
constexpr uint8_t HasCrc = 0x20;
constexpr uint8_t Encrypted = 0x40;
constexpr uint8_t Compressed = 0x80;
constexpr size_t HeaderSize = 5;

// Compares before the caller adds or allocates anything, so a huge announced length cannot
// overflow the sum in SplitPack.
size_t CheckedSize(uint32_t announced, size_t limit) {
    if (announced > limit) {
        throw BadFrameException(fmt::format("Recv error length {} is above the limit", announced));
    }
    return announced;
}

void RequireHeader(Base::ByteView data, size_t size) {
    if (data.size() < size) {
        throw BadFrameException(fmt::format("Recv error length {} is too short for the header", data.size()));
    }
}

// The generator is per thread, so that senders on several threads need no lock. Remainders 0, 1
// and 2 of ten choose encryption.
bool DrawEncryption() {
    thread_local std::minstd_rand s_Generator(std::random_device{}());
    return s_Generator() % 10 < 3;
}

// An empty result counts as a bad frame, so a compressed frame can never carry an empty message.
void AppendUnzipped(Base::ByteView zipped, Base::MemoryStream& output, size_t maxMessage) {
    const Base::Bytes plain = ZLib::UnZip(zipped, maxMessage);
    if (plain.empty()) {
        throw BadFrameException("Recv Decode data null");
    }
    output.Write(plain);
}

} // namespace

void SplitPack(size_t length, ReadContext& context, const std::function<void(Base::ByteView)>& sink, size_t maxFrame) {
    // Offset bytes were left by the previous call and the new ones follow them, so the sum must
    // not exceed the buffer's size.
    Base::ByteView rest = Base::ByteView(context.Buffer).first(context.Offset + length);
    size_t needed = 0;
    while (rest.size() > LengthSize) {
        const size_t frameSize = LengthSize + CheckedSize(NetHelper::ToUInt32(rest), maxFrame);
        if (rest.size() < frameSize) {
            needed = frameSize;
            break;
        }
        // The body is a view into the context's buffer, which the copy and resize below overwrite
        // or move, so a sink that needs it later must copy it.
        sink(rest.first(frameSize).subspan(LengthSize));
        rest = rest.subspan(frameSize);
    }
    if (rest.size() == LengthSize) {
        // Nothing is delivered yet, but a hopeless length need not wait for more.
        CheckedSize(NetHelper::ToUInt32(rest), maxFrame);
    }
    // Source and destination may overlap; a forward copy is right because the destination starts
    // first.
    if (rest.data() != context.Buffer.data()) {
        std::ranges::copy(rest, context.Buffer.begin());
    }
    if (needed > context.Buffer.size() && rest.size() == context.Buffer.size()) {
        // Grown only once the bytes fill it, so that a header alone cannot make us hold what it announces.
        const size_t doubled = context.Buffer.size() * 2;
        // With a full buffer of 1024 and 5000 bytes needed, the choices are 2048 and 8192, so it
        // grows to 2048 and doubles again once that is full.
        context.Buffer.resize(std::min({doubled, std::bit_ceil(needed + 1), LengthSize + maxFrame}));
    }
    context.Offset = rest.size();
    context.Count = context.Buffer.size() - rest.size();
}

void CPack::Encode(Base::ByteView message, Base::MemoryStream& output, AesEncryptor& encryptor, int sendIndex,
                   uint8_t) const {
    const bool encrypt = DrawEncryption();
    // The other four bytes are zero, which is the checksum that Decode expects when HasCrc is
    // clear. Index 7, encrypted, gives the flag 0x47.
    const std::array<uint8_t, HeaderSize> header{
        static_cast<uint8_t>((sendIndex & IndexMask) | (encrypt ? Encrypted : 0))};
    // The length goes out before the payload is made, so the cipher must yield exactly as many
    // bytes as it is given. A message of 100 bytes announces 105.
    output.Write(NetHelper::ToBytes(Base::CheckedCast<int32_t>(message.size() + HeaderSize)));
    output.Write(header);
    if (encrypt) {
        encryptor.Encrypt(message, output);
    } else {
        output.Write(message);
    }
}

void CPack::Decode(Base::ByteView body, Base::MemoryStream& output, AesDecryptor& decryptor, int receiveIndex,
                   size_t maxMessage) const {
    RequireHeader(body, HeaderSize);
    const uint8_t flag = body.front();
    if ((flag & IndexMask) != receiveIndex) {
        throw BadFrameException(fmt::format("Recv error idx {}   lidx{}", flag & IndexMask, receiveIndex));
    }
    const Base::ByteView payload = body.subspan(HeaderSize);
    const int32_t stored = NetHelper::ToInt32(body, 1);
    // The checksum covers the payload as it was sent, so it is compared before decrypting or
    // unpacking.
    const int32_t computed = flag & HasCrc ? Crc::Crc32(payload) : 0;
    if (stored != computed) {
        throw BadFrameException(fmt::format("Recv error crc32 {}   ncrc32{}", stored, computed));
    }
    if ((flag & Encrypted) && (flag & Compressed)) {
        // Decryption comes first, so a sender must compress before it encrypts. The scratch stream
        // keeps the still compressed bytes out of the output.
        const PooledStreamPtr scratch = MemoryStreamPool::Get();
        decryptor.Decrypt(payload, *scratch);
        AppendUnzipped(scratch->Data(), output, maxMessage);
    } else if (flag & Encrypted) {
        decryptor.Decrypt(payload, output);
    } else if (flag & Compressed) {
        AppendUnzipped(payload, output, maxMessage);
    } else {
        output.Write(payload);
    }
}

void KVNPack::Encode(Base::ByteView message, Base::MemoryStream& output, AesEncryptor& encryptor, int, uint8_t) const {
    output.Write(ToLittleEndian(Base::CheckedCast<uint32_t>(message.size())));
    encryptor.Encrypt(message, output);
}

void KVNPack::Decode(Base::ByteView body, Base::MemoryStream& output, AesDecryptor& decryptor, int, size_t) const {
    decryptor.Decrypt(body, output);
}

int32_t Crc::Crc32(Base::ByteView bytes) {
    return static_cast<int32_t>(Base::Crc32(bytes));
}

Base::Bytes ZLib::Zip(Base::ByteView plain) {
    const auto length = ToLittleEndian(Base::CheckedCast<uint32_t>(plain.size()));
    Base::Bytes zipped = Base::Lz4Compress(plain);
    // The reversed little-endian bytes are big-endian: 300 is stored as 00 00 01 2C, which UnZip
    // reads as 0x2C010000 and swaps back to 0x12C.
    zipped.insert(zipped.begin(), length.rbegin(), length.rend());
    return zipped;
}

Base::Bytes ZLib::UnZip(Base::ByteView zipped, size_t maxSize) {
    RequireHeader(zipped, LengthSize);
    const size_t size = CheckedSize(BytesReverser::ReverseBytes(FromLittleEndian(zipped)), maxSize);
    return Base::Lz4Decompress(zipped.subspan(LengthSize), size);
}

} // namespace Net::Common
