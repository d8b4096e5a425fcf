/*
 * Reads counts, lengths and texts straight from a stream, and checks each announced size against
 * the bytes that remain before a text of that size is allocated.
 */
#include "config/text/StreamReading.h"

#include "base/Exception.h"
#include "base/io/BinaryReader.h"
#include "base/text/Utf.h"

#include <array>

namespace KVN::StreamReading {

size_t CheckCount(const Base::Stream& stream, int64_t count, size_t itemSize) {
    if (count < 0) {
        throw Base::InvalidDataException("A count is negative.");
    }
    // Dividing the remaining bytes avoids the overflow that count * itemSize could have. With 10
    // bytes left and items of 4, a count of 2 passes and 3 throws.
    if (count > (stream.Length() - stream.Position()) / static_cast<int64_t>(itemSize)) {
        throw Base::EndOfStreamException("Unable to read beyond the end of the stream.");
    }
    return static_cast<size_t>(count);
}

size_t ReadStringLength(Base::Stream& stream) {
    std::array<uint8_t, 5> bytes{};
    size_t count = 0;
    // A byte below 0x80 is the last one, and five are the most that are taken: AC 02 gives 0x2C +
    // (2 << 7) = 300.
    do {
        bytes[count] = Read<uint8_t>(stream);
    } while (bytes[count++] >= 0x80 && count < bytes.size());
    return CheckCount(stream, Base::BinaryReader(bytes).Read7BitInt());
}

std::string ReadString(Base::Stream& stream) {
    std::string text(ReadStringLength(stream), '\0');
    ReadArray<char>(stream, text);
    return Base::IsValidUtf8(text) ? std::move(text) : Base::SanitizeUtf8(text);
}

} // namespace KVN::StreamReading
