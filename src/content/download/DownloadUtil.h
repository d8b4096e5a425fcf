#pragma once

#include "core/text/StringBuilderCache.h"
#include <cstdint>
#include <string>
#include <string_view>

namespace KVN::ResourceManagement {

/// The files of a cache entry, {cache folder}/{h0}{h1}/{hash}, and the arithmetic of progress displays.
///
/// Entry paths throw ArgumentOutOfRangeException for a hash that fails IsBundleHash. The "Unsafe" forms lend a pooled
/// builder, which the caller disposes; they are for the main thread only.
class DownloadUtil {
public:
    using Builder = TStringBuilderCache::Builder;

    static constexpr std::string_view DataFileName = "__data";
    static constexpr std::string_view InfoFileName = "__info";
    static constexpr std::string_view TmpSuffix = "_tmp";

    /// Starts with "http", in lower case.
    [[nodiscard]] static bool IsRemote(std::string_view url) noexcept { return url.starts_with("http"); }

    [[nodiscard]] static std::string GetCacheFolder(std::string_view url, std::string_view hash);
    [[nodiscard]] static Builder GetCacheFolderUnsafe(std::string_view url, std::string_view hash);
    /// For a URL that is not remote these answer the URL itself, and the "Unsafe" forms an empty builder.
    [[nodiscard]] static std::string GetCacheFilePath(std::string_view url, std::string_view hash);
    [[nodiscard]] static Builder GetCacheFilePathUnsafe(std::string_view url, std::string_view hash);
    [[nodiscard]] static std::string GetCacheFileInfoPath(std::string_view url, std::string_view hash);
    [[nodiscard]] static Builder GetCacheFileInfoPathUnsafe(std::string_view url, std::string_view hash);
    /// What an entry's info file holds when it is written now.
    [[nodiscard]] static std::string MakeInfoFileText();

    /// The partial file of a download to `localPath`, and its length or 0.
    [[nodiscard]] static std::string GetTmpPath(std::string_view localPath);
    [[nodiscard]] static Builder GetTmpPathUnsafe(std::string_view localPath);
    [[nodiscard]] static int64_t GetTempFileSize(std::string_view localPath);
    [[nodiscard]] static int64_t GetTempFileSizeUnsafe(std::string_view localPath);
    /// The length of the complete file, or else of the partial one.
    [[nodiscard]] static int64_t GetDownloadedSize(const std::string& localPath);
    /// Creates the folder that the file is to lie in.
    static void CheckDir(const std::string& filePath);

    /// 0 to 1 over the `remainder` that was missing when a batch began.
    [[nodiscard]] static float GetProgress(float remainder, float downloaded, float total) noexcept;
    /// Truncated to two decimals; 0 for a speed that is not finite.
    [[nodiscard]] static float RoundSpeedInKbs(float bps) noexcept;
    /// In the largest of "B" to "TB" that leaves at least 1.
    static void RoundSize(float bytes, int digits, float& value, std::string& unit);
};

} // namespace KVN::ResourceManagement
