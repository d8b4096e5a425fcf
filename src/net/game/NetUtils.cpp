/*
 * Turns bytes into text and back, and finds out the addresses of this device. The two conversions
 * share one check of the base, which warns instead of throwing, while a malformed piece of text
 * does throw. The address lookups report failure as an empty result, so callers need to test for
 * that.
 */
#include "net/game/NetUtils.h"

#include "base/ScopeExit.h"
#include "base/codec/Encoding.h"
#include "base/crypto/Digest.h"
#include "base/text/Strings.h"
#include "core/device/PcCheck.h"
#include "core/log/D.h"
#include "net/socket/SocketError.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <ifaddrs.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace KVN {
namespace {

bool CheckBase(int base, std::string_view caller) {
    if (base == 2 || base == 10 || base == 16) {
        return true;
    }
    KVN_WARNING_IN(caller, "NetUtils.ByteArray2LogString() error, n = {0}", base);
    return false;
}

uint8_t ParseByte(std::string_view piece, int base) {
    if (piece.empty()) {
        return 0;
    }
    uint32_t value = 0;
    const char* end = piece.data() + piece.size();
    const auto [stop, error] = std::from_chars(piece.data(), end, value, base);
    // The whole piece has to be digits: "1G" in base 16 stops at the G and is rejected. A number
    // too big for 32 bits is consumed to its end and falls through to the overflow check.
    if (stop != end || error == std::errc::invalid_argument) {
        throw Base::FormatException(fmt::format("'{}' is not a number in base {}.", piece, base));
    }
    // Base 2 is exempt from the limit of 255; the cast then keeps the low eight bits, so
    // "100000001" gives 1.
    if (error != std::errc() || (base != 2 && value > UINT8_MAX)) {
        throw Base::OverflowException(fmt::format("'{}' is too large for a byte.", piece));
    }
    return static_cast<uint8_t>(value);
}

/// Empty for an interface without one, such as the loopback, whose address is all zeros.
std::string PhysicalAddress(const sockaddr_ll& link) {
    // The length the kernel reports is capped at the array's size, so the view cannot run past it.
    const Base::ByteView bytes(link.sll_addr, std::min<size_t>(link.sll_halen, sizeof link.sll_addr));
    return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; }) ? "" : Base::ToHexUpper(bytes);
}

std::vector<Net::IPAddress> OwnAddresses() {
    char name[256] = {};
    // One byte is held back so that the name stays zero-terminated even when it is cut short.
    gethostname(name, sizeof name - 1);
    try {
        return Net::IPAddress::Resolve(name);
    } catch (const Net::SocketException&) {
        return {};
    }
}

} // namespace

std::optional<Net::IPAddress> NetUtils::ParseIpAddressV6(const std::string& address) {
    if (const auto literal = Net::IPAddress::TryParse(address)) {
        return literal;
    }
    try {
        const std::vector<Net::IPAddress> answers = Net::IPAddress::Resolve(address);
        const auto v6 = std::ranges::find(answers, Net::AddressFamily::IPv6, &Net::IPAddress::Family);
        return v6 != answers.end() ? *v6 : answers.back();
    } catch (const Net::SocketException& error) {
        KVN_WARNING(error.Message());
        return std::nullopt;
    }
}

std::string NetUtils::ByteArray2String(Base::ByteView data, int toBase) {
    if (!CheckBase(toBase, __func__)) {
        return {};
    }
    // The brackets are written once and the format applies to each joined element: 10 and 255 give
    // "[0A, FF]", "[00001010, 11111111]" or "[10, 255]".
    const char* pattern = toBase == 16 ? "[{:02X}]" : toBase == 2 ? "[{:08b}]" : "[{}]";
    return fmt::format(fmt::runtime(pattern), fmt::join(data, ", "));
}

Base::Bytes NetUtils::String2ByteArray(std::string_view text, int fromBase) {
    Base::Bytes bytes;
    if (CheckBase(fromBase, __func__)) {
        for (const std::string& piece : Base::Split(text, ',')) {
            // Trimming is needed because from_chars does not skip leading blanks, as in the " FF"
            // of "0A, FF".
            bytes.push_back(ParseByte(Base::Trim(piece), fromBase));
        }
    }
    return bytes;
}

std::string NetUtils::GetMacAddress() {
    if (Android::RunsOnPc()) {
        return "GooglePC";
    }
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return {};
    }
    const Base::ScopeExit release([interfaces] { freeifaddrs(interfaces); });
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        // An entry may come without an address, and only the AF_PACKET kind may be read as the
        // sockaddr_ll below.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        std::string address = PhysicalAddress(*reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
        // Interfaces without a hardware address are passed over, except en0, which ends the search
        // with an empty result.
        if (!address.empty() || std::string_view(entry->ifa_name) == "en0") {
            return address;
        }
    }
    return {};
}

std::string NetUtils::GetIPAddress() {
    for (const Net::IPAddress& address : OwnAddresses()) {
        std::string text = address.ToString();
        if (text.starts_with("172.") || text.starts_with("192.")) {
            return text;
        }
    }
    return {};
}

std::string NetUtils::GetMd5(std::string_view text) {
    return Base::ToHexUpper(Base::Md5(Base::AsBytes(text)));
}

} // namespace KVN
