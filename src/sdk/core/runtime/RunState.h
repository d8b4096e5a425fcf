// State that the SDK keeps for the life of the process: answers it cached, objects it looked up, what it has done
// once. A run of the app is one process and never needs it made afresh; tests that run one after another in one
// process do, so that each starts as a new process would.
//
//     Gate& TheGate() { static RunState<Gate> s_Gate; return *s_Gate; }
#pragma once

#include "base/Renewable.h"

#include <memory>
#include <string_view>
#include <utility>

namespace NYX {
namespace Detail {
[[nodiscard]] Base::Renewals& RunStates();
} // namespace Detail

/// Makes every RunState afresh, as at launch. Main thread, while no other thread of the SDK is at work.
void ForgetRun();

/// A T made on first use and never destroyed, so that threads may still use it during exit; after ForgetRun, the next
/// use makes it afresh.
template <class T>
class RunState : public Base::Renewable<T> {
public:
    RunState() : Base::Renewable<T>(Detail::RunStates()) {}
};

/// Stands for the run in force when it was taken. What answers from outside after the run that asked has ended (a web
/// request, a job of the pool, a listener that Java or an outside library keeps past a quit) checks it first, and
/// then reaches nothing: the state it would read or write is gone, or is the next run's. Any thread.
class RunTicket {
public:
    [[nodiscard]] static RunTicket Current();

    /// Whether the run this ticket stands for has ended.
    [[nodiscard]] bool Ended() const noexcept { return m_Run.expired(); }
    /// Ended, with a log line naming what was dropped.
    [[nodiscard]] bool Drops(std::string_view what) const;

private:
    explicit RunTicket(std::weak_ptr<const bool> run) : m_Run(std::move(run)) {}

    std::weak_ptr<const bool> m_Run;
};

} // namespace NYX
