#pragma once

#include "base/crypto/Rsa.h"

#include <string>
#include <string_view>

/// RSA keys as text: an RSAKeyValue element whose children hold the numbers, big-endian, in Base64.
namespace Net::Common::RsaExtention {

/// Throws FormatException for text that is not XML. Absent numbers stay empty, as all do under another root element.
[[nodiscard]] Base::RsaParameters ReadParameters(std::string_view xml);
/// Also throws CryptographicException for XML that is not a key.
[[nodiscard]] Base::RsaKey fromXmlString(std::string_view xml);
[[nodiscard]] std::string toXmlString(const Base::RsaKey& key, bool includePrivate);

} // namespace Net::Common::RsaExtention
