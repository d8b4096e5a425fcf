#pragma once

namespace KVN {

/// Reports the system's first low-memory warning after an Init, to crash reports and to analytics.
class LowMemoryMonitor {
public:
    static void Init();
    static void DeInit();

private:
    static void OnLowMemory();
};

} // namespace KVN
