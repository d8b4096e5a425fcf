/*
 * Moves RSA keys between plain numbers and OpenSSL key objects, and encrypts and decrypts with
 * them. The table Components drives both directions, Import and Export, by pairing OpenSSL's name
 * for a number with the member that holds it. Encrypt and Decrypt both run through Apply and
 * differ just in the pair of OpenSSL functions they hand it.
 */
#include "base/crypto/Rsa.h"

#include "base/Numeric.h"
#include "base/crypto/OpenSsl.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

namespace Base {
namespace {

using namespace OpenSsl;

struct Component {
    const char* Name;
    Bytes RsaParameters::* Member;
    /// The exported size, in halves of the modulus; 0 for the public numbers, which are not padded.
    size_t Halves;
};

// Export stops at the first row with Halves other than 0, so the public numbers must stay in
// front.
constexpr Component Components[] = {
    {OSSL_PKEY_PARAM_RSA_N, &RsaParameters::Modulus, 0},
    {OSSL_PKEY_PARAM_RSA_E, &RsaParameters::Exponent, 0},
    {OSSL_PKEY_PARAM_RSA_D, &RsaParameters::D, 2},
    {OSSL_PKEY_PARAM_RSA_FACTOR1, &RsaParameters::P, 1},
    {OSSL_PKEY_PARAM_RSA_FACTOR2, &RsaParameters::Q, 1},
    {OSSL_PKEY_PARAM_RSA_EXPONENT1, &RsaParameters::DP, 1},
    {OSSL_PKEY_PARAM_RSA_EXPONENT2, &RsaParameters::DQ, 1},
    {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, &RsaParameters::InverseQ, 1},
};

Owned<EVP_PKEY> Import(const RsaParameters& parameters) {
    Require(!parameters.Modulus.empty() && !parameters.Exponent.empty(), "An RSA key needs a modulus and an exponent.");
    const auto builder = Own(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
    // The builder keeps pointers to the numbers, not copies, so they must live until
    // OSSL_PARAM_BLD_to_param has run.
    std::vector<Owned<BIGNUM>> numbers;
    for (const Component& component : Components) {
        // Empty members are left out, which is how a key with just its public numbers gets in.
        if (const Bytes& bytes = parameters.*component.Member; !bytes.empty()) {
            numbers.push_back(Own(BN_bin2bn(bytes.data(), CheckedCast<int>(bytes.size()), nullptr), BN_clear_free));
            Require(OSSL_PARAM_BLD_push_BN(builder.get(), component.Name, numbers.back().get()) == 1);
        }
    }
    const auto list = Own(OSSL_PARAM_BLD_to_param(builder.get()), OSSL_PARAM_free);
    const auto context = Own(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    Require(EVP_PKEY_fromdata_init(context.get()) == 1);
    EVP_PKEY* key = nullptr;
    const int result = EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, list.get());
    // Owned before the result is checked, so that the key is released on either path. A null key
    // throws here already.
    auto owned = Own(key, EVP_PKEY_free);
    Require(result == 1, "The key is not valid.");
    return owned;
}

Bytes Apply(EVP_PKEY* key, ByteView input, RsaPadding padding, decltype(&EVP_PKEY_encrypt_init) start,
            decltype(&EVP_PKEY_encrypt) run) {
    const auto context = Own(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    const int mode = padding == RsaPadding::OaepSha1 ? RSA_PKCS1_OAEP_PADDING : RSA_PKCS1_PADDING;
    Require(start(context.get()) == 1 && EVP_PKEY_CTX_set_rsa_padding(context.get(), mode) == 1);
    // The modulus size is the most that either direction gives. `run` then sets the true length:
    // with a 2048-bit key, 5 decrypted bytes come back as 5 of the 256.
    Bytes output(EVP_PKEY_get_size(key));
    size_t size = output.size();
    // Padding takes its share when encrypting: of 256 bytes, OAEP with SHA-1 leaves 214 for the
    // text and PKCS#1 leaves 245. Longer input fails here.
    Require(run(context.get(), output.data(), &size, input.data(), input.size()) == 1,
            "The data does not suit the RSA key.");
    output.resize(size);
    return output;
}

} // namespace

RsaKey::RsaKey(const RsaParameters& parameters) : m_Key(Import(parameters)) {}

RsaKey RsaKey::Generate(int bits) {
    return RsaKey(Own(EVP_RSA_gen(bits), EVP_PKEY_free, "Specified key is not a valid size for this algorithm."));
}

RsaParameters RsaKey::Export(bool includePrivate) const {
    RsaParameters parameters;
    for (const Component& component : Components) {
        if (component.Halves != 0 && !includePrivate) {
            break;
        }
        BIGNUM* number = nullptr;
        // On failure `number` stays null and Own throws, as when a public key is asked for its
        // private numbers.
        EVP_PKEY_get_bn_param(m_Key.get(), component.Name, &number);
        const auto owned = Own(number, BN_clear_free, "The key has no private part.");
        Bytes& bytes = parameters.*component.Member;
        // For a 256-byte modulus, D gets 256 bytes and P gets 128. The + 1 rounds half of an odd
        // size up, so 129 gives 65. With Halves at 0 the term is 0, and the number's own length
        // counts.
        bytes.resize(std::max<size_t>(BN_num_bytes(number), (Size() * component.Halves + 1) / 2));
        BN_bn2binpad(number, bytes.data(), static_cast<int>(bytes.size()));
    }
    return parameters;
}

size_t RsaKey::Size() const {
    return EVP_PKEY_get_size(m_Key.get());
}

Bytes RsaKey::Encrypt(ByteView plain, RsaPadding padding) const {
    return Apply(m_Key.get(), plain, padding, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
}

Bytes RsaKey::Decrypt(ByteView cipher, RsaPadding padding) const {
    return Apply(m_Key.get(), cipher, padding, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}

} // namespace Base
