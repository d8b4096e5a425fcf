#pragma once

#include "platform/java/Object.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Simulated {

/// The threads on which stand-ins answer. A job that throws is reported. When the process exits, jobs that have not
/// started are dropped and running ones get a moment to end.
class DeviceThreads {
public:
    /// The one UI thread runs its jobs in order.
    static void PostToUi(std::function<void()> job);
    /// Workers run side by side, and may block.
    static void PostToWorker(std::function<void()> job);
    /// For the app's process that `Process()` named when the work began: dropped if that process has ended.
    static void PostToWorker(std::function<void()> job, uint64_t process);
    /// The app's process that runs now.
    [[nodiscard]] static uint64_t Process();
    /// The app's process ends, as a test's quit and start again has it: what its jobs have not yet begun never runs,
    /// and the running ones get a moment to end. Its requests' answers that come later reach no one.
    static void EndProcess();
    [[nodiscard]] static bool IsUiThread() noexcept;

    /// The device counts as busy while this or a copy lives: for work that goes on elsewhere, such as a web request.
    [[nodiscard]] static std::shared_ptr<void> Busy();
    /// Blocks until no work is queued or under way, or the time is up, and says whether the device is idle.
    static bool WaitUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(60));
};

/// Calls a listener's method on the UI thread, so that answers arrive in the order given. Nothing for a null listener.
template <class... Args>
void Notify(const Java::Object& listener, std::string method, const Args&... arguments) {
    if (listener) {
        DeviceThreads::PostToUi([listener, method = std::move(method), list = Java::Detail::Pack(arguments...)] {
            listener.Invoke(method, list);
        });
    }
}

} // namespace Simulated
