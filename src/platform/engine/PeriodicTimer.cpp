/*
 * Runs a callback at a fixed rate on a detached thread. The timer and its thread share one State,
 * whose mutex guards the schedule: an empty NextTick means stopped, and Closed ends the loop.
 * Start, Stop and the destructor edit that state and wake the thread, which then decides afresh
 * what to do. CatchUp raises an event to which each timer's state has subscribed.
 */
#include "platform/engine/PeriodicTimer.h"

#include "base/Event.h"
#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Engine {
namespace {

using std::chrono::milliseconds;

milliseconds Now() {
    return milliseconds(Time::RealMilliseconds());
}

Base::Event<>& ClockJumped() {
    static Base::Immortal<Base::Event<>> s_Event;
    return *s_Event;
}

} // namespace

struct PeriodicTimer::State : std::enable_shared_from_this<State> {
    milliseconds Period;
    std::function<void()> Tick;

    std::mutex Mutex;
    std::condition_variable Changed;
    std::optional<milliseconds> NextTick;
    bool Ticking = false;
    bool Closed = false;

    [[nodiscard]] bool IsDue() const { return NextTick && *NextTick <= Now(); }

    void Run() {
        std::unique_lock lock(Mutex);
        while (!Closed) {
            if (IsDue()) {
                RunTick(lock);
            } else if (NextTick) {
                // Any wake-up, early or not, leads back to the loop's checks, so nothing here
                // assumes that the time has passed.
                Changed.wait_for(lock, *NextTick - Now());
            } else {
                Changed.wait(lock);
            }
        }
    }

    // The next time counts from the last due time, not from now: with a period of 100, a tick due
    // at 1000 that ends at 1250 is followed at once by those of 1100 and 1200. It is set before
    // unlocking, because the tick may call Stop and empty NextTick.
    void RunTick(std::unique_lock<std::mutex>& lock) {
        *NextTick += Period;
        Ticking = true;
        lock.unlock();
        LogExceptions(Tick);
        // A timer kept for the whole run never ends its thread, so what a tick had the crypto library keep for it
        // would still be held as the process exits: the thread lets go of it after each tick, before the tick counts
        // as done.
        Base::ReleaseThreadState();
        lock.lock();
        Ticking = false;
        Changed.notify_all();
    }

    void CatchUp() {
        std::unique_lock lock(Mutex);
        if (IsDue()) {
            Changed.notify_all();
        }
        // Ticking counts too, since NextTick has already moved on while the last due tick still
        // runs.
        Changed.wait(lock, [this] { return !Ticking && !IsDue(); });
    }

    template <class Change>
    void Edit(Change change) {
        const std::lock_guard lock(Mutex);
        change();
        Changed.notify_all();
    }
};

PeriodicTimer::PeriodicTimer(milliseconds period, std::function<void()> tick) : m_State(std::make_shared<State>()) {
    if (period <= milliseconds::zero()) {
        throw Base::ArgumentOutOfRangeException("A timer's period must be positive.");
    }
    m_State->Period = period;
    m_State->Tick = std::move(tick);
    ClockJumped().Add({m_State.get(), &State::CatchUp});
    // The thread's own share keeps the state alive for a tick that outlasts the timer.
    Base::StartDetachedThread({}, [state = m_State] { state->Run(); });
}

PeriodicTimer::~PeriodicTimer() {
    // With NextTick emptied first, a CatchUp does not wait for a due tick that the closed loop
    // would never run.
    Stop();
    m_State->Edit([this] { m_State->Closed = true; });
}

void PeriodicTimer::Start() {
    m_State->Edit([this] { m_State->NextTick = m_State->NextTick.value_or(Now() + m_State->Period); });
}

void PeriodicTimer::Stop() {
    m_State->Edit([this] { m_State->NextTick.reset(); });
}

void PeriodicTimer::CatchUp() {
    ClockJumped().Raise();
}

} // namespace Engine
