#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace Engine {

/// Ticks at a fixed rate of the engine's clock on a thread of its own, whatever the frame loop does. Ticks never
/// overlap; those that fall due during a long one follow it at once. Any thread, the tick's own included.
class PeriodicTimer {
public:
    /// It is stopped at first. A tick that throws is reported.
    PeriodicTimer(std::chrono::milliseconds period, std::function<void()> tick);
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;
    /// Like Stop, it does not wait for a tick that is under way.
    ~PeriodicTimer();

    /// The first tick comes one period later. A running timer keeps its pace.
    void Start();
    void Stop();

    /// For a clock that jumps: returns once every timer has run the ticks that are due. Never call it from a tick.
    static void CatchUp();

private:
    struct State;

    const std::shared_ptr<State> m_State;
};

} // namespace Engine
