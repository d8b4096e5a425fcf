#pragma once

#include "host/client/Options.h"

namespace Host {

/// Starts the application on an engine that is set up, before the first frame.
void Launch(const Options& options);

} // namespace Host
