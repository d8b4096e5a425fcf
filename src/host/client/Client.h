#pragma once

#include "host/client/Options.h"

#include <functional>

namespace Host {

/// Sets up the device, calls `launch` and runs frames until the application quits. Answers the exit code.
[[nodiscard]] int RunClient(const Options& options, const std::function<void()>& launch);

} // namespace Host
