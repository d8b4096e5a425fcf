/*
 * Checks the digests and ciphers against known results, and the key types by using one half of a
 * pair against the other. Bad lengths, altered data and a missing private half must raise a
 * CryptographicException, whereas a signature that does not match only makes Verify return false.
 */
#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/crypto/Aes.h"
#include "base/crypto/Digest.h"
#include "base/crypto/Ed25519.h"
#include "base/crypto/Random.h"
#include "base/crypto/Rsa.h"

using namespace Base;

TEST(Digest, MatchesPublishedVectors) {
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(ToHex(Sha1(AsBytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    Digest digest(DigestKind::Sha256);
    EXPECT_EQ(ToHex(digest.Update(AsBytes("a")).Update(AsBytes("bc")).Finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Finish also resets the digest, so a second call gives the hash of no input.
    EXPECT_EQ(digest.Finish(), Sha256({}));
}

TEST(Aes, MatchesPublishedVectorsAndRefusesBadInput) {
    const Bytes zeros(16);
    const Bytes nonce(12);
    const Bytes expected = FromHex("66e94bd4ef8a2c3b884cfa59ca342b2e");
    Bytes block = zeros;
    Aes::BlockCipher(zeros).Encrypt(block);
    EXPECT_EQ(block, expected);

    // The first keystream block is the encrypted starting counter, which is just what block holds,
    // so the XOR clears it. Splitting it into 5 and 11 bytes shows that the position carries over
    // between calls.
    Aes::CtrCipher counter(zeros, zeros);
    counter.Transform(std::span(block).first(5));
    counter.Transform(std::span(block).subspan(5));
    EXPECT_EQ(block, zeros);

    const Bytes chained = Aes::EncryptCbc(zeros, zeros, zeros);
    // Only the start is compared, because padding adds a further block after the 16 bytes.
    EXPECT_TRUE(ToHex(chained).starts_with(ToHex(expected)));
    EXPECT_EQ(Aes::DecryptCbc(zeros, zeros, chained), zeros);
    // This lone block decrypts to zeros, which do not end in valid padding.
    EXPECT_THROW((void)Aes::DecryptCbc(zeros, zeros, expected), CryptographicException);
    // The 12-byte nonce has the wrong length for a key here and for the starting vector below.
    EXPECT_THROW((void)Aes::EncryptCbc(nonce, zeros, zeros), CryptographicException);
    EXPECT_THROW((void)Aes::EncryptCbc(zeros, nonce, zeros), CryptographicException);

    Bytes sealed = Aes::EncryptGcm(zeros, nonce, zeros);
    // The result is 16 bytes of ciphertext followed by the 16-byte tag.
    EXPECT_EQ(ToHex(sealed), "0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf");
    EXPECT_EQ(Aes::DecryptGcm(zeros, nonce, sealed), zeros);
    // The extra data is covered by the tag, so opening with data that was not there when sealing
    // fails.
    EXPECT_THROW((void)Aes::DecryptGcm(zeros, nonce, sealed, AsBytes("other")), CryptographicException);
    sealed[0] ^= 1;
    EXPECT_THROW((void)Aes::DecryptGcm(zeros, nonce, sealed), CryptographicException);
}

TEST(Rsa, ExportedKeysWorkAsAPair) {
    const RsaKey generated = RsaKey::Generate(1024);
    const RsaKey publicKey(generated.Export(false));
    const RsaKey privateKey(generated.Export(true));
    const Bytes secret = RandomBytes(16);
    for (const RsaPadding padding : {RsaPadding::OaepSha1, RsaPadding::Pkcs1}) {
        const Bytes cipher = publicKey.Encrypt(secret, padding);
        // A cipher is as long as the modulus: 1024 bits are 128 bytes.
        EXPECT_EQ(cipher.size(), 128u);
        EXPECT_EQ(privateKey.Decrypt(cipher, padding), secret);
        EXPECT_THROW((void)publicKey.Decrypt(cipher, padding), CryptographicException);
    }
    // OAEP with SHA-1 leaves room for 128 - 2 * 20 - 2 = 86 bytes, so 87 is one too many.
    EXPECT_THROW((void)publicKey.Encrypt(Bytes(87), RsaPadding::OaepSha1), CryptographicException);
    EXPECT_THROW((void)publicKey.Export(true), CryptographicException);
}

TEST(Ed25519, VerifiesOnlyWhatTheKeySigned) {
    const Bytes key = Ed25519::GeneratePrivateKey();
    const Bytes der = FromHex("302a300506032b6570032100" + ToHex(Ed25519::PublicKeyOf(key)));
    // The PEM text is put together by hand, so the reader is tested on input that the library did
    // not export.
    const Bytes publicKey =
        Ed25519::PublicKeyFromPem("-----BEGIN PUBLIC KEY-----\n" + ToBase64(der) + "\n-----END PUBLIC KEY-----\n");
    const Bytes signature = Ed25519::Sign(key, AsBytes("code"));
    EXPECT_TRUE(Ed25519::Verify(publicKey, AsBytes("code"), signature));
    EXPECT_FALSE(Ed25519::Verify(publicKey, AsBytes("coda"), signature));
    // An empty signature counts as a mismatch and does not throw.
    EXPECT_FALSE(Ed25519::Verify(publicKey, AsBytes("code"), {}));
    EXPECT_THROW((void)Ed25519::PrivateKeyFromPem("junk"), CryptographicException);
}

TEST(Guid, IsRandomAndOfVersionFour) {
    // The third group must start with the version digit 4, and the fourth with 8, 9, a or b for
    // the variant.
    EXPECT_THAT(Guid::New().ToString(), testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4...-[89ab]...-[0-9a-f]{12}"));
    EXPECT_NE(Guid::New(), Guid::New());
}
