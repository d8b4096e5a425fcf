#pragma once

#include "base/Bytes.h"

namespace Base {

/// The CRC-32 of zip and PNG. To go on with more data, pass the result so far as `crc`.
[[nodiscard]] uint32_t Crc32(ByteView bytes, uint32_t crc = 0) noexcept;

enum class DeflateFormat { Raw, Zlib, Gzip };

[[nodiscard]] Bytes Deflate(ByteView bytes, DeflateFormat format);
/// Throws InvalidDataException when the data is damaged, cut short or unpacks to more than `maxSize` bytes.
[[nodiscard]] Bytes Inflate(ByteView bytes, DeflateFormat format, size_t maxSize);

/// One LZ4 block, which does not record its unpacked size.
[[nodiscard]] Bytes Lz4Compress(ByteView bytes);
/// Throws InvalidDataException unless the block unpacks to exactly `size` bytes. An impossible size allocates nothing.
[[nodiscard]] Bytes Lz4Decompress(ByteView block, size_t size);

} // namespace Base
