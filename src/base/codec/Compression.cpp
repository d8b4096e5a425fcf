/*
 * Packs and unpacks buffers held whole in memory, with zlib for deflate data and checksums and LZ4
 * for single blocks. Deflate and Inflate each set up a stream, register its release and hand it to
 * one shared loop that steps it to its end. The LZ4 pair works in one call on a buffer sized
 * beforehand.
 */
#include "base/codec/Compression.h"

#include "base/Numeric.h"
#include "base/ScopeExit.h"

#include <array>
#include <new>

#define ZLIB_CONST
#include <lz4.h>
#include <zlib.h>

namespace Base {
namespace {

constexpr int MemoryLevel = 8;
constexpr size_t MaxLz4Ratio = 255;

// zlib reads the wrapper from this number: with MAX_WBITS at 15, Raw gives -15, Zlib 15 and Gzip
// 31.
int WindowBits(DeflateFormat format) {
    constexpr int GzipFlag = 16;
    return format == DeflateFormat::Raw ? -MAX_WBITS : MAX_WBITS + (format == DeflateFormat::Gzip ? GzipFlag : 0);
}

Bytes Drain(z_stream& stream, ByteView input, size_t maxSize, int (*step)(z_stream*, int), int flush) {
    stream.next_in = input.data();
    stream.avail_in = CheckedCast<uInt>(input.size());
    Bytes output;
    std::array<uint8_t, 16 * 1024> chunk;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        stream.next_out = chunk.data();
        stream.avail_out = chunk.size();
        status = step(&stream, flush);
        // Input that stops early ends in Z_BUF_ERROR, which sets no message; hence the fallback
        // text.
        if (status != Z_OK && status != Z_STREAM_END) {
            throw InvalidDataException(std::string("Bad compressed data: ") + (stream.msg ? stream.msg : "cut short"));
        }
        // The output never exceeds maxSize, so the subtraction cannot wrap. With maxSize 20000, a
        // full first chunk leaves 3616, and a second of 4000 throws before it is appended.
        if (chunk.size() - stream.avail_out > maxSize - output.size()) {
            throw InvalidDataException("The data unpacks to more than " + std::to_string(maxSize) + " bytes.");
        }
        output.insert(output.end(), chunk.data(), stream.next_out);
    }
    return output;
}

} // namespace

uint32_t Crc32(ByteView bytes, uint32_t crc) noexcept {
    // zlib takes a null pointer as a request for the initial value.
    return bytes.empty() ? crc : static_cast<uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

Bytes Deflate(ByteView bytes, DeflateFormat format) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(format), MemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::bad_alloc();
    }
    const ScopeExit end([&] { deflateEnd(&stream); });
    return Drain(stream, bytes, SIZE_MAX, deflate, Z_FINISH);
}

Bytes Inflate(ByteView bytes, DeflateFormat format, size_t maxSize) {
    z_stream stream{};
    if (inflateInit2(&stream, WindowBits(format)) != Z_OK) {
        throw std::bad_alloc();
    }
    const ScopeExit end([&] { inflateEnd(&stream); });
    return Drain(stream, bytes, maxSize, inflate, Z_NO_FLUSH);
}

Bytes Lz4Compress(ByteView bytes) {
    const int size = CheckedCast<int>(bytes.size());
    const int bound = LZ4_compressBound(size);
    if (bound == 0) {
        throw ArgumentException("The data is too large for an LZ4 block.");
    }
    // The bound is the worst case, so compression cannot run out of room; the resize then cuts the
    // block to the length written.
    Bytes block(bound);
    block.resize(LZ4_compress_default(AsText(bytes).data(), reinterpret_cast<char*>(block.data()), size, bound));
    return block;
}

Bytes Lz4Decompress(ByteView block, size_t size) {
    // A block byte yields at most 255 bytes, so 10 bytes may claim 2549 but not 2550. The second
    // test keeps size within int for the cast below.
    if (size / MaxLz4Ratio < block.size() && size <= LZ4_MAX_INPUT_SIZE) {
        Bytes bytes(size);
        const int wanted = static_cast<int>(size);
        char* target = reinterpret_cast<char*>(bytes.data());
        if (LZ4_decompress_safe(AsText(block).data(), target, CheckedCast<int>(block.size()), wanted) == wanted) {
            return bytes;
        }
    }
    throw InvalidDataException("The LZ4 block does not unpack to " + std::to_string(size) + " bytes.");
}

} // namespace Base
