#pragma once

#include "base/Bytes.h"
#include "base/async/Cancellation.h"

#include <memory>

namespace KVN::ResourceManagement {

struct DownloadBuffer {
    static constexpr size_t DefaultCapacity = 128;

    Base::Bytes Data;
    /// Cancels the buffer's pending drop from the pool.
    Base::CancellationSource Cts;

    explicit DownloadBuffer(size_t capacity) : Data(capacity > 0 ? capacity : DefaultCapacity) {}

    [[nodiscard]] size_t Capacity() const noexcept { return Data.size(); }
    void KeepAlive();
};

/// Keeps released receive buffers for a while, so that back-to-back downloads do not allocate them anew. Main thread.
class DownloadBufferPool {
public:
    /// The last one released of exactly that capacity, or a new one.
    [[nodiscard]] static std::shared_ptr<DownloadBuffer> Get(size_t capacity);
    /// Pools the buffer for that many seconds of unscaled time.
    static void Release(const std::shared_ptr<DownloadBuffer>& buffer, float delayTime);
    /// Takes it out of the pool now.
    static void Dispose(const std::shared_ptr<DownloadBuffer>& buffer);
};

} // namespace KVN::ResourceManagement
