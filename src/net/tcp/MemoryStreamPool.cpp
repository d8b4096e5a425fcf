#include "net/tcp/MemoryStreamPool.h"

#include "net/tcp/FreeList.h"

namespace Net::Common {

using IdleStreams = FreeList<std::unique_ptr<PooledMemoryStream>>;

void ReturnToPool::operator()(PooledMemoryStream* stream) const noexcept {
    stream->SetLength(0);
    IdleStreams::Put(std::unique_ptr<PooledMemoryStream>(stream));
}

PooledStreamPtr MemoryStreamPool::Get() {
    auto stream = IdleStreams::Take();
    return PooledStreamPtr(stream ? stream.release() : new PooledMemoryStream());
}

} // namespace Net::Common
