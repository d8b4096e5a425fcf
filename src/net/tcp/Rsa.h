#pragma once

#include "base/Bytes.h"

#include <optional>
#include <string_view>

namespace Net::Common {

/// RSA-OAEP with SHA-1, on keys given as XML.
class Rsa {
public:
    /// A failure is logged and gives nothing.
    [[nodiscard]] static std::optional<Base::Bytes> Encrypt(std::string_view xmlPublicKey, Base::ByteView data);
    [[nodiscard]] static std::optional<Base::Bytes> Decrypt(std::string_view xmlPrivateKey, Base::ByteView data);

    /// These throw for text that is not XML. A private key does not count as a public one.
    [[nodiscard]] static bool CheckIsPub(std::string_view xml);
    [[nodiscard]] static bool CheckIsKey(std::string_view xml);
    [[nodiscard]] static bool HasPrivatePart(std::string_view xml);
    /// In bytes.
    [[nodiscard]] static size_t ModulusSize(std::string_view xml);
};

} // namespace Net::Common
