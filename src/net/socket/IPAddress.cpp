/*
 * Turns text and host names into addresses through getaddrinfo, and converts addresses and end
 * points to and from the system's sockaddr forms. LookUp gathers the answers for both TryParse and
 * Resolve, which differ in how they vet the text and report failure. FromNative and ToNative are
 * the two sides of one conversion: address bytes stay in network order throughout, while ports are
 * swapped to host order on the way in and back on the way out.
 */
#include "net/socket/IPAddress.h"

#include "base/ScopeExit.h"
#include "net/socket/SocketError.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <limits>
#include <netdb.h>

namespace Net {
namespace {

// A failure of any kind comes back as an empty list, so callers cannot tell an unknown name from a
// resolver that is down.
std::vector<IPAddress> LookUp(const std::string& name, int flags) {
    addrinfo hints{};
    hints.ai_flags = flags;
    // Without a socket type, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &answers) != 0) {
        return {};
    }
    // Made only after success, since a failed call leaves no list to free; it also frees the list
    // if push_back throws.
    const Base::ScopeExit release([answers] { freeaddrinfo(answers); });
    std::vector<IPAddress> addresses;
    for (const addrinfo* answer = answers; answer != nullptr; answer = answer->ai_next) {
        addresses.push_back(IPEndPoint::FromNative(*answer->ai_addr).Address);
    }
    return addresses;
}

/// A name that a resolver could hold: labels of 1 to 63 letters, digits, hyphens or underscores, 253 characters in
/// all, with an optional final dot.
bool IsHostName(std::string_view name) {
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    if (name.empty() || name.size() > 253) {
        return false;
    }
    size_t label = 0;
    for (const char c : name) {
        if (c == '.') {
            if (label == 0) {
                // An empty label: "a..b" stops here at its second dot. "a.." loses one dot above,
                // ends on an empty label and is refused by the last line.
                return false;
            }
            label = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '_') {
            return false;
        } else if (++label > 63) {
            return false;
        }
    }
    return label > 0;
}

} // namespace

IPAddress IPAddress::Loopback() noexcept {
    IPAddress address;
    // The other twelve bytes become zero, which equality needs, as it compares all sixteen.
    address.m_Bytes = {127, 0, 0, 1};
    return address;
}

std::optional<IPAddress> IPAddress::TryParse(const std::string& text) {
    const bool bracketed = text.starts_with('[') && text.ends_with(']');
    const std::vector<IPAddress> parsed = LookUp(bracketed ? text.substr(1, text.size() - 2) : text, AI_NUMERICHOST);
    return parsed.empty() ? std::nullopt : std::optional(parsed.front());
}

std::vector<IPAddress> IPAddress::Resolve(const std::string& hostName) {
    // An address written out is read as one, never looked up; and what is neither an address nor a host name, such as
    // a name that an answer garbled on the way, is refused before the resolver could send it off the machine.
    in_addr v4{};
    // No host name may hold a colon, so one marks the text as IPv6. "host:80" therefore counts as
    // a literal, fails to parse and ends as HostNotFound without a lookup.
    const bool literal = hostName.find(':') != std::string::npos || inet_pton(AF_INET, hostName.c_str(), &v4) == 1;
    if (!literal && !IsHostName(hostName)) {
        throw SocketException(SocketError::HostNotFound);
    }
    std::vector<IPAddress> addresses = LookUp(hostName, literal ? AI_NUMERICHOST : 0);
    if (addresses.empty()) {
        throw SocketException(SocketError::HostNotFound);
    }
    return addresses;
}

std::string IPAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(m_Family == AddressFamily::IPv6 ? AF_INET6 : AF_INET, m_Bytes.data(), text, sizeof text);
    // A scope of 2 gives "fe80::1%2".
    return m_Scope == 0 ? std::string(text) : fmt::format("{}%{}", text, m_Scope);
}

std::string IPEndPoint::ToString() const {
    return Address.Family() == AddressFamily::IPv6 ? fmt::format("[{}]:{}", Address.ToString(), Port)
                                                   : fmt::format("{}:{}", Address.ToString(), Port);
}

IPEndPoint IPEndPoint::FromNative(const sockaddr& native) {
    IPEndPoint result;
    if (native.sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(native);
        // The other branch sets no family, because a new IPAddress is IPv4 already.
        result.Address.m_Family = AddressFamily::IPv6;
        result.Address.m_Scope = v6.sin6_scope_id;
        std::memcpy(result.Address.m_Bytes.data(), &v6.sin6_addr, sizeof v6.sin6_addr);
        result.Port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(native);
        std::memcpy(result.Address.m_Bytes.data(), &v4.sin_addr, sizeof v4.sin_addr);
        result.Port = ntohs(v4.sin_port);
    }
    return result;
}

unsigned IPEndPoint::ToNative(sockaddr_storage& native) const {
    // Checked before the casts below, which would turn 65536 into port 0. Port 0 itself passes.
    if (Port < 0 || Port > std::numeric_limits<uint16_t>::max()) {
        throw Base::ArgumentOutOfRangeException(fmt::format("{} is not a port.", Port));
    }
    native = {};
    if (Address.Family() == AddressFamily::IPv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(native);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(Port));
        v6.sin6_scope_id = Address.m_Scope;
        std::memcpy(&v6.sin6_addr, Address.m_Bytes.data(), sizeof v6.sin6_addr);
        return sizeof v6;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(native);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(Port));
    std::memcpy(&v4.sin_addr, Address.m_Bytes.data(), sizeof v4.sin_addr);
    return sizeof v4;
}

} // namespace Net
