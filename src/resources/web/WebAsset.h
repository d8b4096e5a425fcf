#pragma once

#include "base/Bytes.h"
#include "base/async/Routine.h"
#include "platform/engine/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class MemoryReceiver;
class Texture;
} // namespace Engine

namespace KVN {

enum class WebAssetState : int32_t { None = 0, Downloading = 1, Loading = 2, Loaded = 3, DownloadFailed = 4 };

/// The bytes at one URL, in a version that the caller names. Its loads run one after another, and callbacks hear of
/// success and failure alike: they read `state`. A shared_ptr must own it. Main thread only.
class WebAsset : public std::enable_shared_from_this<WebAsset> {
public:
    using Callback = std::function<void(WebAsset&)>;

    std::string url;
    /// That of the last load to end, or of the first while it runs.
    std::string version;

    virtual ~WebAsset() = default;

    [[nodiscard]] WebAssetState state() const noexcept { return m_State; }
    /// A failed load leaves it as it was.
    [[nodiscard]] const Base::Bytes& data() const noexcept { return m_Data; }

    /// From the disk cache if that holds this version, and otherwise from the network into the cache.
    Base::Routine Load(Callback onLoaded);
    /// Downloads that version, unless it is held or already on its way.
    Base::Routine UpdateAsset(std::string newVersion, Callback onFinished);
    /// Leaves the cache alone.
    Base::Routine DownloadAsset(std::function<void(float)> onDownloading, Callback onAssetDownloaded);
    /// Downloads after all when the cached file proves unusable.
    void LoadFromCaching(Callback onLoaded);
    void RegisterAssetLoadedHandle(Callback onAssetLoaded);
    void NotifyAssetLoaded();
    void WriteToCaching();
    /// Web assets are kept for the run.
    void Unload() noexcept {}

protected:
    [[nodiscard]] virtual std::shared_ptr<Engine::MemoryReceiver> GetDownloadHandler();
    /// What either of these throws fails that load.
    virtual void OnAssetDownloaded(const Engine::MemoryReceiver& /*downloadHandler*/) {}
    virtual void OnAssetLoadedFromCaching(const Base::Bytes& /*data*/) {}

private:
    [[nodiscard]] bool IsLoading() const noexcept;
    Base::Routine DownloadIntoCache(std::string newVersion, Callback onFinished);
    Base::Routine Transfer(std::function<void(float)> onDownloading);
    bool AcceptCached(Base::Bytes bytes);

    WebAssetState m_State = WebAssetState::None;
    Base::Bytes m_Data;
    std::vector<Callback> m_AssetLoadedHandles;
    std::string m_LoadingVersion;
    /// A load asked for by a callback waits, so that the other callbacks still see how theirs ended.
    bool m_Notifying = false;
};

class WebAssetText : public WebAsset {
public:
    [[nodiscard]] const std::string& text() const noexcept { return m_Text; }

protected:
    void OnAssetDownloaded(const Engine::MemoryReceiver& downloadHandler) override;
    void OnAssetLoadedFromCaching(const Base::Bytes& data) override;

private:
    std::string m_Text;
};

/// What is no image counts as a failed download.
class WebAssetTexture : public WebAsset {
public:
    /// The most pixels a downloaded image may have, more than any phone's screen shows: whoever names the address
    /// names the size, and a file of a few bytes can claim a picture that would take much of the device's memory.
    static constexpr int64_t MaxPixels = 4096 * 4096;

    /// Each load makes a new one, and leaves the old to whoever still shows it.
    [[nodiscard]] Engine::Ref<Engine::Texture> texture() const noexcept { return m_Texture; }

protected:
    void OnAssetDownloaded(const Engine::MemoryReceiver& downloadHandler) override;
    void OnAssetLoadedFromCaching(const Base::Bytes& data) override;

private:
    Engine::Ref<Engine::Texture> m_Texture;
};

} // namespace KVN
