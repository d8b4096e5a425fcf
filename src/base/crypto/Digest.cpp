/*
 * Wraps OpenSSL's incremental hashing: the constructor chooses the algorithm, Update feeds data in
 * and answers the object itself for chaining, and Finish gives the result. The one-shot functions
 * run that chain on a temporary Digest.
 */
#include "base/crypto/Digest.h"

#include "base/codec/Encoding.h"
#include "base/crypto/OpenSsl.h"
#include "base/io/Stream.h"

#include <array>

namespace Base {

using OpenSsl::Require;

Digest::Digest(DigestKind kind) : m_Context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    const EVP_MD* type = kind == DigestKind::Md5 ? EVP_md5() : kind == DigestKind::Sha1 ? EVP_sha1() : EVP_sha256();
    Require(m_Context && EVP_DigestInit_ex(m_Context.get(), type, nullptr) == 1);
}

Digest& Digest::Update(ByteView bytes) {
    Require(EVP_DigestUpdate(m_Context.get(), bytes.data(), bytes.size()) == 1);
    return *this;
}

Digest& Digest::Update(Stream& stream) {
    std::array<uint8_t, 32 * 1024> chunk;
    // A count of 0 ends the loop. A read may fill less than the chunk, so just its first `count`
    // bytes are hashed.
    while (const size_t count = stream.Read(chunk)) {
        Update(ByteView(chunk).first(count));
    }
    return *this;
}

Bytes Digest::Finish() {
    Bytes digest(EVP_MD_CTX_get_size(m_Context.get()));
    // The second call names no type, which restarts the algorithm already set; without it, an
    // Update after Finish would fail.
    Require(EVP_DigestFinal_ex(m_Context.get(), digest.data(), nullptr) == 1 &&
            EVP_DigestInit_ex(m_Context.get(), nullptr, nullptr) == 1);
    return digest;
}

Bytes Md5(ByteView bytes) {
    return Digest(DigestKind::Md5).Update(bytes).Finish();
}

Bytes Sha1(ByteView bytes) {
    return Digest(DigestKind::Sha1).Update(bytes).Finish();
}

Bytes Sha256(ByteView bytes) {
    return Digest(DigestKind::Sha256).Update(bytes).Finish();
}

std::string Md5Hex(std::string_view text) {
    return ToHex(Md5(AsBytes(text)));
}

} // namespace Base
