#pragma once

#include "base/async/Task.h"
#include "base/io/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

struct BundleHash {
    std::string name;
    std::string hash;
};

/// The versions of the bundles that the extracted files came from.
struct BundleHashes {
    std::vector<BundleHash> hashes;

    [[nodiscard]] bool Contains(std::string_view bundleName) const;
};

/// Keeps the text assets of the configuration, localization and audio-table bundles as plain files in one flat folder.
/// Main thread only, and one extraction at a time.
class BundleTextAssetExtractor {
public:
    /// Milliseconds of loading after which an extraction waits for the end of the frame.
    static constexpr int64_t AssetLoadingTimePerFrame = 10;

    /// Whether LoadTextStream reads the extracted files.
    [[nodiscard]] static bool Enable() noexcept;
    static void SetEnable(bool enable) noexcept;

    /// Extracts the bundles that have changed or lost a file. After a failure the next run extracts them again.
    static Base::Task<> ExtractAsync(std::function<void(float)> onProgress = {});
    /// Unless enabled, `assetPath` is itself the file. Throws FileNotFoundException.
    [[nodiscard]] static std::unique_ptr<Base::FileStream> LoadTextStream(const std::string& assetPath);
    [[nodiscard]] static bool IsExtracted(const std::string& assetPath);
    /// Deletes the whole folder, with what ResourceMgr has extracted into it.
    static void ClearExtractedFiles();

    [[nodiscard]] static std::string AssetPathToExtractedFilePath(std::string_view assetPath);
    [[nodiscard]] static std::string TargetDirectory();
    [[nodiscard]] static std::string BundleHashesFile();

    /// Both log what fails. Reading then answers the records before the damage; it runs on any thread.
    [[nodiscard]] static BundleHashes ReadBundleHashes();
    static void WriteBundleHashes();

    /// These append the paths that end with `extension`, or with that of the bundle in the table of extracted bundles.
    static void GetExtractingAssets(std::string_view bundleName, std::string_view extension,
                                    std::vector<std::string>& assets);
    static void GetExtractingAssets(std::string_view bundleName, std::vector<std::string>& assets);
    static void GetExtractingAssets(const std::vector<std::string>& bundles, std::vector<std::string>& assets);
    static void GetExtractingAssets(std::vector<std::string>& assets);
};

} // namespace KVN::ResourceManagement
