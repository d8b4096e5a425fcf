#pragma once

#include "content/download/CachedFileCrc.h"
#include "content/download/WebRequest.h"
#include "platform/engine/assets/AssetBundle.h"

#include <optional>
#include <string_view>

namespace KVN::ResourceManagement {

class WebRequestAssetBundle {
public:
    /// A request, not yet sent, that brings one version of a bundle into the cache unless it is there, and checks it
    /// unless `crc32` is 0, taking no more than `maxLength` bytes of it (its record's size). With a URL that is not
    /// remote or a malformed hash it fails without touching a file.
    [[nodiscard]] static std::shared_ptr<WebRequest> GetAssetBundle(const std::string& url, const std::string& hash128,
                                                                    uint32_t crc32, bool autoLoadAssetBundle,
                                                                    uint64_t maxLength);
};

/// Enters a downloaded bundle in the cache, checks it, and loads it if asked to. The check reads the file on the thread
/// pool; a blocking wait takes the same read's verdict.
class WebRequestHandlerAssetBundle final : public IWebRequestHandler,
                                           public std::enable_shared_from_this<WebRequestHandlerAssetBundle> {
public:
    /// The bundle that the request has loaded, which is the caller's to unload. Ask before disposing the request.
    [[nodiscard]] static Engine::Ref<Engine::AssetBundle> GetContent(const std::shared_ptr<WebRequest>& webRequest);
    /// Makes an entry whose data file is complete known to the engine and the cache watcher.
    static void MarkAsLoaded(std::string_view url, std::string_view hash128);
    /// Tens of seconds since 1970, as in an entry's info file.
    [[nodiscard]] static int64_t GetUtcTimestamp();

    WebRequestHandlerAssetBundle(std::string url, std::string hash128, uint32_t crc32, bool autoLoad);

    std::optional<RetrieveResult> WaitForComplete() override;
    void OnDownloadComplete(bool afterDownloading) override;
    Base::Task<RetrieveResult> DownloadPostProcess(std::shared_ptr<WebRequest> webRequest) override;
    [[nodiscard]] Engine::Ref<Engine::AssetBundle> AssetBundle() const override { return m_AssetBundle; }
    void SetAssetBundle(Engine::AssetBundle* bundle) { m_AssetBundle = bundle; }
    void Cancel() override { m_Cancelled = true; }
    void Dispose() override { m_Cancelled = true; }

private:
    /// Once the read has ended: the check's outcome, reached once. Removes an entry that fails it.
    const RetrieveResult& Verdict();
    [[nodiscard]] RetrieveResult Judge() const;
    void StartLoad();
    Base::Task<> Load();

    Engine::Ref<Engine::AssetBundle> m_AssetBundle;
    /// The read of the cached file's CRC, until its verdict.
    std::shared_ptr<CachedFileCrc> m_Check;
    std::optional<RetrieveResult> m_Verdict;
    /// Held until its bundle has been taken.
    std::shared_ptr<Engine::BundleRequest> m_EngineRequest;
    std::string m_Url;
    std::string m_Hash128;
    uint32_t m_Crc32;
    bool m_AutoLoad;
    bool m_LoadStarted = false;
    bool m_Cancelled = false;
};

} // namespace KVN::ResourceManagement
