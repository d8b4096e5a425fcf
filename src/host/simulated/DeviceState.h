// The state behind a stand-in that tests steer: what the player chose, what a wrapper was told to answer, the listeners
// it was handed. It lives for the run, as the device does, and RestoreInstalled makes it afresh, so that each test of
// a run finds the device as it was installed rather than as the test before left it.
//
//     Wrappers& TheWrappers() { static DeviceState<Wrappers> s_Wrappers; return *s_Wrappers; }
#pragma once

#include "base/Renewable.h"

namespace Simulated {
namespace Detail {
/// What RestoreInstalled makes afresh, once the Java side is back as installed.
[[nodiscard]] Base::Renewals& DeviceStates();
} // namespace Detail

/// A T made on first use and never destroyed, so that the device's threads may still use it during exit.
template <class T>
class DeviceState : public Base::Renewable<T> {
public:
    DeviceState() : Base::Renewable<T>(Detail::DeviceStates()) {}
};

} // namespace Simulated
