#pragma once

#include "base/Bytes.h"

#include <memory>

struct evp_pkey_st;

namespace Base {

/// A key's numbers, big-endian. A public key has only the first two.
struct RsaParameters {
    Bytes Modulus;
    Bytes Exponent;
    Bytes D;
    Bytes P;
    Bytes Q;
    Bytes DP;
    Bytes DQ;
    Bytes InverseQ;
};

enum class RsaPadding { OaepSha1, Pkcs1 };

/// An immutable key, which threads may share. Every failure is a CryptographicException.
class RsaKey {
public:
    explicit RsaKey(const RsaParameters& parameters);
    [[nodiscard]] static RsaKey Generate(int bits);

    /// D is padded to the size of the modulus and the numbers after it to half that, as other readers demand.
    [[nodiscard]] RsaParameters Export(bool includePrivate) const;
    /// Of the modulus, and so of every cipher text, in bytes.
    [[nodiscard]] size_t Size() const;

    [[nodiscard]] Bytes Encrypt(ByteView plain, RsaPadding padding) const;
    [[nodiscard]] Bytes Decrypt(ByteView cipher, RsaPadding padding) const;

private:
    explicit RsaKey(std::shared_ptr<evp_pkey_st> key) : m_Key(std::move(key)) {}

    std::shared_ptr<evp_pkey_st> m_Key;
};

} // namespace Base
