#include "platform/engine/assets/BundleDownload.h"

#include "base/io/File.h"
#include "platform/engine/assets/BundleCache.h"
#include "platform/engine/web/WebRequest.h"

namespace Engine {
namespace {

// The rest stands for writing the entry.
constexpr float TransferShare = 0.99f;

Base::Task<Base::Bytes> Fetch(std::shared_ptr<WebRequest> request, Hash128 hash) {
    const std::string name = hash.ToString().substr(0, 2);
    co_await Base::SwitchToThreadPool();
    if (BundleCache::MarkAsUsed(name, hash)) {
        co_return Base::File::ReadBytes(BundleCache::FindFile(name, hash).value_or(""));
    }
    co_await request->Send();
    co_await Base::SwitchToThreadPool();
    if (!request->Succeeded()) {
        throw Base::IOException(request->Error());
    }
    BundleCache::Store(name, hash, request->Data());
    co_return request->Data();
}

} // namespace

std::shared_ptr<BundleDownload> BundleDownload::Start(std::string url, const Hash128& hash,
                                                      std::chrono::milliseconds timeout) {
    // A bundle is as large as its manifest made it, and goes to the cache whole.
    return AsyncOperation::Start<BundleDownload>(
        WebRequest::Create({.Url = std::move(url), .Timeout = timeout, .MemoryLimit = UINT64_MAX}), hash);
}

BundleDownload::BundleDownload(std::shared_ptr<WebRequest> request, const Hash128& hash)
    : m_Request(std::move(request)), m_Fetch(Fetch(m_Request, hash)) {}

void BundleDownload::Step() {
    if (!m_Fetch.IsCompleted()) {
        m_Progress = m_Request->DownloadProgress() * TransferShare;
        return;
    }
    try {
        m_Data = m_Fetch.Result();
    } catch (const Base::Exception& error) {
        m_Error = error.Message();
    }
    m_Fetch = {};
    m_Request.reset();
    m_Progress = 1;
}

} // namespace Engine
