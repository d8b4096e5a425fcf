#pragma once

#include "host/client/Options.h"

#include <functional>

namespace Host {

/// The exit code of a client that found another using its data folder.
constexpr int DataFolderInUse = 3;

/// Sets up the device, calls `launch` and runs frames until the application quits. Answers the exit code, or
/// DataFolderInUse, having started nothing, when another client holds the data folder.
[[nodiscard]] int RunClient(const Options& options, const std::function<void()>& launch);

} // namespace Host
