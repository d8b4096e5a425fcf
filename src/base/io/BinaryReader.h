#pragma once

#include "base/Bytes.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace Base {

static_assert(std::endian::native == std::endian::little, "Numbers are read and written as they lie in memory.");

/// Reads little-endian data from bytes it does not own. Reading past the end throws EndOfStreamException.
class BinaryReader {
public:
    explicit BinaryReader(ByteView bytes) noexcept : m_Bytes(bytes) {}
    explicit BinaryReader(Bytes&&) = delete;

    /// All the bytes, whatever the position.
    [[nodiscard]] ByteView Source() const noexcept { return m_Bytes; }
    [[nodiscard]] size_t Length() const noexcept { return m_Bytes.size(); }
    [[nodiscard]] size_t Position() const noexcept { return m_Position; }
    [[nodiscard]] size_t Remaining() const noexcept { return m_Bytes.size() - m_Position; }
    [[nodiscard]] bool AtEnd() const noexcept { return Remaining() == 0; }
    void SetPosition(uint64_t position);
    void Skip(uint64_t count) { ReadBytes(count); }

    /// A view into the source.
    ByteView ReadBytes(uint64_t count) {
        if (count > Remaining()) {
            ThrowEnd();
        }
        const ByteView bytes = m_Bytes.subspan(m_Position, static_cast<size_t>(count));
        m_Position += bytes.size();
        return bytes;
    }

    /// An integer, a float or a double; a bool is one byte.
    template <class T>
        requires std::is_arithmetic_v<T>
    T Read() {
        std::conditional_t<std::is_same_v<T, bool>, uint8_t, T> value;
        std::memcpy(&value, ReadBytes(sizeof value).data(), sizeof value);
        return static_cast<T>(value);
    }

    /// Seven bits a byte, lowest first, bit 7 set on all but the last. Throws FormatException beyond 32 bits.
    uint32_t Read7BitInt();
    /// A 7-bit length, then that many bytes of UTF-8.
    std::string ReadString() { return std::string(ReadStringView()); }
    /// The same, as a view into the source.
    std::string_view ReadStringView() { return AsText(ReadBytes(Read7BitInt())); }

    /// Answers `count` if that many items of at least `itemSize` bytes can follow, so that it is safe to reserve for.
    /// Throws InvalidDataException when it is negative and EndOfStreamException when it is too large.
    size_t CheckCount(int64_t count, size_t itemSize = 1) const;
    /// A 32-bit count, checked likewise.
    size_t ReadCount(size_t itemSize = 1) { return CheckCount(Read<int32_t>(), itemSize); }

private:
    [[noreturn]] static void ThrowEnd();

    ByteView m_Bytes;
    size_t m_Position = 0;
};

} // namespace Base
