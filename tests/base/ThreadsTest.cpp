#include "base/async/Threads.h"
#include "support/main/Process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ranges>
#include <stdexcept>
#include <thread>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <pthread.h>

namespace Base {
namespace {

TEST(StartDetachedThread, EachThreadIsDetachedFromItsFirstInstructionAndBearsItsName) {
    struct Seen {
        int DetachState = -1;
        std::string Name;
    };
    constexpr size_t LongestName = 15;
    const auto nameOf = [] {
        std::array<char, LongestName + 1> name{};
        pthread_getname_np(pthread_self(), name.data(), name.size());
        return std::string(name.data());
    };
    const std::string starter = nameOf();
    struct Case {
        std::string_view Name;
        std::string Bears;
    };
    const Case cases[] = {
        {"Reader", "Reader"},
        {"AReaderOfALongerName", "AReaderOfALonge"},
        {"", starter},
    };
    // Threads that end as soon as they start, many at a time: none may be detached after its start, which it may
    // have outlived.
    constexpr size_t Each = 300;
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::pair<const Case*, Seen>> seen;
    for (size_t i = 0; i < Each; ++i) {
        for (const Case& test : cases) {
            StartDetachedThread(test.Name, [&, test = &test] {
                Seen own;
                pthread_attr_t attributes;
                if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                    pthread_attr_getdetachstate(&attributes, &own.DetachState);
                    pthread_attr_destroy(&attributes);
                }
                own.Name = nameOf();
                const std::lock_guard lock(mutex);
                seen.emplace_back(test, std::move(own));
                ended.notify_all();
            });
        }
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(ended.wait_for(lock, std::chrono::minutes(1), [&] { return seen.size() == Each * std::size(cases); }));
    for (const auto& [test, own] : seen) {
        SCOPED_TRACE(test->Name);
        EXPECT_EQ(own.DetachState, PTHREAD_CREATE_DETACHED);
        EXPECT_EQ(own.Name, test->Bears);
    }
}

/// The blocks that the crypto library allocates on a thread while it watches, and which of them are still held,
/// counted through the library's own memory functions, which every build has. The library takes them only before its
/// first allocation, and a library of the program allocates as it loads: so they are installed before any library's
/// initialisers run, in a process started for the count alone.
class CryptoAllocations {
public:
    /// The role of the process that counts.
    static constexpr const char* Role = "counts-crypto-allocations";

    /// Whether the library took the functions.
    [[nodiscard]] static bool Installed() { return s_Installed; }

    /// Notes the blocks that the calling thread has the library allocate during `work`.
    template <class Work>
    static void During(Work&& work) {
        t_Watching = true;
        std::forward<Work>(work)();
        t_Watching = false;
    }

    [[nodiscard]] static size_t Held() {
        return static_cast<size_t>(std::ranges::count_if(s_Blocks, [](const auto& block) { return block != nullptr; }));
    }
    [[nodiscard]] static bool Overflowed() { return s_Overflowed; }

    /// Called by the loader before the initialisers of every library, with the program's environment; nothing is set up
    /// yet, so it reads the role's entry by hand and is left uninstrumented.
    __attribute__((no_sanitize("address", "thread", "undefined"))) static void
    InstallInItsProcess(int /*count*/, char** /*arguments*/, char** environment) {
        for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
            if (IsRoleEntry(*entry)) {
                s_Installed = CRYPTO_set_mem_functions(&Allocate, &Reallocate, &Free) == 1;
                return;
            }
        }
    }

private:
    /// Whether `entry` reads "RoleVariable=Role".
    __attribute__((no_sanitize("address", "thread", "undefined"))) static bool IsRoleEntry(const char* entry) {
        return Skip(entry, Testing::RoleVariable) && Skip(entry, "=") && Skip(entry, Role) && *entry == '\0';
    }
    /// Moves past `start` at the front of `text`, if it is there.
    __attribute__((no_sanitize("address", "thread", "undefined"))) static bool Skip(const char*& text,
                                                                                    const char* start) {
        for (; *start != '\0'; ++start, ++text) {
            if (*text != *start) {
                return false;
            }
        }
        return true;
    }

    static void* Allocate(size_t size, const char* /*file*/, int /*line*/) {
        void* const block = std::malloc(size);
        if (block != nullptr && t_Watching) {
            Note(block);
        }
        return block;
    }
    static void* Reallocate(void* block, size_t size, const char* file, int line) {
        if (block == nullptr) {
            return Allocate(size, file, line);
        }
        if (size == 0) {
            Free(block, file, line);
            return nullptr;
        }
        // Forgotten before it may be freed, so that no other thread's new block at the same place is forgotten instead.
        const bool watched = Forget(block);
        void* const moved = std::realloc(block, size);
        if (moved == nullptr) {
            if (watched) {
                Note(block);
            }
            return nullptr;
        }
        if (watched || t_Watching) {
            Note(moved);
        }
        return moved;
    }
    static void Free(void* block, const char* /*file*/, int /*line*/) {
        if (block != nullptr) {
            Forget(block);
        }
        std::free(block);
    }

    static void Note(const void* block) {
        for (std::atomic<const void*>& slot : s_Blocks) {
            const void* empty = nullptr;
            if (slot.compare_exchange_strong(empty, block)) {
                return;
            }
        }
        s_Overflowed = true;
    }
    static bool Forget(const void* block) {
        for (std::atomic<const void*>& slot : s_Blocks) {
            const void* held = block;
            if (slot.compare_exchange_strong(held, nullptr)) {
                return true;
            }
        }
        return false;
    }

    static inline bool s_Installed = false;
    static inline thread_local bool t_Watching = false;
    static inline std::array<std::atomic<const void*>, 512> s_Blocks{};
    static inline std::atomic<bool> s_Overflowed = false;
};

// Run by the loader before any library's initialisers: an executable's own, which no shared library may have.
[[gnu::used, gnu::section(".preinit_array")]] constexpr void (*InstallCryptoAllocations)(int, char**, char**) =
    &CryptoAllocations::InstallInItsProcess;

/// Whether this is the process that counts; elsewhere, runs the test in one of its own and says no.
bool InTheCountingProcess() {
    if (Testing::ProcessRole() == std::string_view(CryptoAllocations::Role)) {
        return true;
    }
    EXPECT_EQ(Testing::RunInNewProcess(CryptoAllocations::Role), 0)
        << "The count failed in a process of its own; its output is above.";
    return false;
}

// A thread's state in the crypto library (its random generators) is otherwise freed only by a key destructor after
// the thread's body, where a leak checker at the process's exit may no longer see it held.
TEST(ThreadBody, LeavesTheCryptoLibraryHoldingNothingForTheThreadOnceItsWorkEnds) {
    if (!InTheCountingProcess()) {
        return;
    }
    ASSERT_TRUE(CryptoAllocations::Installed()) << "The crypto library allocated before its memory functions were set.";
    // What the library keeps for the whole process is made by the first thread that uses it: this one.
    std::array<unsigned char, 16> bytes{};
    ASSERT_EQ(RAND_bytes(bytes.data(), bytes.size()), 1);
    for (const bool thrown : {false, true}) {
        SCOPED_TRACE(thrown ? "work that throws" : "work that returns");
        int made = 0;
        size_t heldDuringTheWork = 0;
        size_t heldAfterTheWork = 0;
        std::thread([&] {
            try {
                ThreadBody([&] {
                    CryptoAllocations::During([&] { made = RAND_bytes(bytes.data(), bytes.size()); });
                    heldDuringTheWork = CryptoAllocations::Held();
                    if (thrown) {
                        throw std::runtime_error("the work failed");
                    }
                })();
            } catch (const std::runtime_error&) {
            }
            heldAfterTheWork = CryptoAllocations::Held();
        }).join();
        ASSERT_EQ(made, 1);
        ASSERT_FALSE(CryptoAllocations::Overflowed());
        EXPECT_GT(heldDuringTheWork, 0u) << "The work made no state of its thread's own: the test shows nothing.";
        EXPECT_EQ(heldAfterTheWork, 0u);
    }
}

// A pool's workers are never ended: one that has run dry holds nothing of the library's, so that nothing is held for
// a worker still waiting as the process exits.
TEST(ThreadPool, AWorkerLeavesTheCryptoLibraryHoldingNothingForItOnceThePoolIsIdle) {
    if (!InTheCountingProcess()) {
        return;
    }
    ASSERT_TRUE(CryptoAllocations::Installed()) << "The crypto library allocated before its memory functions were set.";
    std::array<unsigned char, 16> bytes{};
    ASSERT_EQ(RAND_bytes(bytes.data(), bytes.size()), 1);
    std::atomic<int> made = 0;
    std::atomic<size_t> heldDuringTheWork = 0;
    ThreadPool::Post([&] {
        std::array<unsigned char, 16> own{};
        CryptoAllocations::During([&] { made = RAND_bytes(own.data(), own.size()); });
        heldDuringTheWork = CryptoAllocations::Held();
    });
    ASSERT_TRUE(ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    ASSERT_EQ(made, 1);
    ASSERT_FALSE(CryptoAllocations::Overflowed());
    EXPECT_GT(heldDuringTheWork, 0u) << "The work made no state of its thread's own: the test shows nothing.";
    EXPECT_EQ(CryptoAllocations::Held(), 0u);
}

// A thread that lets go of its state mid-life, as a worker does each time it runs dry, still has the whole library:
// what it needs is made again at its next use.
TEST(ReleaseThreadState, LeavesTheCryptoLibraryWholeForTheThreadsNextUse) {
    struct Use {
        const char* Name;
        bool (*Works)();
    };
    const Use uses[] = {
        {"a hash",
         [] {
             std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
             unsigned int length = 0;
             return EVP_Digest("abc", 3, digest.data(), &length, EVP_sha256(), nullptr) == 1 && length == 32 &&
                    digest[0] == 0xba && digest[31] == 0xad;
         }},
        {"a random draw",
         [] {
             std::array<unsigned char, 32> first{}, second{};
             return RAND_bytes(first.data(), first.size()) == 1 && RAND_bytes(second.data(), second.size()) == 1 &&
                    first != second;
         }},
        {"a TLS client's first flight",
         [] {
             const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                             &SSL_CTX_free);
             if (!context) {
                 return false;
             }
             const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), &SSL_free);
             if (!tls) {
                 return false;
             }
             BIO* const in = BIO_new(BIO_s_mem());
             BIO* const out = BIO_new(BIO_s_mem());
             SSL_set_bio(tls.get(), in, out);
             SSL_set_tlsext_host_name(tls.get(), "localhost");
             // With no answer to read, the handshake stops after its first flight: a record of the handshake kind.
             const int result = SSL_connect(tls.get());
             const bool waits = result <= 0 && SSL_get_error(tls.get(), result) == SSL_ERROR_WANT_READ;
             char* written = nullptr;
             const long length = BIO_get_mem_data(out, &written);
             return waits && length > 5 && written[0] == 0x16;
         }},
    };
    std::atomic<bool> ran = false;
    ThreadPool::Post([&] {
        for (const Use& use : uses) {
            SCOPED_TRACE(use.Name);
            EXPECT_TRUE(use.Works()) << "before the thread let go of its state";
            ReleaseThreadState();
            EXPECT_TRUE(use.Works()) << "after the thread let go of its state";
            // Twice in a row, as a worker that runs dry twice without using the library between.
            ReleaseThreadState();
            ReleaseThreadState();
            EXPECT_TRUE(use.Works()) << "after the thread let go of its state twice";
        }
        ran = true;
    });
    ASSERT_TRUE(ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace Base
