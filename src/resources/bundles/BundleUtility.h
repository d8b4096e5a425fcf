#pragma once

#include "base/Bytes.h"
#include "core/text/StringBuilderCache.h"
#include "platform/engine/Application.h"
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace KVN::ResourceManagement {

/// Names, URLs and paths of bundles and manifests. Nothing here touches the disk or the network. What needs the CDN
/// root, the settings or a pooled builder is for the main thread.
class BundleUtility {
public:
    static constexpr std::string_view BundleSaveName = "AssetBundles";
    static constexpr std::string_view BundleManifestName = "AssetBundles_size";
    static constexpr std::string_view MainSourceName = "Main";
    static constexpr std::string_view VideoSaveName = "Video";
    static constexpr std::string_view DynamicBundleSaveName = "DynamicLoadAssetBundles";
    static constexpr std::string_view SourceManifest = "SourceManifest";
    static constexpr std::string_view StreamedAbExt = ".__streamed.ab";
    static constexpr std::string_view InstallTimeAssetPackName = "MainAssetPack";
    static constexpr std::string_view InstallTimeVideoPackName = "VideoAssetPack";
    static constexpr std::string_view LogoLoadingPrefabName = "LogoLoading.prefab.ab";

    /// The folder of pulled manifests and saved source lists.
    [[nodiscard]] static std::string ManifestCache();
    /// Writes a file of the manifest cache, whatever stands in its way: a folder on the way that its owner may not
    /// enter is mended, and a file in a folder's place is removed, as the cache holds nothing that cannot be pulled
    /// again; a folder in the file's place may hold what is not the cache's, and is set aside. A symbolic link is never
    /// followed to remove what it leads to: the write replaces the link alone. Throws what the disk still refuses.
    static void WriteToManifestCache(const std::string& path, Base::ByteView data);
    /// The same, but a write that the disk refuses is held and tried again until it lands (Engine::KeptWrites), never
    /// after a newer one of the file. Answers whether it landed now; `why` hears the disk's reason when not, and
    /// `refusal` the error itself.
    static bool WriteToManifestCacheOrHold(const std::string& path, Base::ByteView data, std::string* why = nullptr,
                                           std::exception_ptr* refusal = nullptr);

    /// The platform's folder on the CDN; empty for a platform that has none.
    [[nodiscard]] static std::string_view GetPlatformName();
    [[nodiscard]] static std::string_view GetPlatformForAssetBundles(Engine::PlatformKind platform,
                                                                     bool isEditor = false) noexcept;

    /// `base`, a slash unless it ends with one, and `relativePath`.
    [[nodiscard]] static std::string JoinUrl(std::string_view base, std::string_view relativePath);
    [[nodiscard]] static std::string GetDataPath(std::string_view path, bool remote);
    [[nodiscard]] static std::string GetRemoteUrl(std::string_view relativePath);

    /// {root}/{platform}/content/{h0}{h1}/{hash}. Empty, with an error logged, without a well-formed hash. The
    /// "Unsafe" forms lend a pooled builder, which the caller disposes.
    [[nodiscard]] static std::string GetBundleUrl(const std::string& bundleName);
    [[nodiscard]] static std::string GetBundleUrl(std::string_view bundleName, std::string_view bundleHash);
    [[nodiscard]] static TStringBuilderCache::Builder GetBundleUrlUnsafe(const std::string& bundleName);
    [[nodiscard]] static TStringBuilderCache::Builder GetBundleUrlUnsafe(std::string_view bundleName,
                                                                         std::string_view bundleHash);

    /// {root}/{platform}/manifest/{name}/{version}; empty when the root, the name or the version is.
    [[nodiscard]] static std::string GetBundleManifestPath(std::string_view manifestName, std::string_view version);
    [[nodiscard]] static std::string GetBundleManifestPath(std::string_view rootPath, std::string_view manifestName,
                                                           std::string_view version);
    /// The cached file of one version, and the folder of one source.
    [[nodiscard]] static std::string GetBundleManifestCachePath(std::string_view manifestName,
                                                                std::string_view version);
    [[nodiscard]] static std::string GetBundleManifestCachePath(std::string_view manifestName);
    /// A file of the package's bundle folder.
    [[nodiscard]] static std::string GetInternalPath(std::string_view path);

    /// With `merge`, all assets of one folder get one name.
    [[nodiscard]] static std::string ConvertToBundleName(std::string_view assetPath, bool merge = false,
                                                         std::string_view mergeSuffix = {});
    [[nodiscard]] static std::string GetStreamedBundleName(std::string_view bundleName);
    [[nodiscard]] static bool IsStreamedAssetBundle(std::string_view bundleName) noexcept;

    /// Scripts are packed with ".bytes" after their own extension.
    [[nodiscard]] static std::string_view GetTextAssetExt(std::string_view path) noexcept;
    static void FixTextAssetExt(std::string& path);
    [[nodiscard]] static bool HasTextAssetExt(std::string_view path) noexcept;
    static void TrimTextAssetExt(std::string& path);

    static bool ConvertToAtlasName(std::string_view atlasPath, std::string& atlasName);
    /// FNV-1a over UTF-16 units, but starting from 3.
    [[nodiscard]] static int32_t CalculateHash(std::string_view input, bool caseSensitive);
};

} // namespace KVN::ResourceManagement
