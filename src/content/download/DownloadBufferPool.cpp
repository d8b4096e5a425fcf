#include "content/download/DownloadBufferPool.h"

#include "base/Immortal.h"
#include "platform/engine/Waits.h"

#include <algorithm>
#include <vector>

namespace KVN::ResourceManagement {
namespace {

using Buffers = std::vector<std::shared_ptr<DownloadBuffer>>;

Buffers& Pooled() {
    static Base::Immortal<Buffers> s_Buffers;
    return *s_Buffers;
}

Base::Task<> DropLater(std::weak_ptr<DownloadBuffer> buffer, float delayTime, Base::CancellationToken cancel) {
    co_await Engine::DelayUnscaled(delayTime, cancel);
    DownloadBufferPool::Dispose(buffer.lock());
}

} // namespace

void DownloadBuffer::KeepAlive() {
    std::exchange(Cts, {}).Cancel();
}

std::shared_ptr<DownloadBuffer> DownloadBufferPool::Get(size_t capacity) {
    const auto found = std::ranges::find(Pooled().rbegin(), Pooled().rend(), capacity, &DownloadBuffer::Capacity);
    if (found == Pooled().rend()) {
        return std::make_shared<DownloadBuffer>(capacity);
    }
    const std::shared_ptr<DownloadBuffer> buffer = *found;
    Dispose(buffer);
    return buffer;
}

void DownloadBufferPool::Release(const std::shared_ptr<DownloadBuffer>& buffer, float delayTime) {
    // Released twice, it must still be handed out only once.
    Dispose(buffer);
    if (buffer && !buffer->Data.empty()) {
        Pooled().push_back(buffer);
        DropLater(buffer, delayTime, buffer->Cts.Token()).Forget();
    }
}

void DownloadBufferPool::Dispose(const std::shared_ptr<DownloadBuffer>& buffer) {
    if (buffer) {
        buffer->KeepAlive();
        std::erase(Pooled(), buffer);
    }
}

} // namespace KVN::ResourceManagement
