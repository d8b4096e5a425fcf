/*
 * Signs and verifies through OpenSSL key objects, though callers hold keys as raw bytes. Each
 * operation builds a short-lived object with FromRaw or FromPem, and ToRaw turns one back into
 * bytes. The private and public variants share these helpers by passing in the OpenSSL function
 * that differs.
 */
#include "base/crypto/Ed25519.h"

#include "base/Numeric.h"
#include "base/crypto/OpenSsl.h"
#include "base/crypto/Random.h"

#include <openssl/pem.h>

namespace Base::Ed25519 {
namespace {

using namespace OpenSsl;

Owned<EVP_PKEY> FromRaw(ByteView key, decltype(&EVP_PKEY_new_raw_public_key) create) {
    Require(key.size() == KeySize, "An Ed25519 key has 32 bytes.");
    return Own(create(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
}

Owned<EVP_PKEY> FromPem(std::string_view pem, decltype(&PEM_read_bio_PUBKEY) read) {
    // The BIO reads the text where it lies, without a copy, so `pem` must outlive it. The explicit
    // length means that no terminating zero is needed.
    const auto input = Own(BIO_new_mem_buf(pem.data(), CheckedCast<int>(pem.size())), BIO_free_all);
    // Without a callback, an encrypted key would prompt on the terminal.
    const auto noPassword = [](char*, int, int, void*) { return -1; };
    return Own(read(input.get(), nullptr, noPassword, nullptr), EVP_PKEY_free);
}

Bytes ToRaw(const Owned<EVP_PKEY>& key, decltype(&EVP_PKEY_get_raw_public_key) get) {
    Bytes raw(KeySize);
    size_t size = raw.size();
    // A PEM text may well hold a valid key of another kind, such as RSA, so the type is checked as
    // well.
    Require(EVP_PKEY_is_a(key.get(), "ED25519") && get(key.get(), raw.data(), &size) == 1, "It is not an Ed25519 key.");
    return raw;
}

} // namespace

Bytes GeneratePrivateKey() {
    // Any 32 bytes make a private key, because the algorithm hashes them before use.
    return RandomBytes(KeySize);
}

Bytes PublicKeyOf(ByteView privateKey) {
    return ToRaw(FromRaw(privateKey, EVP_PKEY_new_raw_private_key), EVP_PKEY_get_raw_public_key);
}

Bytes PrivateKeyFromPem(std::string_view pem) {
    return ToRaw(FromPem(pem, PEM_read_bio_PrivateKey), EVP_PKEY_get_raw_private_key);
}

Bytes PublicKeyFromPem(std::string_view pem) {
    return ToRaw(FromPem(pem, PEM_read_bio_PUBKEY), EVP_PKEY_get_raw_public_key);
}

Bytes Sign(ByteView privateKey, ByteView message) {
    const auto key = FromRaw(privateKey, EVP_PKEY_new_raw_private_key);
    const auto context = Own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Bytes signature(SignatureSize);
    size_t size = signature.size();
    // No digest is named, as Ed25519 does its own hashing and takes the message in one piece.
    Require(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
            EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) == 1);
    return signature;
}

bool Verify(ByteView publicKey, ByteView message, ByteView signature) {
    const auto key = FromRaw(publicKey, EVP_PKEY_new_raw_public_key);
    const auto context = Own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Require(EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1);
    const int result =
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size());
    // A signature that does not match is an answer and not an exception, so it does not pass
    // through Require, and what it left in the error queue is cleared here.
    ERR_clear_error();
    return result == 1;
}

} // namespace Base::Ed25519
