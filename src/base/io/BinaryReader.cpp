/*
 * Holds BinaryReader's checks on positions, packed integers and counts, which throw on bad data.
 */
#include "base/io/BinaryReader.h"

#include "base/Exception.h"

#include <algorithm>

namespace Base {

void BinaryReader::ThrowEnd() {
    throw EndOfStreamException();
}

void BinaryReader::SetPosition(uint64_t position) {
    // The length itself is allowed and means the end. Comparing comes before the narrowing cast,
    // which could hide a huge position.
    if (position > Length()) {
        ThrowEnd();
    }
    m_Position = static_cast<size_t>(position);
}

uint32_t BinaryReader::Read7BitInt() {
    uint64_t value = 0;
    // Takes at most five bytes, with shifts from 0 to 28. The 64-bit value keeps the surplus bits
    // of the fifth, so that they are seen as too large. 0xAC 0x02 gives 44 + (2 << 7) = 300.
    for (int shift = 0; shift < 32; shift += 7) {
        const auto byte = Read<uint8_t>();
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80 && value <= UINT32_MAX) {
            return static_cast<uint32_t>(value);
        }
    }
    throw FormatException("Too many bytes in what should have been a 7-bit encoded integer.");
}

size_t BinaryReader::CheckCount(int64_t count, size_t itemSize) const {
    if (count < 0) {
        throw InvalidDataException("The data holds a negative count: " + std::to_string(count) + ".");
    }
    // Dividing avoids the overflow that multiplying could bring: with 10 bytes left and items of
    // 4, a count of 2 passes and 3 throws.
    if (static_cast<uint64_t>(count) > Remaining() / std::max<size_t>(itemSize, 1)) {
        ThrowEnd();
    }
    return static_cast<size_t>(count);
}

} // namespace Base
