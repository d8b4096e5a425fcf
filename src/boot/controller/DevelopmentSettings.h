#pragma once

namespace KVN::Boot {

/// Keeps the screen on, starts the log files, and starts whichever developer tools this run is entitled to: by being
/// a debug run, by its launch link, or by turning out to be on the studio's network.
void InitializeDevelopmentSettings();

} // namespace KVN::Boot
