#include "sdk/core/runtime/TimerManager.h"

#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/PeriodicTimer.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {

/// The counters belong to the manager's lock; the rest never changes.
struct TimerManager::TimerInfo {
    const float Interval;
    const std::function<void()> Callback;
    const int RepeatCount;
    const bool UseMainThread;

    bool IsPaused = false;
    bool IsCompleted = false;
    float ElapsedTime = 0;
    int Firings = 0;

    /// Counts one tick as one second, and says whether the timer fires.
    bool Advance() {
        if (IsPaused || ++ElapsedTime < Interval) {
            return false;
        }
        ElapsedTime = 0;
        IsCompleted = RepeatCount >= 1 && ++Firings >= RepeatCount;
        return true;
    }

    void Reset() {
        ElapsedTime = 0;
        Firings = 0;
        IsCompleted = false;
    }

    void Fire() const {
        try {
            Callback();
        } catch (...) {
            NYX_LOG("TimerManager Error in timer callback: {0}", Base::Describe(std::current_exception()));
        }
    }
};

TimerManager& TimerManager::Instance() {
    static Base::Immortal<TimerManager> s_Instance;
    return *s_Instance;
}

TimerManager::TimerManager()
    : m_UpdateTimer(std::make_shared<Engine::PeriodicTimer>(std::chrono::seconds(1), [this] { OnHeartTick(); })) {
    using Event = SDKContext::V3EventType;
    m_UpdateTimer->Start();
    Engine::Application::Quitting.Add({this, &TimerManager::Dispose});
    SDKContext& hub = SDKContext::Instance();
    hub.RegisterEvent(Event::OnApplicationEnterBackground, [this](const Base::ValueList&) { SetTicking(false); }, this);
    hub.RegisterEvent(Event::OnApplicationEnterForeground, [this](const Base::ValueList&) { SetTicking(true); }, this);
}

// Throughout, a timer is let go of outside the lock: its callback may own something that unregisters timers.

bool TimerManager::RegisterTimer(const std::string& timerId, float interval, std::function<void()> callback,
                                 int repeatCount, bool useMainThread) {
    if (!(interval > 0) || !callback || Base::IsBlank(timerId)) {
        NYX_LOG("TimerManager Invalid timer parameters: timerId={0}, interval={1}", timerId, interval);
        return false;
    }
    NYX_LOG("TimerManager RegisterTimer timer id={0}, interval={1}", timerId, interval);
    const auto timer = std::make_shared<TimerInfo>(interval, std::move(callback), repeatCount, useMainThread);
    std::unique_lock lock(m_Mutex);
    const auto replaced = std::exchange(m_Timers[timerId], timer);
    lock.unlock();
    if (replaced) {
        NYX_LOG("TimerManager Timer " + timerId + " already exists, replacing it");
    }
    return true;
}

void TimerManager::UnregisterTimer(std::string_view timerId) {
    std::shared_ptr<TimerInfo> removed;
    const std::lock_guard lock(m_Mutex);
    if (auto* timer = m_Timers.Find(timerId)) {
        removed = *timer;
        m_Timers.Remove(timerId);
    }
}

void TimerManager::PauseTimer(std::string_view timerId) {
    Edit(timerId, [](TimerInfo& timer) { timer.IsPaused = true; });
}

void TimerManager::ResumeTimer(std::string_view timerId) {
    Edit(timerId, [](TimerInfo& timer) { timer.IsPaused = false; });
}

void TimerManager::ResetTimer(std::string_view timerId) {
    Edit(timerId, [](TimerInfo& timer) { timer.Reset(); });
}

float TimerManager::GetRemainingTime(std::string_view timerId) const {
    const std::lock_guard lock(m_Mutex);
    const auto* timer = m_Timers.Find(timerId);
    return timer ? (*timer)->Interval - (*timer)->ElapsedTime : -1;
}

bool TimerManager::HasTimer(std::string_view timerId) const {
    const std::lock_guard lock(m_Mutex);
    return m_Timers.Contains(timerId);
}

void TimerManager::ClearAllTimers() {
    decltype(m_Timers) removed;
    const std::lock_guard lock(m_Mutex);
    std::swap(removed, m_Timers);
}

void TimerManager::Dispose() {
    ClearAllTimers();
    const std::lock_guard lock(m_Mutex);
    m_Disposed = true;
    m_UpdateTimer->Stop();
}

void TimerManager::Restart() {
    ClearAllTimers();
    decltype(m_ForMainThread) unfired;
    {
        const std::lock_guard lock(m_Mutex);
        m_Disposed = false;
        // Their job went with the main thread's queue, if that was dropped too; left here, they would keep any later
        // firing from posting one.
        std::swap(unfired, m_ForMainThread);
    }
    SetTicking(true);
}

void TimerManager::Edit(std::string_view timerId, void (*change)(TimerInfo&)) {
    const std::lock_guard lock(m_Mutex);
    if (const auto* timer = m_Timers.Find(timerId)) {
        change(**timer);
    }
}

void TimerManager::SetTicking(bool ticking) {
    NYX_LOG("TimerManager {0} _updateTimer.", ticking ? "start" : "stop");
    const std::lock_guard lock(m_Mutex);
    if (ticking && !m_Disposed) {
        m_UpdateTimer->Start();
    } else {
        m_UpdateTimer->Stop();
    }
}

void TimerManager::OnHeartTick() {
    std::vector<std::shared_ptr<TimerInfo>> completed;
    {
        const std::lock_guard lock(m_Mutex);
        for (const auto& [timerId, timer] : m_Timers) {
            if (timer->IsCompleted) {
                completed.push_back(timer);
            }
        }
        m_Timers.RemoveIf([](const auto& entry) { return entry.second->IsCompleted; });
        for (const auto& [timerId, timer] : m_Timers) {
            if (timer->Advance()) {
                m_Due.push_back(timer);
            }
        }
    }
    bool posted = false;
    for (const std::shared_ptr<TimerInfo>& timer : m_Due) {
        if (!timer->UseMainThread) {
            timer->Fire();
            continue;
        }
        const std::lock_guard lock(m_Mutex);
        posted = posted || m_ForMainThread.empty();
        m_ForMainThread.push_back(timer);
    }
    m_Due.clear();
    // One job runs all that are due, and it holds only `this`, so a firing allocates nothing.
    if (posted) {
        NyxThreadMgr::RunInMainThread([this] { RunDueOnMainThread(); });
    }
}

// The list being run is held apart from the member while it runs, so that a callback that runs the main thread's
// queue itself cannot change it underfoot. One that throws is logged, and the others still run.
void TimerManager::RunDueOnMainThread() {
    std::vector<std::shared_ptr<TimerInfo>> running = std::exchange(m_Running, {});
    {
        const std::lock_guard lock(m_Mutex);
        std::swap(m_ForMainThread, running);
    }
    for (const std::shared_ptr<TimerInfo>& timer : running) {
        timer->Fire();
    }
    running.clear();
    m_Running = std::move(running);
}

} // namespace NYX
