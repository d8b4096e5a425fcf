#include "content/download/WebRequestAssetBundle.h"

#include "base/ErrorText.h"
#include "base/io/File.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "content/download/HashHelper.h"
#include "content/manifest/BundleData.h"
#include "core/log/D.h"
#include "platform/engine/assets/BundleCache.h"

namespace KVN::ResourceManagement {

std::shared_ptr<WebRequest> WebRequestAssetBundle::GetAssetBundle(const std::string& url, const std::string& hash128,
                                                                  uint32_t crc32, bool autoLoadAssetBundle,
                                                                  uint64_t maxLength) {
    if (!IsBundleHash(hash128)) {
        return WebRequest::Refuse(url, Base::Format("'{0}' is not a bundle hash.", hash128));
    }
    if (!DownloadUtil::IsRemote(url)) {
        return WebRequest::Refuse(url, Base::Format("'{0}' is not an HTTP address.", url));
    }
    const auto request = WebRequest::Get(url, DownloadUtil::GetCacheFilePath(url, hash128));
    request->SetBehaviour(RetrieveBehaviour::VersionCache);
    request->SetCrc32(crc32);
    request->SetMaxLength(maxLength);
    request->Handler = std::make_shared<WebRequestHandlerAssetBundle>(url, hash128, crc32, autoLoadAssetBundle);
    return request;
}

Engine::Ref<Engine::AssetBundle>
WebRequestHandlerAssetBundle::GetContent(const std::shared_ptr<WebRequest>& webRequest) {
    return webRequest && webRequest->Handler ? webRequest->Handler->AssetBundle() : Engine::Ref<Engine::AssetBundle>();
}

void WebRequestHandlerAssetBundle::MarkAsLoaded(std::string_view url, std::string_view hash128) {
    if (!DownloadUtil::IsRemote(url)) {
        return;
    }
    Base::File::WriteAtomic(DownloadUtil::GetCacheFileInfoPath(url, hash128), DownloadUtil::MakeInfoFileText());
    Engine::BundleCache::MarkAsUsed(HashPrefix(hash128), Engine::Hash128::Parse(hash128));
    CacheWatcher::MarkCached(hash128);
}

int64_t WebRequestHandlerAssetBundle::GetUtcTimestamp() {
    // Entries already on players' devices depend on this unit.
    constexpr int64_t SecondsPerStamp = 10;
    return Base::DateTime::UtcNow().ToUnixSeconds() / SecondsPerStamp;
}

WebRequestHandlerAssetBundle::WebRequestHandlerAssetBundle(std::string url, std::string hash128, uint32_t crc32,
                                                           bool autoLoad)
    : m_Url(std::move(url)), m_Hash128(std::move(hash128)), m_Crc32(crc32), m_AutoLoad(autoLoad) {}

std::optional<RetrieveResult> WebRequestHandlerAssetBundle::WaitForComplete() {
    if (m_Cancelled) {
        return std::nullopt;
    }
    // The read may still be under way: its verdict is taken here, and the task that awaits it finds it reached.
    if (m_Check || m_Verdict) {
        if (Verdict().Code != ErrorCode::Success) {
            return m_Verdict;
        }
        if (m_AutoLoad && !m_LoadStarted) {
            StartLoad();
        }
    }
    if (m_EngineRequest) {
        m_AssetBundle = std::exchange(m_EngineRequest, nullptr)->GetBundle();
    }
    return std::nullopt;
}

void WebRequestHandlerAssetBundle::OnDownloadComplete(bool afterDownloading) {
    // The news of the transfer itself is lost when a listener pauses or joins it from its last progress report.
    if (afterDownloading || !CacheWatcher::IsVersionCached(m_Hash128)) {
        MarkAsLoaded(m_Url, m_Hash128);
    }
}

Base::Task<RetrieveResult> WebRequestHandlerAssetBundle::DownloadPostProcess(std::shared_ptr<WebRequest> webRequest) {
    if (m_Cancelled) {
        throw Base::OperationCanceledException();
    }
    m_AssetBundle = nullptr;
    if (!webRequest || webRequest->Result.Code != ErrorCode::Success) {
        co_return RetrieveResult::clear;
    }
    try {
        if (m_Crc32 != 0 && !m_Verdict) {
            const auto check = m_Check = CachedFileCrc::Read(DownloadUtil::GetCacheFilePath(m_Url, m_Hash128));
            try {
                static_cast<void>(co_await check->Value());
            } catch (...) {
                // The verdict below reports it.
            }
        }
        // A cancellation during the read leaves the verdict standing: the file is in place and checked either way.
        const RetrieveResult result = m_Check || m_Verdict ? Verdict() : RetrieveResult::success;
        if (result.Code == ErrorCode::Success && m_AutoLoad && !m_LoadStarted) {
            if (m_Cancelled) {
                throw Base::OperationCanceledException();
            }
            co_await Load();
        }
        co_return result;
    } catch (const Base::OperationCanceledException&) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        co_return RetrieveResult{m_Url, Base::TextOf(error).Message, HResult::ToErrorCode(error)};
    }
}

const RetrieveResult& WebRequestHandlerAssetBundle::Verdict() {
    if (!m_Verdict) {
        m_Verdict = Judge();
        // A read kept beyond its verdict would answer later requests for the same file with an old value.
        m_Check = nullptr;
    }
    return *m_Verdict;
}

RetrieveResult WebRequestHandlerAssetBundle::Judge() const {
    uint32_t crc = 0;
    std::optional<RetrieveResult> unreadable;
    try {
        crc = m_Check->Wait();
    } catch (...) {
        // A copy that cannot be read is as damaged as one with other bytes, and is fetched again the same way.
        const std::exception_ptr error = std::current_exception();
        unreadable = RetrieveResult{m_Url, "The cached bundle cannot be read: " + Base::TextOf(error).Message,
                                    ErrorCode::DataProcessFailed};
    }
    if (!unreadable && crc == m_Crc32) {
        return RetrieveResult::success;
    }
    const RetrieveResult failure =
        unreadable ? *unreadable
                   : RetrieveResult{m_Url,
                                    Base::Format("Error while downloading Asset Bundle: CRC Mismatch. Provided {0}, "
                                                 "calculated {1} from data. Will not load AssetBundle",
                                                 m_Crc32, crc),
                                    ErrorCode::DataProcessFailed};
    D::Error(failure.Error);
    // Another request that shared the read, or a new copy put in place since, leaves nothing here to remove.
    if (m_Check->ClaimRemoval()) {
        const std::string path = DownloadUtil::GetCacheFilePath(m_Url, m_Hash128);
        CacheWatcher::RemoveCached(m_Hash128);
        DownloadTask::Revoke(path, failure);
        try {
            Engine::BundleCache::RemoveEntry(DownloadUtil::GetCacheFolder(m_Url, m_Hash128));
        } catch (const Base::IOException& error) {
            D::Error(error.what());
        }
    }
    return failure;
}

void WebRequestHandlerAssetBundle::StartLoad() {
    m_LoadStarted = true;
    const std::string_view name = HashPrefix(m_Hash128);
    const auto hash = Engine::Hash128::Parse(m_Hash128);
    // A kill between the move of the data file and the write of the info file leaves an entry the engine cannot see.
    if (!Engine::BundleCache::IsVersionCached(name, hash)) {
        MarkAsLoaded(m_Url, m_Hash128);
    }
    m_EngineRequest = Engine::AssetBundle::LoadFromCacheAsync(name, hash);
}

Base::Task<> WebRequestHandlerAssetBundle::Load() {
    StartLoad();
    const auto load = m_EngineRequest;
    co_await load->AsTask();
    static_cast<void>(WaitForComplete());
    if (m_Cancelled) {
        // A bundle that a blocking wait took before the cancellation is its caller's.
        if (std::exchange(m_EngineRequest, nullptr) && load->GetBundle()) {
            load->GetBundle()->Unload(true);
        }
        throw Base::OperationCanceledException();
    }
    if (!load->Error().empty()) {
        throw Base::InvalidDataException(load->Error());
    }
}

} // namespace KVN::ResourceManagement
