#pragma once

#include "base/Bytes.h"

/// Signatures. Keys are their 32 raw bytes; a malformed one throws CryptographicException.
namespace Base::Ed25519 {

inline constexpr size_t KeySize = 32;
inline constexpr size_t SignatureSize = 64;

[[nodiscard]] Bytes GeneratePrivateKey();
[[nodiscard]] Bytes PublicKeyOf(ByteView privateKey);
[[nodiscard]] Bytes PrivateKeyFromPem(std::string_view pem);
[[nodiscard]] Bytes PublicKeyFromPem(std::string_view pem);

[[nodiscard]] Bytes Sign(ByteView privateKey, ByteView message);
[[nodiscard]] bool Verify(ByteView publicKey, ByteView message, ByteView signature);

} // namespace Base::Ed25519
