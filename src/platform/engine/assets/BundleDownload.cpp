/*
 * Gets a bundle from the cache or the network in one coroutine, while Step polls it and publishes
 * the outcome. The coroutine answers from the cache without sending the request if it can;
 * otherwise it transfers the bundle, stores it and returns the bytes. Whatever it throws waits in
 * the task until Step turns it into the error text.
 */
#include "platform/engine/assets/BundleDownload.h"

#include "base/io/File.h"
#include "platform/engine/assets/BundleCache.h"
#include "platform/engine/web/WebRequest.h"

namespace Engine {
namespace {

// The rest stands for writing the entry.
constexpr float TransferShare = 0.99f;

// The parameters are taken by value because the coroutine runs on after its caller has returned,
// when references could dangle.
Base::Task<Base::Bytes> Fetch(std::shared_ptr<WebRequest> request, Hash128 hash, std::string entry) {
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
    if (entry.empty()) {
        BundleCache::Store(name, hash, request->Data());
    } else {
        BundleCache::StoreAt(entry, request->Data());
    }
    co_return request->Data();
}

} // namespace

std::shared_ptr<BundleDownload> BundleDownload::Start(std::string url, const Hash128& hash,
                                                      BundleDownloadOptions options) {
    // The bundle goes to the cache whole, so it is held in memory up to the length that its caller allows.
    return AsyncOperation::Start<BundleDownload>(WebRequest::Create({.Url = std::move(url),
                                                                     .Timeout = options.Timeout,
                                                                     .StallTimeout = options.StallTimeout,
                                                                     .MemoryLimit = options.MaxLength}),
                                                 hash, std::move(options.Entry));
}

BundleDownload::BundleDownload(std::shared_ptr<WebRequest> request, const Hash128& hash, std::string entry)
    : m_Request(std::move(request)), m_Fetch(Fetch(m_Request, hash, std::move(entry))) {}

void BundleDownload::Step() {
    if (!m_Fetch.IsCompleted()) {
        // A transfer at 0.5 shows as 0.495, and a finished one as 0.99 until the entry is written.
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
