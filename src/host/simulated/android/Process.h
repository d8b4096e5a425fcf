// The application's process as Android runs it: ending and restarting it, system features and runtime permissions.
#pragma once

#include <functional>
#include <string>

namespace Simulated {

inline constexpr const char* PackageManagerClass = "android.content.pm.PackageManager";

struct ProcessEnd {
    /// Whether an alarm or a new task was set to start the application again.
    bool Restart = false;
    int Status = 0;
};

void InstallProcess();

/// Killing or exiting ends this process at once, with no clean-up, and for a restart runs the program again with the
/// same arguments. With an interceptor, that is called instead and the caller goes on.
void InterceptProcessEnd(std::function<void(ProcessEnd)> interceptor);

/// The device has no features at first.
void SetSystemFeature(const std::string& name, bool present);
/// The player grants whatever is asked for; script the activity's "requestPermissions" for one who does not.
void SetPermission(const std::string& name, bool granted);

} // namespace Simulated
