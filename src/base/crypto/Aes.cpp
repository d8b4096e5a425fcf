/*
 * Runs AES through OpenSSL's EVP interface. Start picks the cipher from the key's length and the
 * name of a mode and answers a context that holds key and IV; Update passes bytes through it, and
 * Finish adds the closing step that pads, unpads or checks a tag. BlockCipher and CtrCipher keep
 * one context from call to call, while the CBC and GCM functions make a new one for the message
 * and drop it at the end.
 */
#include "base/crypto/Aes.h"

#include "base/Numeric.h"
#include "base/crypto/OpenSsl.h"

#include <string>

namespace Base::Aes {
namespace {

using namespace OpenSsl;
using Context = Owned<EVP_CIPHER_CTX>;

// Network threads may still be using ciphers while the process exits, so the library must not tear itself down then.
[[maybe_unused]] const int s_Initialized = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);

// Passed on as OpenSSL's `enc` argument, where 0 decrypts and 1 encrypts, so the order matters.
enum Direction { Decrypting, Encrypting };

Context Start(const char* mode, ByteView key, ByteView iv, Direction direction) {
    // The fetch is what checks the key's length: 16 bytes ask for "AES-128-CBC", while 15 ask for
    // "AES-120-CBC", which does not exist, so the fetch gives null and Own throws.
    const std::string name = "AES-" + std::to_string(key.size() * 8) + "-" + mode;
    const auto cipher = Own(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr), EVP_CIPHER_free,
                            "Specified key is not a valid size for this algorithm.");
    // OpenSSL gets a bare pointer and reads as many bytes as the mode wants, so a short view would
    // be read past its end. ECB wants 0, which the empty view from BlockCipher meets.
    Require(std::cmp_equal(iv.size(), EVP_CIPHER_get_iv_length(cipher.get())),
            "Specified initialization vector is not a valid size for this algorithm.");
    Context context = Own(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Require(EVP_CipherInit_ex2(context.get(), cipher.get(), key.data(), iv.data(), direction, nullptr) == 1);
    return context;
}

/// With no output, the input is GCM's associated data.
int Update(const Context& context, ByteView input, uint8_t* output) {
    int size = 0;
    Require(input.empty() ||
            EVP_CipherUpdate(context.get(), output, &size, input.data(), CheckedCast<int>(input.size())) == 1);
    return size;
}

Bytes Finish(const Context& context, ByteView input) {
    // CBC padding adds 1 to 16 bytes: 20 bytes of text get a buffer of 36, fill 32 of it, and the
    // resize below drops the rest.
    Bytes output(input.size() + BlockSize);
    const int size = Update(context, input, output.data());
    int rest = 0;
    Require(EVP_CipherFinal_ex(context.get(), output.data() + size, &rest) == 1,
            "The data is damaged or the key is wrong.");
    output.resize(size + rest);
    return output;
}

} // namespace

BlockCipher::BlockCipher(ByteView key) : m_Context(Start("ECB", key, {}, Encrypting)) {}

void BlockCipher::Encrypt(std::span<uint8_t> blocks) {
    // A partial block would be held back in the context and shift the next call's output. Whole
    // blocks come out at once, and as the final step is never run, no padding is added.
    Require(blocks.size() % BlockSize == 0, "The input data is not a complete block.");
    Update(m_Context, blocks, blocks.data());
}

CtrCipher::CtrCipher(ByteView key, ByteView counter) : m_Context(Start("CTR", key, counter, Encrypting)) {}

void CtrCipher::Transform(std::span<uint8_t> bytes) {
    Update(m_Context, bytes, bytes.data());
}

void CtrCipher::Transform(ByteView input, std::span<uint8_t> output) {
    Require(output.size() >= input.size(), "The output is shorter than the input.");
    Update(m_Context, input, output.data());
}

Bytes EncryptCbc(ByteView key, ByteView iv, ByteView plain) {
    return Finish(Start("CBC", key, iv, Encrypting), plain);
}

Bytes DecryptCbc(ByteView key, ByteView iv, ByteView cipher) {
    return Finish(Start("CBC", key, iv, Decrypting), cipher);
}

Bytes EncryptGcm(ByteView key, ByteView nonce, ByteView plain, ByteView associated) {
    const Context context = Start("GCM", key, nonce, Encrypting);
    Update(context, associated, nullptr);
    Bytes sealed = Finish(context, plain);
    sealed.resize(plain.size() + GcmTagSize);
    // The tag exists only after the final step in Finish. GCM adds no padding, so it goes right
    // behind as many bytes as `plain` has.
    Require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, GcmTagSize, &sealed[plain.size()]) == 1);
    return sealed;
}

Bytes DecryptGcm(ByteView key, ByteView nonce, ByteView sealed, ByteView associated) {
    Require(sealed.size() >= GcmTagSize, "The data is too short to hold a tag.");
    const Context context = Start("GCM", key, nonce, Decrypting);
    Bytes tag(sealed.end() - GcmTagSize, sealed.end());
    // Must come before Finish, whose final step compares the tag and throws on a mismatch, so that
    // unverified text is not handed out.
    Require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, GcmTagSize, tag.data()) == 1);
    Update(context, associated, nullptr);
    return Finish(context, sealed.first(sealed.size() - GcmTagSize));
}

} // namespace Base::Aes
