#pragma once

#include "base/Bytes.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace Base {

/// Builds what BinaryReader reads.
class BinaryWriter {
public:
    BinaryWriter() = default;
    /// Writes into the memory of `reuse`, whose content is dropped, so that a writer made again for each round of a
    /// repeated job allocates nothing once the buffer has grown to its size.
    explicit BinaryWriter(Bytes reuse) noexcept : m_Bytes(std::move(reuse)) { m_Bytes.clear(); }

    /// The length that WriteString gives a text.
    [[nodiscard]] static size_t StringLength(std::string_view text) noexcept {
        size_t length = 1;
        for (size_t n = text.size(); n >= 0x80; n >>= 7) {
            ++length;
        }
        return length + text.size();
    }

    /// The type is always named, as in `Write<uint16_t>(n)`, so that a promotion cannot change a file format.
    template <class T>
        requires std::is_arithmetic_v<T>
    void Write(std::type_identity_t<T> value) {
        WriteBytes({reinterpret_cast<const uint8_t*>(&value), sizeof value});
    }

    void WriteBytes(ByteView bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }

    void Write7BitInt(uint32_t value) {
        for (; value >= 0x80; value >>= 7) {
            m_Bytes.push_back(static_cast<uint8_t>(value | 0x80));
        }
        m_Bytes.push_back(static_cast<uint8_t>(value));
    }

    void WriteString(std::string_view text) {
        Write7BitInt(static_cast<uint32_t>(text.size()));
        WriteBytes(AsBytes(text));
    }

    /// Makes room for `length` bytes in all, so that writing up to them grows nothing.
    void Reserve(size_t length) { m_Bytes.reserve(length); }
    [[nodiscard]] size_t Length() const noexcept { return m_Bytes.size(); }
    [[nodiscard]] const Bytes& Data() const noexcept { return m_Bytes; }
    /// Leaves the writer empty.
    [[nodiscard]] Bytes Take() noexcept { return std::exchange(m_Bytes, {}); }

private:
    Bytes m_Bytes;
};

} // namespace Base
