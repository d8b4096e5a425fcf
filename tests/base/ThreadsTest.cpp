#include "base/async/Threads.h"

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

} // namespace
} // namespace Base
