#pragma once

namespace Simulated {

/// The display, and the engine's view on it, whose visible frame shrinks while the touch keyboard shows.
void InstallDisplay();

} // namespace Simulated
