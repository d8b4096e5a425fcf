#pragma once

#include <cstdint>

/// Tags of the protocol-buffers binary form: a field number above three bits of wire type.
namespace KVN::WireFormat {

enum class WireType : uint32_t { Varint, Fixed64, LengthDelimited, StartGroup, EndGroup, Fixed32 };

inline constexpr int TagTypeBits = 3;

[[nodiscard]] constexpr uint32_t MakeTag(int fieldNumber, WireType wireType) noexcept {
    return static_cast<uint32_t>(fieldNumber) << TagTypeBits | static_cast<uint32_t>(wireType);
}

[[nodiscard]] constexpr WireType GetTagWireType(uint32_t tag) noexcept {
    return static_cast<WireType>(tag & ((1u << TagTypeBits) - 1));
}

[[nodiscard]] constexpr int GetTagFieldNumber(uint32_t tag) noexcept {
    return static_cast<int>(tag >> TagTypeBits);
}

} // namespace KVN::WireFormat
