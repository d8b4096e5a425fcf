/*
 * Names the files of a cache entry and of a download in progress, measures what is already on
 * disk, and does the sums for progress and speed displays. The string forms build a path, and the
 * forms that return a builder copy the same text into a pooled one. Sizes are read from the disk
 * on each call, so a caller sees the state of the files at that moment.
 */
#include "content/download/DownloadUtil.h"

#include "base/Numeric.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/download/WebRequestAssetBundle.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace KVN::ResourceManagement {
namespace {

constexpr int FolderCapacity = 256;
constexpr int FileCapacity = 512;
constexpr float BytesPerKilobyte = 1024;

DownloadUtil::Builder Lend(int capacity, std::string_view text) {
    auto builder = TStringBuilderCache::Acquire(capacity);
    builder->Append(text);
    return builder;
}

// The hash is used only for a remote URL. For a local one `ifLocal` comes back as given: the
// string forms pass the URL itself, the builder forms pass nothing.
std::string EntryFile(std::string_view url, std::string_view hash, std::string_view name, std::string_view ifLocal) {
    return DownloadUtil::IsRemote(url) ? EngineCacheMgr::GetCacheDirectory(hash).append("/").append(name)
                                       : std::string(ifLocal);
}

/// A download may rename its partial file between the two questions.
std::optional<int64_t> SizeIfPresent(const std::string& path) {
    try {
        return Base::File::Exists(path) ? std::optional(Base::File::Size(path)) : std::nullopt;
    } catch (const Base::FileNotFoundException&) {
        // A file that vanishes after the Exists check counts as absent, the same answer as if it
        // had never been there; other errors reach the caller.
        return std::nullopt;
    }
}

} // namespace

std::string DownloadUtil::GetCacheFolder(std::string_view /*url*/, std::string_view hash) {
    return EngineCacheMgr::GetCacheDirectory(hash);
}

DownloadUtil::Builder DownloadUtil::GetCacheFolderUnsafe(std::string_view url, std::string_view hash) {
    return Lend(FolderCapacity, GetCacheFolder(url, hash));
}

std::string DownloadUtil::GetCacheFilePath(std::string_view url, std::string_view hash) {
    return EntryFile(url, hash, DataFileName, url);
}

DownloadUtil::Builder DownloadUtil::GetCacheFilePathUnsafe(std::string_view url, std::string_view hash) {
    return Lend(FileCapacity, EntryFile(url, hash, DataFileName, {}));
}

std::string DownloadUtil::GetCacheFileInfoPath(std::string_view url, std::string_view hash) {
    return EntryFile(url, hash, InfoFileName, url);
}

DownloadUtil::Builder DownloadUtil::GetCacheFileInfoPathUnsafe(std::string_view url, std::string_view hash) {
    return Lend(FileCapacity, EntryFile(url, hash, InfoFileName, {}));
}

std::string DownloadUtil::MakeInfoFileText() {
    return Base::Format("-1\n{0}\n1\n{1}\n", WebRequestHandlerAssetBundle::GetUtcTimestamp(), DataFileName);
}

std::string DownloadUtil::GetTmpPath(std::string_view localPath) {
    return std::string(localPath).append(TmpSuffix);
}

DownloadUtil::Builder DownloadUtil::GetTmpPathUnsafe(std::string_view localPath) {
    return Lend(FolderCapacity, GetTmpPath(localPath));
}

int64_t DownloadUtil::GetTempFileSize(std::string_view localPath) {
    return SizeIfPresent(GetTmpPath(localPath)).value_or(0);
}

int64_t DownloadUtil::GetTempFileSizeUnsafe(std::string_view localPath) {
    return GetTempFileSize(localPath);
}

int64_t DownloadUtil::GetDownloadedSize(const std::string& localPath) {
    // Presence decides, not length: a complete file of 0 bytes answers 0, and the partial file is
    // not consulted.
    const std::optional<int64_t> complete = SizeIfPresent(localPath);
    return complete ? *complete : GetTempFileSize(localPath);
}

void DownloadUtil::CheckDir(const std::string& filePath) {
    Base::Directory::CreateParent(filePath);
}

float DownloadUtil::GetProgress(float remainder, float downloaded, float total) noexcept {
    // With total 100 and remainder 40, 60 were there at the start, so 70 downloaded gives 10 / 40
    // = 0.25. A remainder of 0 answers 1, which also avoids a division by zero.
    return remainder > 0 ? std::clamp(downloaded - (total - remainder), 0.0f, remainder) / remainder : 1;
}

float DownloadUtil::RoundSpeedInKbs(float bps) noexcept {
    // Scaling by 100 before the integer cast keeps two decimals: 1300 bytes per second is 1.2695
    // KB, becomes 126, and is shown as 1.26.
    return std::isfinite(bps) ? static_cast<float>(Base::SaturatingCast<int32_t>(bps / BytesPerKilobyte * 100)) / 100
                              : 0;
}

void DownloadUtil::RoundSize(float bytes, int digits, float& value, std::string& unit) {
    static constexpr std::array Units{"B", "KB", "MB", "GB", "TB"};
    size_t step = 0;
    // Stops at the last unit, so `step` stays a valid index however large the size. 1536 bytes
    // take one step and give 1.5 KB.
    for (; bytes >= BytesPerKilobyte && step + 1 < Units.size(); ++step) {
        bytes /= BytesPerKilobyte;
    }
    const double scale = std::pow(10.0, digits);
    value = static_cast<float>(Base::RoundHalfAway(bytes * scale) / scale);
    unit = Units[step];
}

} // namespace KVN::ResourceManagement
