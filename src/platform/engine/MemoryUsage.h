#pragma once

#include <cstdint>
#include <functional>

namespace Engine {

/// The process's heap, in bytes.
struct MemoryUsage {
    uint64_t Allocated = 0;
    /// Taken from the system, whether in use or not.
    uint64_t Reserved = 0;
    /// The part of Allocated that holds ordinary objects rather than large buffers.
    uint64_t SmallObjects = 0;

    /// Set by the host. Without it every figure is 0.
    static inline std::function<MemoryUsage()> Source;

    [[nodiscard]] static MemoryUsage Get() { return Source ? Source() : MemoryUsage(); }
};

} // namespace Engine
