#pragma once

#include "base/Immortal.h"
#include "base/OrderedMap.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class PeriodicTimer;
}

namespace NYX {

/// Named timers that count whole seconds on a thread of their own: they go on while the frame loop stalls, and stand
/// still while the application is in the background. Any thread; a callback may change any timer, its own too.
class TimerManager {
public:
    static constexpr int Endless = -1;

    [[nodiscard]] static TimerManager& Instance();

    /// Replaces any timer of that name. The interval is rounded up to whole ticks, of which the first may come at any
    /// moment. False for a blank name, no callback or an interval that is not positive.
    bool RegisterTimer(const std::string& timerId, float interval, std::function<void()> callback,
                       int repeatCount = Endless, bool useMainThread = true);
    /// A firing that is already queued for the main thread still runs.
    void UnregisterTimer(std::string_view timerId);
    void PauseTimer(std::string_view timerId);
    void ResumeTimer(std::string_view timerId);
    void ResetTimer(std::string_view timerId);
    /// -1 for an unknown timer.
    [[nodiscard]] float GetRemainingTime(std::string_view timerId) const;
    /// A completed timer counts until the next tick.
    [[nodiscard]] bool HasTimer(std::string_view timerId) const;
    void ClearAllTimers();
    /// Clears the timers and ends the ticks for good. It runs when the application quits.
    void Dispose();
    /// Clears the timers, and the firings waiting for the main thread, and ticks again, in the foreground, even after a
    /// Dispose: as a new process would.
    void Restart();

private:
    struct TimerInfo;

    friend class Base::Immortal<TimerManager>;
    TimerManager();

    void Edit(std::string_view timerId, void (*change)(TimerInfo&));
    void SetTicking(bool ticking);
    void OnHeartTick();
    void RunDueOnMainThread();

    mutable std::mutex m_Mutex;
    Base::OrderedMap<std::string, std::shared_ptr<TimerInfo>> m_Timers;
    bool m_Disposed = false;
    std::vector<std::shared_ptr<TimerInfo>> m_Due; // The tick's own; ticks never overlap.
    /// Firings for the main thread, under the lock, and a spare list for running them (main thread).
    std::vector<std::shared_ptr<TimerInfo>> m_ForMainThread;
    std::vector<std::shared_ptr<TimerInfo>> m_Running;
    const std::shared_ptr<Engine::PeriodicTimer> m_UpdateTimer;
};

} // namespace NYX
