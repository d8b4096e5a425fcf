#pragma once

#include "support/engine/EngineTest.h"

#include <functional>
#include <string>

namespace Testing {

/// An engine on the simulated device, with the SDK's types registered and its settings in place. The SDK is not
/// started, and both log switches are off.
class SdkTest : public EngineTest {
public:
    static constexpr const char* LogSecretKey = "test-collector-17";

    /// Starts the pump, without which nothing queued for the SDK's main thread runs.
    static void StartPump();
    /// Lets the device and the pool finish their work, then steps through one drain of the main-thread queue.
    static void Settle();
    /// Moves the clock on, without a frame, to just past a tick of the SDK's timers. They count whole ticks a second
    /// apart from a moment of their own, so that a timer registered at an unknown point fires at any moment of its
    /// first second; registered after this, a timer of n seconds fires n seconds on, less a millisecond at most.
    static void AdvanceToATimerTick();

    /// The application quits, and the SDK's state ends as the end of its process ends it; the data folder stays, so
    /// that the next start is that of a new process on the same device. `asTheRunEnds` runs once the main thread's
    /// queue is dropped and while the run's state is still there: what another thread does as a quit goes on, such as
    /// a store's answer that finds its channel alive and posts to the main thread of the run that comes next.
    static void QuitAndEndTheProcess(const std::function<void()>& asTheRunEnds = {});
    /// Switches on both the console, which Logged() reads, and the day file.
    static void EnableLogs();
    /// Today's log file, after a flush.
    [[nodiscard]] static std::string DayLog();
    /// The files of the persistent data folder that hold the text.
    [[nodiscard]] static std::vector<std::string> FilesContaining(std::string_view text);

protected:
    SdkTest();
    ~SdkTest() override;
};

} // namespace Testing
