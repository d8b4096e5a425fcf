#pragma once

namespace KVN {

/// Writes the path of each asset that finishes loading to log/asset/log-{time}.txt in the data folder. Main thread.
class AssetLogger {
public:
    /// A failure, such as a log that is already open, goes to the engine's log.
    static void Start();
    /// Also runs when the application quits.
    static void Finish();
};

} // namespace KVN
