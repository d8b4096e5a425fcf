#pragma once

#include "base/io/Stream.h"

#include <memory>

namespace Net::Common {

/// Closing a memory stream does nothing, so code that closes what it was given does a pooled one no harm.
using PooledMemoryStream = Base::MemoryStream;

struct ReturnToPool {
    void operator()(PooledMemoryStream* stream) const noexcept;
};

/// Owns a pooled stream, and gives it back when dropped.
using PooledStreamPtr = std::unique_ptr<PooledMemoryStream, ReturnToPool>;

/// The streams in which frames and messages travel. Any thread.
class MemoryStreamPool {
public:
    /// A stream that has grown beyond this, for a rare large frame, goes back to the heap rather than to the pool.
    static constexpr size_t MaxPooledCapacity = size_t{1} << 20;

    /// An empty stream.
    [[nodiscard]] static PooledStreamPtr Get();
    /// Gives it back now. A second call finds nothing to give.
    static void Release(PooledStreamPtr& stream) noexcept { stream.reset(); }
    /// How many streams wait in the pool.
    [[nodiscard]] static size_t IdleCount();
};

} // namespace Net::Common
