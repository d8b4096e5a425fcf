#pragma once

#include <functional>
#include <string>

namespace NYX {

/// The heartbeat of a store channel that keeps paid purchases in a cache of its own until the pay service confirms
/// them: an endless timer whose ticks hand the cache to verification on the main thread, at most once per 300 ms and,
/// on the main thread, once a second.
struct PurchaseHeartBeat {
    /// Runs `run` on the main thread.
    using ToMain = std::function<void(std::function<void()> run)>;

    const char* TimerId;
    float IntervalSeconds;
    /// In the timer's log lines: "google" logs "Init google pay heart beat.".
    const char* Store;
    /// Names the two rate guards: "GP" guards "GP_HeartBeatCallback".
    const char* GuardPrefix;
    /// In the tick's failure: "GPay" logs "NYX<=GPay HeartBeatCallback ex:".
    const char* Tag;

    /// Registers the timer, whose ticks call `tick`.
    void Start(std::function<void()> tick) const;
    /// One tick: unless it comes too soon, `toMain` runs `verify` on the main thread, unless that comes too soon too.
    void Beat(const ToMain& toMain, std::function<void()> verify) const;
};

} // namespace NYX
