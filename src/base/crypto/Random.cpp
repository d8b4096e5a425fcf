/*
 * Draws random bytes from OpenSSL's generator, and makes and prints GUIDs.
 */
#include "base/crypto/Random.h"

#include "base/Numeric.h"
#include "base/codec/Encoding.h"
#include "base/crypto/OpenSsl.h"

#include <algorithm>

#include <openssl/rand.h>

namespace Base {

Bytes RandomBytes(size_t count) {
    Bytes bytes(count);
    OpenSsl::Require(RAND_bytes(bytes.data(), CheckedCast<int>(count)) == 1, "No secure random bytes are available.");
    return bytes;
}

Guid Guid::New() {
    Guid guid;
    std::ranges::copy(RandomBytes(guid.Data.size()), guid.Data.begin());
    // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become binary
    // 10, the variant: 0xFF turns into 0x4F and 0xBF.
    guid.Data[6] = (guid.Data[6] & 0x0F) | 0x40;
    guid.Data[8] = (guid.Data[8] & 0x3F) | 0x80;
    return guid;
}

std::string Guid::ToString(std::string_view pattern) const {
    std::string text = ToHex(Data);
    if (pattern == "N") {
        return text;
    }
    if (!pattern.empty() && pattern != "D") {
        throw FormatException("Format specifier was invalid.");
    }
    // The positions count the dashes already inserted, so they must rise: the digits themselves
    // break at 8, 12, 16 and 20.
    for (const size_t position : {8, 13, 18, 23}) {
        text.insert(position, "-");
    }
    return text;
}

} // namespace Base
