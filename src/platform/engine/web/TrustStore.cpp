#include "platform/engine/web/TrustStore.h"

#include "base/Immortal.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>

namespace Engine::Trust {
namespace {

/// A bundle's certificates and revocation lists, as one parse of the file found them.
class ParsedBundle {
public:
    explicit ParsedBundle(const std::string& path) {
        const std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), BIO_free);
        // The empty passphrase keeps an encrypted key in the file from asking for one.
        m_Entries = file ? PEM_X509_INFO_read_bio(file.get(), nullptr, nullptr, const_cast<char*>("")) : nullptr;
        ERR_clear_error();
    }
    ~ParsedBundle() { sk_X509_INFO_pop_free(m_Entries, X509_INFO_free); }
    ParsedBundle(const ParsedBundle&) = delete;
    ParsedBundle& operator=(const ParsedBundle&) = delete;

    void AddTo(X509_STORE* store) const {
        for (int index = 0; index < sk_X509_INFO_num(m_Entries); ++index) {
            const X509_INFO* entry = sk_X509_INFO_value(m_Entries, index);
            if (entry->x509 != nullptr) {
                X509_STORE_add_cert(store, entry->x509);
            }
            if (entry->crl != nullptr) {
                X509_STORE_add_crl(store, entry->crl);
            }
        }
        ERR_clear_error();
    }

private:
    STACK_OF(X509_INFO) * m_Entries = nullptr;
};

/// What tells one version of a file from the next.
struct FileVersion {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = -1;
    timespec Modified{};

    static FileVersion Of(const std::string& path) {
        struct stat status{};
        if (::stat(path.c_str(), &status) != 0) {
            return {};
        }
        return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    }
    [[nodiscard]] bool operator==(const FileVersion& other) const noexcept {
        return Device == other.Device && Inode == other.Inode && Size == other.Size &&
               Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
    }
};

/// The last parse of each bundle, for every store and thread of the process.
class Bundles {
public:
    static Bundles& Get() {
        static Base::Immortal<Bundles> s_Bundles;
        return *s_Bundles;
    }

    std::shared_ptr<const ParsedBundle> Parsed(const std::string& path) {
        const FileVersion version = FileVersion::Of(path);
        const std::lock_guard lock(m_Mutex);
        Entry& entry = m_Entries[path];
        if (!entry.Parsed || !(entry.Version == version)) {
            entry = {version, std::make_shared<const ParsedBundle>(path)};
        }
        return entry.Parsed;
    }

private:
    struct Entry {
        FileVersion Version;
        std::shared_ptr<const ParsedBundle> Parsed;
    };
    std::mutex m_Mutex;
    std::map<std::string, Entry> m_Entries;
};

/// One store's bundle, added to it the first time the store is asked for something it lacks.
struct LazyBundle {
    std::string Path;
    std::once_flag Added;
};

int FindInBundle(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* found) noexcept {
    auto* bundle = static_cast<LazyBundle*>(X509_LOOKUP_get_method_data(lookup));
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    if (bundle == nullptr || store == nullptr) {
        return 0;
    }
    try {
        std::call_once(bundle->Added, [&] { Bundles::Get().Parsed(bundle->Path)->AddTo(store); });
    } catch (...) {
        return 0;
    }
    if (X509_STORE_lock(store) != 1) {
        return 0;
    }
    const X509_OBJECT* object = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), type, name);
    // The caller takes a count of its own on what is found, as it does from the library's lookups: the count that
    // setting it here takes is given back, and the store's own keeps it alive.
    int result = 0;
    if (X509* certificate = object ? X509_OBJECT_get0_X509(object) : nullptr) {
        result = X509_OBJECT_set1_X509(found, certificate);
        if (result == 1) {
            X509_free(certificate);
        }
    } else if (X509_CRL* list = object ? X509_OBJECT_get0_X509_CRL(object) : nullptr) {
        result = X509_OBJECT_set1_X509_CRL(found, list);
        if (result == 1) {
            X509_CRL_free(list);
        }
    }
    X509_STORE_unlock(store);
    return result;
}

void FreeBundle(X509_LOOKUP* lookup) noexcept {
    delete static_cast<LazyBundle*>(X509_LOOKUP_get_method_data(lookup));
}

X509_LOOKUP_METHOD* LazyBundleMethod() {
    static X509_LOOKUP_METHOD* const s_Method = [] {
        X509_LOOKUP_METHOD* method = X509_LOOKUP_meth_new("certificate bundle, read when first needed");
        if (method != nullptr) {
            X509_LOOKUP_meth_set_get_by_subject(method, &FindInBundle);
            X509_LOOKUP_meth_set_free(method, &FreeBundle);
        }
        return method;
    }();
    return s_Method;
}

[[noreturn]] void Fail() {
    throw std::bad_alloc();
}

} // namespace

void AddBundle(X509_STORE* store, const std::string& bundle) {
    X509_LOOKUP_METHOD* method = LazyBundleMethod();
    X509_LOOKUP* lookup = method ? X509_STORE_add_lookup(store, method) : nullptr;
    if (lookup == nullptr) {
        Fail();
    }
    // A store has one lookup of each kind: a second bundle replaces the first.
    auto added = std::make_unique<LazyBundle>();
    added->Path = bundle;
    FreeBundle(lookup);
    X509_LOOKUP_set_method_data(lookup, added.release());
}

void AddSystemDefaults(X509_STORE* store) {
    const char* bundle = std::getenv(X509_get_default_cert_file_env());
    AddBundle(store, bundle != nullptr ? bundle : X509_get_default_cert_file());
    X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    X509_LOOKUP* stored = X509_STORE_add_lookup(store, X509_LOOKUP_store());
    if (folder == nullptr || stored == nullptr) {
        Fail();
    }
    X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT);
    X509_LOOKUP_add_store(stored, nullptr);
    ERR_clear_error();
}

} // namespace Engine::Trust
