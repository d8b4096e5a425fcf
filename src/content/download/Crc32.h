#pragma once

#include "base/Bytes.h"
#include <array>
#include <cstdint>
#include <memory>

namespace KVN::ResourceManagement {

/// A reflected CRC-32 of data that comes in pieces; by default that of zip and PNG.
class Crc32 {
public:
    using Table = std::array<uint32_t, 256>;

    static constexpr uint32_t DefaultPolynomial = 0xEDB88320;
    static constexpr uint32_t DefaultSeed = 0xFFFFFFFF;

    explicit Crc32(uint32_t polynomial = DefaultPolynomial, uint32_t seed = DefaultSeed);

    /// The table of the default polynomial is shared.
    [[nodiscard]] static std::shared_ptr<const Table> InitializeTable(uint32_t polynomial);

    /// Starts afresh.
    void Initialize() noexcept { m_Hash = m_Seed; }
    Crc32& Update(Base::ByteView block) noexcept;
    /// The checksum so far, as a number and as bytes with the most significant first.
    [[nodiscard]] uint32_t Value() const noexcept { return ~m_Hash; }
    [[nodiscard]] std::array<uint8_t, 4> Finish() const noexcept;

private:
    uint32_t m_Hash;
    uint32_t m_Seed;
    /// Null for the default polynomial, which the compression library computes faster.
    std::shared_ptr<const Table> m_Table;
};

} // namespace KVN::ResourceManagement
