/*
 * Mints short-lived EC certificates in memory and asks OpenSSL whether they chain to a store
 * filled by Engine::Trust::AddBundle. A test builds its roots first and then the leaves they sign,
 * writes the roots to the scratch folder as one PEM file, loads that file into a new store and
 * verifies leaves against it. The verdicts cover issuers inside and outside the bundle, an expired
 * leaf, a bundle that is rewritten or absent, and one store used by several threads at once.
 */
#include "platform/engine/web/TrustStore.h"
#include "base/async/Threads.h"
#include "base/io/File.h"
#include "support/main/Folders.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;

/// A key and a certificate for it, signed by an issuer or by itself.
struct Party {
    Key PrivateKey{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free};
    Certificate Cert{X509_new(), X509_free};

    // Validity starts an hour ago and ends validSeconds from now, so -60 gives a well-formed
    // certificate that expired a minute ago. The issuer must be complete already, as its name and
    // key are used here.
    explicit Party(const char* name, const Party* issuer = nullptr, long validSeconds = 3600) {
        static long s_Serial = 1;
        X509* cert = Cert.get();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), s_Serial++);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), validSeconds);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
        // Without an issuer the certificate names itself, so its own subject must be set before
        // this.
        X509_set_issuer_name(cert, X509_get_subject_name(issuer ? issuer->Cert.get() : cert));
        X509_set_pubkey(cert, PrivateKey.get());
        // Signing comes last because the signature covers every field set above.
        X509_sign(cert, (issuer ? issuer : this)->PrivateKey.get(), EVP_sha256());
    }

    [[nodiscard]] std::string Pem() const {
        const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(out.get(), Cert.get());
        char* data = nullptr;
        // The bytes belong to the BIO; the returned string copies them before the BIO is freed.
        const long size = BIO_get_mem_data(out.get(), &data);
        return {data, static_cast<size_t>(size)};
    }
};

// Writing under a name used before replaces that bundle, which the test of a changing bundle
// relies on.
std::string WriteBundle(std::string_view name, const std::vector<const Party*>& roots) {
    std::string pem;
    for (const Party* root : roots) {
        pem += root->Pem();
    }
    const std::string path = Testing::ScratchDir() / name;
    Base::File::WriteAtomic(path, pem);
    return path;
}

Store BundleStore(const std::string& bundle) {
    Store store(X509_STORE_new(), X509_STORE_free);
    Engine::Trust::AddBundle(store.get(), bundle);
    return store;
}

// No intermediates are passed, so an issuer can come from the store alone. A context that fails to
// initialise counts as not verified.
bool Verifies(X509_STORE* store, const Party& leaf) {
    const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                                  X509_STORE_CTX_free);
    return X509_STORE_CTX_init(context.get(), store, leaf.Cert.get(), nullptr) == 1 &&
           X509_verify_cert(context.get()) == 1;
}

TEST(TrustStore, AChainEndsAtABundlesCertificateOrIsRefused) {
    const Party root("Bundled Root"), stranger("Stranger Root");
    const Party server("server", &root), strangersServer("server", &stranger), lapsed("lapsed", &root, -60);
    const Store store = BundleStore(WriteBundle("bundle.pem", {&root}));
    EXPECT_TRUE(Verifies(store.get(), server));
    EXPECT_TRUE(Verifies(store.get(), root));
    EXPECT_FALSE(Verifies(store.get(), strangersServer));
    EXPECT_FALSE(Verifies(store.get(), stranger));
    // The issuer is in the bundle, so the expired date is what must refuse this one.
    EXPECT_FALSE(Verifies(store.get(), lapsed));
}

TEST(TrustStore, ABundleThatChangesIsReadAgainAndOneThatIsMissingTrustsNothing) {
    const Party first("First Root"), second("Second Root");
    const Party firstsServer("server", &first), secondsServer("server", &second);
    const std::string path = WriteBundle("changing.pem", {&first});
    EXPECT_TRUE(Verifies(BundleStore(path).get(), firstsServer));
    // The path stays the same, so contents remembered by path would still trust the first root.
    WriteBundle("changing.pem", {&second});
    const Store changed = BundleStore(path);
    EXPECT_FALSE(Verifies(changed.get(), firstsServer));
    EXPECT_TRUE(Verifies(changed.get(), secondsServer));

    const Store missing = BundleStore(Testing::ScratchDir() / "none.pem");
    EXPECT_FALSE(Verifies(missing.get(), firstsServer));
    // What the store holds itself is trusted still.
    X509_STORE_add_cert(missing.get(), first.Cert.get());
    EXPECT_TRUE(Verifies(missing.get(), firstsServer));
}

TEST(TrustStore, ConnectionsOnManyThreadsShareOneStore) {
    const Party root("Shared Root"), server("server", &root), stranger("Stranger Root");
    const Party strangersServer("server", &stranger);
    const Store store = BundleStore(WriteBundle("shared.pem", {&root}));
    // Elements are int because vector<bool> packs neighbours into shared bytes, which threads
    // could not write independently. The -1 marks a slot no thread has filled.
    std::vector<int> trusted(8, -1), refused(8, -1);
    std::vector<std::thread> threads;
    for (size_t index = 0; index < trusted.size(); ++index) {
        // The index is captured by value, as the loop goes on changing it while the thread runs.
        threads.emplace_back(Base::ThreadBody([&, index] {
            trusted[index] = Verifies(store.get(), server);
            refused[index] = Verifies(store.get(), strangersServer);
        }));
    }
    // Both vectors may be read once every thread has been joined.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(trusted, std::vector<int>(8, 1));
    EXPECT_EQ(refused, std::vector<int>(8, 0));
}

} // namespace
