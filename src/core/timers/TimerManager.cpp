/*
 * Drives timers from two frame handlers. New timers wait in TimersToAdd; the late pass moves them
 * to Timers, where the update pass advances the active ones, so that list does not grow while it
 * is walked. Destroy only marks a timer, and the next late pass removes it. Init has to register
 * both handlers before any timer can run, though timers may be created earlier and simply wait.
 */
#include "core/timers/TimerManager.h"

#include "base/Immortal.h"
#include "base/TypeName.h"
#include "core/log/D.h"
#include "core/update/FrameUpdateRegistry.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace KVN {
namespace {

using TimerList = std::vector<std::shared_ptr<TimerManager::Timer>>;

constexpr const char* ListenerName = "TimerManager";

struct State {
    int64_t Counter = 0;
    bool Initialized = false;
    // Spares the late pass a scan of the whole list in frames where no timer was destroyed.
    bool AnyDestroyed = false;
    TimerList Timers;
    TimerList TimersToAdd;
    TimerList Cleared; // Kept until the late pass, in case one of them was running when it was cleared.
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

std::shared_ptr<TimerManager::Timer> CreateTimer() {
    State& state = GetState();
    return state.TimersToAdd.emplace_back(std::make_shared<TimerManager::Timer>(state.Counter++));
}

double Limited(double second) {
    return std::min(second, static_cast<double>(TimerManager::Inf));
}

} // namespace

void TimerManager::Timer::Stop() {
    m_Active = false;
    m_Time = 0;
    m_IntervalTime = 0;
}

void TimerManager::Timer::Restart() {
    Stop();
    m_Active = true;
}

void TimerManager::Timer::Destroy() {
    Stop();
    // Restart does not reset this mark, which is why a destroyed timer cannot be revived.
    m_Destroyed = true;
    GetState().AnyDestroyed = true;
}

void TimerManager::Timer::StartCountdown(double second, Callback callback) {
    m_EndTime = second;
    m_IsRepeat = false;
    m_CallBack = std::move(callback);
    Restart();
}

void TimerManager::Timer::StartTick(double second, float interval, Callback callback) {
    // Has to come first, because it sets m_IsRepeat to false.
    StartCountdown(second, std::move(callback));
    m_Interval = interval;
    m_IsRepeat = true;
}

inline void TimerManager::Timer::Advance(float deltaTime) {
    // Both limits are tested before this frame's time is added. With frames of 0.5 s, a countdown
    // of 1 s stands at 0.5 and 1.0 after two updates and fires in the third.
    const bool intervalPassed = m_IntervalTime >= m_Interval;
    if (m_EndTime <= m_Time) [[unlikely]] {
        // A repeating timer that reaches its end fires a last time only if a full interval has
        // passed since the previous call.
        if (!m_IsRepeat || intervalPassed) {
            Fire();
        }
        Destroy();
    } else if (m_IsRepeat && intervalPassed) [[unlikely]] {
        Fire();
        // Starts from this frame's delta, not from zero, as the frame counts towards the next
        // interval. Any overshoot is dropped: with an interval of 0.5 s and frames of 0.3 s, calls
        // come every 0.6 s.
        m_IntervalTime = deltaTime;
    } else if (m_IsRepeat) {
        m_IntervalTime += deltaTime;
    }
    m_Time += deltaTime;
}

void TimerManager::Timer::Fire() {
    if (m_CallBack.Expired()) {
        Destroy();
        return;
    }
    try {
        m_CallBack();
    } catch (...) {
        Fail();
    }
}

void TimerManager::Timer::Fail() {
    // Destroy leaves the callback in place, so its owner and name can still be read below. This
    // must run inside the catch block, where the current exception is set.
    Destroy();
    // The callback's object and method. A lambda, or a method bound without its name, has no name to give.
    const std::type_info* owner = m_CallBack.OwnerType();
    const char* method = !m_CallBack ? "null" : m_CallBack.Name() ? m_CallBack.Name() : "<anonymous>";
    D::Error("Exception in timer callback: \nowner: {0}.{1}\nexception: {2}",
             owner ? Base::FullTypeName(*owner) : "null", method, Base::Describe(std::current_exception()));
}

void TimerManager::Init() {
    if (std::exchange(GetState().Initialized, true)) {
        return;
    }
    FrameUpdateRegistry::RegisterUpdate(ListenerName, &Update);
    FrameUpdateRegistry::RegisterLateUpdate(ListenerName, &LateUpdate);
}

void TimerManager::DeInit() {
    FrameUpdateRegistry::UnregisterUpdate(ListenerName);
    FrameUpdateRegistry::UnregisterLateUpdate(ListenerName);
    // Must precede the reset of Initialized, because Clear does nothing once that is false.
    Clear();
    GetState().Initialized = false;
}

void TimerManager::Clear() {
    State& state = GetState();
    if (!state.Initialized) {
        return;
    }
    for (TimerList* list : {&state.TimersToAdd, &state.Timers}) {
        // The list is emptied before the first callback is dropped, so code that runs as a capture
        // dies does not meet a half-cleared list.
        for (std::shared_ptr<Timer>& timer : std::exchange(*list, {})) {
            timer->m_CallBack = nullptr;
            state.Cleared.push_back(std::move(timer));
        }
    }
}

std::shared_ptr<TimerManager::Timer> TimerManager::CountDown(double second, Callback callback) {
    auto timer = CreateTimer();
    timer->StartCountdown(Limited(second), std::move(callback));
    return timer;
}

std::shared_ptr<TimerManager::Timer> TimerManager::Tick(double second, float interval, Callback callback) {
    auto timer = CreateTimer();
    timer->StartTick(Limited(second), interval, std::move(callback));
    return timer;
}

void TimerManager::Update(float deltaTime) {
    const TimerList& timers = GetState().Timers;
    // The size is read again at each step: a callback that calls Clear empties the list, and the
    // loop then ends.
    for (size_t index = 0; index < timers.size(); ++index) {
        if (Timer& timer = *timers[index]; timer.m_Active) {
            timer.Advance(deltaTime);
        }
    }
}

void TimerManager::LateUpdate(float) {
    State& state = GetState();
    // Joining comes before the removal below, so a timer destroyed in the frame of its creation
    // leaves in this same pass.
    std::ranges::move(state.TimersToAdd, std::back_inserter(state.Timers));
    state.TimersToAdd.clear();
    state.Cleared.clear();
    if (!std::exchange(state.AnyDestroyed, false)) {
        return;
    }
    // A callback often holds its own timer's handle, so it is let go here; what it captured may use the manager as it
    // dies, so that happens once the list is whole again.
    std::vector<Callback> released;
    std::erase_if(state.Timers, [&](const std::shared_ptr<Timer>& timer) {
        if (timer->m_Destroyed) {
            released.push_back(std::move(timer->m_CallBack));
        }
        return timer->m_Destroyed;
    });
}

} // namespace KVN
