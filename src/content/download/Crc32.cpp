#include "content/download/Crc32.h"

#include "base/Immortal.h"
#include "base/codec/Compression.h"

namespace KVN::ResourceManagement {
namespace {

std::shared_ptr<const Crc32::Table> MakeTable(uint32_t polynomial) {
    const auto table = std::make_shared<Crc32::Table>();
    for (uint32_t i = 0; i < table->size(); ++i) {
        uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit) {
            entry = (entry >> 1) ^ ((entry & 1) != 0 ? polynomial : 0);
        }
        (*table)[i] = entry;
    }
    return table;
}

} // namespace

Crc32::Crc32(uint32_t polynomial, uint32_t seed)
    : m_Hash(seed), m_Seed(seed), m_Table(polynomial == DefaultPolynomial ? nullptr : InitializeTable(polynomial)) {}

std::shared_ptr<const Crc32::Table> Crc32::InitializeTable(uint32_t polynomial) {
    static Base::Immortal<std::shared_ptr<const Table>> s_DefaultTable(MakeTable(DefaultPolynomial));
    return polynomial == DefaultPolynomial ? *s_DefaultTable : MakeTable(polynomial);
}

Crc32& Crc32::Update(Base::ByteView block) noexcept {
    if (!m_Table) {
        m_Hash = ~Base::Crc32(block, ~m_Hash);
        return *this;
    }
    for (const uint8_t byte : block) {
        m_Hash = (m_Hash >> 8) ^ (*m_Table)[(byte ^ m_Hash) & 0xFF];
    }
    return *this;
}

std::array<uint8_t, 4> Crc32::Finish() const noexcept {
    const auto byte = [this](int shift) { return static_cast<uint8_t>(Value() >> shift); };
    return {byte(24), byte(16), byte(8), byte(0)};
}

} // namespace KVN::ResourceManagement
