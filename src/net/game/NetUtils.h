#pragma once

#include "base/Bytes.h"
#include "net/socket/IPAddress.h"

#include <optional>
#include <string>
#include <string_view>

namespace KVN {

/// Small network helpers. Any thread; those that ask the resolver block.
class NetUtils {
public:
    /// A literal as it is; for a name its first IPv6 address, else its last one. Nothing when the lookup fails.
    [[nodiscard]] static std::optional<Net::IPAddress> ParseIpAddressV6(const std::string& address);

    /// "[0A, FF]", in base 2, 10 or 16. Any other base gives a warning and nothing.
    [[nodiscard]] static std::string ByteArray2String(Base::ByteView data, int toBase);
    /// Reads "0A, FF", without brackets; an empty piece is 0. Throws for a piece that is no byte in that base.
    [[nodiscard]] static Base::Bytes String2ByteArray(std::string_view text, int fromBase);

    /// Upper-case digits without separators, or "GooglePC" on a PC; empty when no interface has an address.
    [[nodiscard]] static std::string GetMacAddress();
    /// This machine's first IPv4 address that begins with "172." or "192."; empty when there is none.
    [[nodiscard]] static std::string GetIPAddress();
    /// 32 upper-case digits.
    [[nodiscard]] static std::string GetMd5(std::string_view text);
};

} // namespace KVN
