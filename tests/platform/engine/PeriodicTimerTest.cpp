#include "platform/engine/PeriodicTimer.h"
#include "support/engine/EngineTest.h"

#include <openssl/err.h>

namespace {

using PeriodicTimerTest = Testing::EngineTest;

// A timer's thread ends only with the timer, and some timers are kept for the whole run: after a tick it holds nothing
// of the crypto library's, so that nothing is held for it as the process exits. An error left on its queue of the
// library's errors stands for the rest.
TEST_F(PeriodicTimerTest, ItsThreadLetsGoOfTheCryptoLibrarysStateAfterEachTick) {
    int ticks = 0;
    unsigned long left[2] = {};
    Engine::PeriodicTimer timer(std::chrono::seconds(1), [&] {
        if (ticks == 0) {
            ERR_raise(ERR_LIB_USER, ERR_R_PASSED_INVALID_ARGUMENT);
        }
        left[std::min(ticks++, 1)] = ERR_peek_error();
    });
    timer.Start();
    AdvanceClock(1);
    AdvanceClock(1);
    timer.Stop();
    ASSERT_EQ(ticks, 2);
    ASSERT_NE(left[0], 0u) << "The first tick left no error: the test shows nothing.";
    EXPECT_EQ(left[1], 0u);
}

} // namespace
