#pragma once

#include "base/async/Task.h"
#include "platform/vendors/Firebase.h"

#include <functional>

namespace KVN {

/// The gate at which the Firebase wrappers wait. Firebase allows one dependency check at a time, so all who arrive
/// during a check share its result.
class FirebaseGlobal {
public:
    using Check = Base::Task<Vendors::DependencyStatus>;
    using Callback = std::function<void(const Check&)>;

    /// The callback gets the finished check, on any thread.
    static void CheckDependenciesAsync(Callback callback);
    /// Hands the check to all who wait, in order. One that throws is logged.
    static void CheckDependenciesAsyncEnd(const Check& task);
    [[nodiscard]] static bool IsCheckDependenciesing();

    /// Passes the gate, then on the main thread runs `action` or logs why Firebase cannot be used.
    static void WhenAvailable(std::function<void()> action);
    /// Has the platform SDK ask Firebase for the instance id.
    static void ServeInstanceIdToSdk();
};

} // namespace KVN
