#pragma once

namespace Host {

/// Starts the application on an engine that is set up, before the first frame.
void Launch();

} // namespace Host
