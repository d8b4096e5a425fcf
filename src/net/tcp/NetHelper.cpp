/*
 * Converts 32-bit numbers to and from their four bytes on the wire, and picks an address to
 * connect to. Both directions pass through one optional byte swap, so they agree whatever the
 * configured order. A host name is resolved and its addresses are probed with real connections,
 * which can block the caller for long.
 */
#include "net/tcp/NetHelper.h"

#include "base/text/Format.h"
#include "net/socket/Socket.h"
#include "platform/engine/Log.h"

namespace Net::Common {

std::array<uint8_t, 4> ToLittleEndian(uint32_t value) noexcept {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

uint32_t FromLittleEndian(Base::ByteView bytes, size_t offset) {
    // The offset is tested first because the unsigned subtraction would wrap. With 5 bytes and
    // offset 2, only 3 remain and it throws.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(uint32_t)) {
        throw Base::ArgumentOutOfRangeException("The data is too short to hold a 32-bit number.");
    }
    bytes = bytes.subspan(offset);
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

std::array<uint8_t, 4> NetHelper::ToBytes(int32_t value) noexcept {
    return ToLittleEndian(GetTransferUInt(static_cast<uint32_t>(value)));
}

uint32_t NetHelper::ToUInt32(Base::ByteView buffer, size_t offset) {
    return GetTransferUInt(FromLittleEndian(buffer, offset));
}

int32_t NetHelper::ToInt32(Base::ByteView buffer, size_t offset) {
    return static_cast<int32_t>(ToUInt32(buffer, offset));
}

uint32_t NetHelper::GetTransferUInt(uint32_t value) noexcept {
    // Swapping twice restores the value, so one function serves both sending and receiving.
    return NetBigEndian ? BytesReverser::ReverseBytes(value) : value;
}

std::optional<IPAddress> NetHelper::ParseIpAddressV6(const std::string& address, int port) {
    if (const auto literal = IPAddress::TryParse(address)) {
        return literal;
    }
    return FirstReachable(IPAddress::Resolve(address), port);
}

std::optional<IPAddress> NetHelper::FirstReachable(std::span<const IPAddress> candidates, int port) {
    constexpr int ProbeTimeouts[] = {500, 2000, 30000};
    // A sole candidate is returned without a probe, so a result is no proof that it answers. An
    // empty list falls through to no address.
    if (candidates.size() == 1) {
        return candidates.front();
    }
    // All candidates get a short try before any gets a longer one. Two that never answer cost up
    // to 2 x 32.5 = 65 seconds.
    for (const int timeout : ProbeTimeouts) {
        for (const IPAddress& candidate : candidates) {
            if (Reachable(candidate, port, timeout)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

bool NetHelper::Reachable(const IPAddress& address, int port, int timeoutMilliseconds) {
    using std::chrono::milliseconds;
    const auto start = Deadline::clock::now();
    bool reached = false;
    try {
        Socket(address.Family()).Connect({address, port}, start + milliseconds(timeoutMilliseconds));
        reached = true;
    } catch (const SocketException& error) {
        // A timeout is an expected outcome of a probe and shows only in the line below.
        if (error.Error() != SocketError::TimedOut) {
            Engine::Log::Exception(error);
        }
    }
    const int64_t elapsed = std::chrono::duration_cast<milliseconds>(Deadline::clock::now() - start).count();
    Engine::Log::Info(Base::Format("Reachable : {0}:{1} {2} in {3}ms timeout {4}ms", address.ToString(), port, reached,
                                   elapsed, timeoutMilliseconds));
    return reached;
}

} // namespace Net::Common
