#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;
struct sockaddr_storage;

namespace Net {

enum class AddressFamily { IPv4, IPv6 };

/// An IPv4 or IPv6 address; by default 0.0.0.0.
class IPAddress {
public:
    /// Every local IPv4 address, to a listener.
    [[nodiscard]] static IPAddress Any() noexcept { return {}; }
    [[nodiscard]] static IPAddress Loopback() noexcept;
    /// A literal only; no name is looked up.
    [[nodiscard]] static std::optional<IPAddress> TryParse(const std::string& text);
    /// Reads an address written out, or asks the resolver for a host name, which blocks. Throws SocketException when
    /// it fails or the text is neither.
    [[nodiscard]] static std::vector<IPAddress> Resolve(const std::string& hostName);

    [[nodiscard]] AddressFamily Family() const noexcept { return m_Family; }
    [[nodiscard]] std::string ToString() const;

    friend bool operator==(const IPAddress&, const IPAddress&) = default;

private:
    friend struct IPEndPoint;

    AddressFamily m_Family = AddressFamily::IPv4;
    std::array<uint8_t, 16> m_Bytes{};
    uint32_t m_Scope = 0;
};

struct IPEndPoint {
    IPAddress Address;
    int Port = 0;

    /// "127.0.0.1:80" or "[::1]:80".
    [[nodiscard]] std::string ToString() const;

    [[nodiscard]] static IPEndPoint FromNative(const sockaddr& native);
    /// Answers the size used. Throws ArgumentOutOfRangeException for a port that is none.
    unsigned ToNative(sockaddr_storage& native) const;

    friend bool operator==(const IPEndPoint&, const IPEndPoint&) = default;
};

} // namespace Net
