#pragma once

#include "base/Bytes.h"

#include <memory>

struct evp_cipher_ctx_st;

/// Keys have 16, 24 or 32 bytes. A wrong size, bad padding or a wrong tag throws CryptographicException.
namespace Base::Aes {

inline constexpr size_t BlockSize = 16;
inline constexpr size_t GcmTagSize = 16;

/// The bare cipher (ECB without padding), for building a mode on.
class BlockCipher {
public:
    explicit BlockCipher(ByteView key);

    /// Encrypts whole blocks in place.
    void Encrypt(std::span<uint8_t> blocks);

private:
    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_Context;
};

/// Counter mode with a 128-bit big-endian counter. The key stream runs on from call to call.
class CtrCipher {
public:
    CtrCipher(ByteView key, ByteView counter);

    /// Encrypts or decrypts in place.
    void Transform(std::span<uint8_t> bytes);
    /// The same into `output`, which has room for all of `input` and does not overlap it.
    void Transform(ByteView input, std::span<uint8_t> output);

private:
    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_Context;
};

/// With PKCS#7 padding.
[[nodiscard]] Bytes EncryptCbc(ByteView key, ByteView iv, ByteView plain);
[[nodiscard]] Bytes DecryptCbc(ByteView key, ByteView iv, ByteView cipher);

/// The nonce has 12 bytes, and the tag follows the cipher text.
[[nodiscard]] Bytes EncryptGcm(ByteView key, ByteView nonce, ByteView plain, ByteView associated = {});
[[nodiscard]] Bytes DecryptGcm(ByteView key, ByteView nonce, ByteView sealed, ByteView associated = {});

} // namespace Base::Aes
