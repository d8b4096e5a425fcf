/*
 * Recycles memory streams through a shared free list, which a stream rejoins when its owning
 * pointer is dropped.
 */
#include "net/tcp/MemoryStreamPool.h"

#include "net/tcp/FreeList.h"

namespace Net::Common {

using IdleStreams = FreeList<std::unique_ptr<PooledMemoryStream>>;

void ReturnToPool::operator()(PooledMemoryStream* stream) const noexcept {
    std::unique_ptr<PooledMemoryStream> owned(stream);
    // Capacity decides, not length: a stream that once grew to 3 MB is freed even if it now holds
    // 10 bytes.
    if (owned->Data().capacity() > MemoryStreamPool::MaxPooledCapacity) {
        return;
    }
    owned->SetLength(0);
    IdleStreams::Put(std::move(owned));
}

PooledStreamPtr MemoryStreamPool::Get() {
    auto stream = IdleStreams::Take();
    return PooledStreamPtr(stream ? stream.release() : new PooledMemoryStream());
}

size_t MemoryStreamPool::IdleCount() {
    return IdleStreams::IdleCount();
}

} // namespace Net::Common
