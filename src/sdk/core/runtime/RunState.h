// State that the SDK keeps for the life of the process: answers it cached, objects it looked up, what it has done
// once. A run of the app is one process and never needs it made afresh; tests that run one after another in one
// process do, so that each starts as a new process would.
//
//     Gate& TheGate() { static RunState<Gate> s_Gate; return *s_Gate; }
#pragma once

#include "base/Renewable.h"

#include <memory>
#include <mutex>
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

/// Stands for a run: the process's run in force when it was taken (Current), or the life of an object that outlives
/// none of its answers (a loader, an uploader), which ends it as it goes. What answers from outside after the run that
/// asked has ended (a web request, a job of the pool, a listener that Java or an outside library keeps past a quit)
/// checks it first, and then reaches nothing: the state it would read or write is gone, or is the next run's. Work
/// done WhileStanding runs under the run's lock, which End takes too: such work begun while the run stands is over
/// before the run's end returns. Copies share the run. Any thread.
class RunTicket {
public:
    /// A run of its own, standing until End.
    RunTicket();
    [[nodiscard]] static RunTicket Current();

    /// Ends the run, once work under way WhileStanding is done; from then on the run has ended for every copy.
    void End() const;
    /// Whether the run this ticket stands for has ended.
    [[nodiscard]] bool Ended() const;
    /// Ended, with a log line naming what was dropped.
    [[nodiscard]] bool Drops(std::string_view what) const;
    /// Does `work` under the run's lock if the run stands; whether it did.
    template <class Work>
    bool WhileStanding(Work&& work) const {
        const std::lock_guard lock(m_Run->Mutex);
        if (m_Run->Ended) {
            return false;
        }
        std::forward<Work>(work)();
        return true;
    }
    /// Does `work` under the run's lock, ended or not, for state that shares it.
    template <class Work>
    decltype(auto) Locked(Work&& work) const {
        const std::lock_guard lock(m_Run->Mutex);
        return std::forward<Work>(work)();
    }

private:
    struct Run {
        std::mutex Mutex;
        bool Ended = false;
    };

    std::shared_ptr<Run> m_Run;
};

} // namespace NYX
