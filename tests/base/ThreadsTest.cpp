#include "base/async/Threads.h"
#include "support/main/Process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ranges>
#include <stdexcept>
#include <thread>

#include <openssl/rand.h>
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

// The sanitizers' allocator calls these on every allocation and release; without a sanitizer there is none.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                                         void (*freed)(const volatile void*)) __attribute__((weak));

/// The blocks that one thread allocates while it watches, and which of them are still held. The hooks run inside the
/// allocator, so they allocate nothing themselves.
class WatchedAllocations {
public:
    /// False where no sanitizer's allocator calls hooks.
    [[nodiscard]] static bool Install() {
        static const bool s_Installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                        __sanitizer_install_malloc_and_free_hooks(&Allocated, &Freed) != 0;
        return s_Installed;
    }

    /// Notes the blocks that the calling thread allocates during `work`.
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

private:
    static void Allocated(const volatile void* block, size_t /*size*/) {
        if (!t_Watching) {
            return;
        }
        for (std::atomic<const volatile void*>& slot : s_Blocks) {
            const volatile void* empty = nullptr;
            if (slot.compare_exchange_strong(empty, block)) {
                return;
            }
        }
        s_Overflowed = true;
    }
    static void Freed(const volatile void* block) {
        for (std::atomic<const volatile void*>& slot : s_Blocks) {
            const volatile void* held = block;
            if (slot.compare_exchange_strong(held, nullptr)) {
                return;
            }
        }
    }

    static inline thread_local bool t_Watching = false;
    static inline std::array<std::atomic<const volatile void*>, 512> s_Blocks{};
    static inline std::atomic<bool> s_Overflowed = false;
};

// A thread's state in the crypto library (its random generators) is otherwise freed only by a key destructor after
// the thread's body, where a leak checker at the process's exit may no longer see it held.
TEST(ThreadBody, LeavesTheCryptoLibraryHoldingNothingForTheThreadOnceItsWorkEnds) {
    if (!Testing::InFreshProcess()) {
        return;
    }
    if (!WatchedAllocations::Install()) {
        GTEST_SKIP() << "Only a sanitizer's allocator tells of each allocation.";
    }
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
                    WatchedAllocations::During([&] { made = RAND_bytes(bytes.data(), bytes.size()); });
                    heldDuringTheWork = WatchedAllocations::Held();
                    if (thrown) {
                        throw std::runtime_error("the work failed");
                    }
                })();
            } catch (const std::runtime_error&) {
            }
            heldAfterTheWork = WatchedAllocations::Held();
        }).join();
        ASSERT_EQ(made, 1);
        ASSERT_FALSE(WatchedAllocations::Overflowed());
        EXPECT_GT(heldDuringTheWork, 0u) << "The work made no state of its thread's own: the test shows nothing.";
        EXPECT_EQ(heldAfterTheWork, 0u);
    }
}

} // namespace
} // namespace Base
