#pragma once

#include "base/async/Routine.h"
#include "platform/engine/Ref.h"
#include "resources/web/WebAssetsCachingManifest.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class Texture;
}

namespace KVN {

/// Keeps downloaded web assets as files. Call it on the main thread; it reads and writes on threads of ThreadMgr, and
/// logs what fails there. A kill can lose an entry, but never leaves one that names another version's bytes.
class WebAssetsCaching {
public:
    static constexpr std::string_view ManifestName = "WebAssetsManifest";

    [[nodiscard]] static std::string CachingPath();
    [[nodiscard]] static std::string GetAssetPath(std::string_view url);
    /// Different URLs can have one name; the cache then holds whichever was written last.
    [[nodiscard]] static std::string URLToName(std::string_view url);

    static Base::Routine Initialize();
    [[nodiscard]] static bool IsVersionCached(std::string_view url, std::string_view version);

    static void WriteCache(std::string url, std::string version, Base::Bytes bytes);
    static void WriteCache(std::string url, std::string version, std::string_view text);

    /// Answers on the main thread: with nothing when that version is no longer cached or its file cannot be read.
    static void LoadVersion(std::string url, std::string version,
                            std::function<void(std::optional<Base::Bytes>)> onLoad);
    /// These three do not call back after a failure. LoadText calls back on its own thread.
    static void LoadFromCache(std::string url, std::function<void(const Base::Bytes&)> onLoad);
    static void LoadTexture(std::string url, std::function<void(Engine::Ref<Engine::Texture>)> onLoad);
    static void LoadText(std::string url, std::function<void(const std::string&)> onLoad);
    /// Blocks, and throws what fails.
    [[nodiscard]] static Base::Bytes LoadFromCache(std::string_view url);

    /// Does nothing before Initialize, when it would lose the saved entries.
    static void SaveManifest();
    /// A save that the disk refuses is held, read in the file's stead and tried again until it lands; answers whether
    /// it landed now.
    static bool WriteManifest(const WebAssetsCachingManifest& manifest);

    /// Deletes the file of every entry, whatever its age.
    static void ClearCache(int32_t expiration);
    /// Empties the folder.
    static void ClearCache();
    /// Single entries are never removed.
    static void ClearCache(std::string_view /*url*/) noexcept {}
};

} // namespace KVN
