// State that the SDK keeps for the life of the process: answers it cached, objects it looked up, what it has done
// once. A run of the app is one process and never needs it made afresh; tests that run one after another in one
// process do, so that each starts as a new process would.
//
//     Gate& TheGate() { static RunState<Gate> s_Gate; return *s_Gate; }
#pragma once

#include "base/Renewable.h"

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

} // namespace NYX
