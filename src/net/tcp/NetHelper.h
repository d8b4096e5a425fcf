#pragma once

#include "base/Bytes.h"
#include "net/socket/IPAddress.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Net::Common {

struct BytesReverser {
    [[nodiscard]] static constexpr uint32_t ReverseBytes(uint32_t value) noexcept { return __builtin_bswap32(value); }
};

/// The bytes of a 32-bit number, lowest first, and back; for what is little-endian whatever the transfer order.
[[nodiscard]] std::array<uint8_t, 4> ToLittleEndian(uint32_t value) noexcept;
/// Throws ArgumentOutOfRangeException when there are fewer than four.
[[nodiscard]] uint32_t FromLittleEndian(Base::ByteView bytes, size_t offset = 0);

/// The library's transfer byte order, and finding a server's address.
class NetHelper {
public:
    /// Makes the transfer order big-endian. Both ends must agree.
    static inline std::atomic<bool> NetBigEndian = false;

    [[nodiscard]] static std::array<uint8_t, 4> ToBytes(int32_t value) noexcept;
    [[nodiscard]] static uint32_t ToUInt32(Base::ByteView buffer, size_t offset = 0);
    [[nodiscard]] static int32_t ToInt32(Base::ByteView buffer, size_t offset = 0);
    [[nodiscard]] static uint32_t GetTransferUInt(uint32_t value) noexcept;

    /// A literal as it is; of a name's addresses, FirstReachable. Blocks, and throws when the resolver fails.
    [[nodiscard]] static std::optional<IPAddress> ParseIpAddressV6(const std::string& address, int port);
    /// Probes in order, in up to three rounds of growing patience. A single candidate is not probed.
    [[nodiscard]] static std::optional<IPAddress> FirstReachable(std::span<const IPAddress> candidates, int port);
    [[nodiscard]] static bool Reachable(const IPAddress& address, int port, int timeoutMilliseconds);
};

} // namespace Net::Common
