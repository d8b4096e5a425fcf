#pragma once

#include "base/async/Routine.h"
#include "base/async/Task.h"

#include <memory>

namespace Engine {

namespace Detail {
struct RunningRoutine;
}

/// A routine that has been started. A task may `co_await` it and another routine may `co_yield` it.
class RoutineHandle {
public:
    RoutineHandle() noexcept = default;
    explicit RoutineHandle(std::shared_ptr<Detail::RunningRoutine> routine) noexcept : m_Routine(std::move(routine)) {}

    /// Whether this names a routine, running or not.
    explicit operator bool() const noexcept { return m_Routine != nullptr; }
    [[nodiscard]] bool IsRunning() const noexcept;
    /// Ends the routine where it stands. It may stop itself: it then runs on to its next yield.
    void Stop() const;

    /// Succeeds when the routine runs to its end, fails with its error, and is cancelled when it is stopped.
    [[nodiscard]] Base::Task<> AsTask() const;
    Base::Task<> operator co_await() const { return AsTask(); }
    operator Base::WaitFor() const;

    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

private:
    friend class RoutineQueue;

    std::shared_ptr<Detail::RunningRoutine> m_Routine;
};

} // namespace Engine
