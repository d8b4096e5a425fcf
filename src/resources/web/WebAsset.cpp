/*
 * Loads one URL's bytes from the disk cache or the network and tells the registered callbacks how
 * it ended. Load, UpdateAsset and DownloadAsset choose the source; a cached read goes through
 * AcceptCached, a download through Transfer, and both finish in NotifyAssetLoaded. m_State and
 * m_Notifying make a request for another version wait its turn, while m_LoadingVersion names the
 * one under way.
 */
#include "resources/web/WebAsset.h"

#include "base/ScopeExit.h"
#include "base/codec/Url.h"
#include "base/text/Strings.h"
#include "content/ErrorLog.h"
#include "platform/engine/Log.h"
#include "platform/engine/web/WebReceiver.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/render/Texture.h"
#include "resources/web/WebAssetManager.h"
#include "resources/web/WebAssetsCaching.h"

#include <utility>

namespace KVN {

Base::Routine WebAsset::Load(Callback onLoaded) {
    // Held by the coroutine, so the asset outlives its suspensions even if its other owners let go
    // of it.
    const auto self = shared_from_this();
    if (m_State != WebAssetState::None) {
        co_yield UpdateAsset(version, std::move(onLoaded));
    } else if (WebAssetsCaching::IsVersionCached(url, version)) {
        LoadFromCaching(std::move(onLoaded));
    } else {
        co_yield DownloadIntoCache(version, std::move(onLoaded));
    }
}

Base::Routine WebAsset::UpdateAsset(std::string newVersion, Callback onFinished) {
    const auto self = shared_from_this();
    while (true) {
        if (IsLoading() && newVersion == m_LoadingVersion) {
            RegisterAssetLoadedHandle(std::move(onFinished));
            co_return;
        }
        if (m_State == WebAssetState::Loaded && newVersion == version) {
            if (onFinished) {
                onFinished(*this);
            }
            co_return;
        }
        // Suppose "2" is held, "3" is downloading and "2" is asked for: the state is not Loaded,
        // so this waits. Once "3" has ended, version is "3", and "2" is downloaded anew.
        if (!IsLoading() && !m_Notifying) {
            break;
        }
        co_yield nullptr;
    }
    co_yield DownloadIntoCache(std::move(newVersion), std::move(onFinished));
}

// Fetches the current version again, even if it is already held, once earlier loads and their
// callbacks are done.
Base::Routine WebAsset::DownloadAsset(std::function<void(float)> onDownloading, Callback onAssetDownloaded) {
    const auto self = shared_from_this();
    while (IsLoading() || m_Notifying) {
        co_yield nullptr;
    }
    m_LoadingVersion = version;
    RegisterAssetLoadedHandle(std::move(onAssetDownloaded));
    co_yield Transfer(std::move(onDownloading));
}

void WebAsset::LoadFromCaching(Callback onLoaded) {
    RegisterAssetLoadedHandle(std::move(onLoaded));
    if (IsLoading()) {
        return;
    }
    // Set before the call below, which can answer before it returns when no thread opens.
    m_State = WebAssetState::Loading;
    m_LoadingVersion = version;
    WebAssetsCaching::LoadVersion(url, version, [self = shared_from_this()](std::optional<Base::Bytes> bytes) {
        if (bytes && self->AcceptCached(std::move(*bytes))) {
            self->NotifyAssetLoaded();
        } else {
            // The state is still Loading, so other requests keep waiting. No callback is passed
            // because the callers' own are already registered and will hear of the download.
            WebAssetManager::Instance()->StartRoutine(self->DownloadIntoCache(self->version, nullptr));
        }
    });
}

void WebAsset::RegisterAssetLoadedHandle(Callback onAssetLoaded) {
    if (onAssetLoaded) {
        m_AssetLoadedHandles.push_back(std::move(onAssetLoaded));
    }
}

void WebAsset::NotifyAssetLoaded() {
    const auto self = shared_from_this();
    const bool wasNotifying = std::exchange(m_Notifying, true);
    // The list is emptied before the calls, so a callback registered meanwhile goes to the next
    // round and cannot upset this loop. One that throws does not keep the rest from running.
    for (const Callback& callback : std::exchange(m_AssetLoadedHandles, {})) {
        Engine::LogExceptions([&] { callback(*this); });
    }
    // A nested call restores true, and the outermost one clears the flag.
    m_Notifying = wasNotifying;
}

void WebAsset::WriteToCaching() {
    // DownloadIntoCache's first handle gets here after a failed download too, with version already
    // changed and m_Data still old; writing then would file the old bytes under the new version.
    if (m_State != WebAssetState::Loaded) {
        D::Error("[WebAsset] Try to write a unloaded asset to caching.");
        return;
    }
    WebAssetsCaching::WriteCache(url, version, m_Data);
}

std::shared_ptr<Engine::MemoryReceiver> WebAsset::GetDownloadHandler() {
    return std::make_shared<Engine::MemoryReceiver>();
}

bool WebAsset::IsLoading() const noexcept {
    return m_State == WebAssetState::Downloading || m_State == WebAssetState::Loading;
}

Base::Routine WebAsset::DownloadIntoCache(std::string newVersion, Callback onFinished) {
    const auto self = shared_from_this();
    m_LoadingVersion = std::move(newVersion);
    // Ahead of the callers' callbacks, which may ask for this version again.
    m_AssetLoadedHandles.insert(m_AssetLoadedHandles.begin(), [](WebAsset& asset) {
        asset.version = asset.m_LoadingVersion;
        asset.WriteToCaching();
    });
    RegisterAssetLoadedHandle(std::move(onFinished));
    co_yield Transfer(nullptr);
}

namespace {

/// Web assets are named by servers, so a local path or file URL would let one read the device's files.
bool IsWebAddress(std::string_view url) {
    const auto parsed = Base::Url::TryParse(url);
    return parsed && parsed->IsWeb();
}

} // namespace

Base::Routine WebAsset::Transfer(std::function<void(float)> onDownloading) {
    const auto self = shared_from_this();
    if (!IsWebAddress(url)) {
        D::Error("[WebAsset] Failed to download asset {0}: it is not an HTTP address.", url);
        m_State = WebAssetState::DownloadFailed;
        NotifyAssetLoaded();
        co_return;
    }
    m_State = WebAssetState::Downloading;
    const auto receiver = GetDownloadHandler();
    const auto request = Engine::WebRequest::Create({.Url = url, .Receiver = receiver});
    // Also covers a routine destroyed while suspended: its locals are then destroyed, and the
    // request is aborted.
    const Base::ScopeExit abortIfStopped([&request] { request->Abort(); });
    request->Send().Forget();
    do {
        if (onDownloading) {
            Engine::LogExceptions([&] { onDownloading(request->DownloadProgress()); });
        }
        co_yield nullptr;
    } while (!request->IsDone());

    try {
        if (!request->Succeeded()) {
            throw Base::IOException(request->Error());
        }
        // Runs before m_Data and the state change, so content that this rejects leaves the old
        // bytes in place and counts as a failed download.
        OnAssetDownloaded(*receiver);
        m_Data = receiver->Data();
        m_State = WebAssetState::Loaded;
    } catch (const std::exception& error) {
        D::Error("[WebAsset] Failed to download asset {0}: {1}", url, error.what());
        m_State = WebAssetState::DownloadFailed;
    }
    NotifyAssetLoaded();
}

bool WebAsset::AcceptCached(Base::Bytes bytes) {
    try {
        // On a throw, m_Data and the state stay as they were, and LoadFromCaching goes on to
        // download.
        OnAssetLoadedFromCaching(bytes);
    } catch (...) {
        ResourceManagement::LogCaught("[WebAsset] Unusable cached asset " + url + ": ", "\n");
        return false;
    }
    m_Data = std::move(bytes);
    m_State = WebAssetState::Loaded;
    return true;
}

void WebAssetText::OnAssetDownloaded(const Engine::MemoryReceiver& downloadHandler) {
    m_Text = Base::DecodeText(downloadHandler.Data());
}

void WebAssetText::OnAssetLoadedFromCaching(const Base::Bytes& data) {
    m_Text = Base::DecodeText(data);
}

void WebAssetTexture::OnAssetDownloaded(const Engine::MemoryReceiver& downloadHandler) {
    // The limit is 16,777,216 pixels, so a 5000 by 4000 image, at 20,000,000, exceeds it.
    // m_Texture changes only if decoding does not throw.
    m_Texture = Engine::Texture::Decode(downloadHandler.Data(), MaxPixels);
}

void WebAssetTexture::OnAssetLoadedFromCaching(const Base::Bytes& data) {
    m_Texture = Engine::Texture::Decode(data, MaxPixels);
}

} // namespace KVN
