#pragma once

#include "platform/engine/assets/Hash128.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

/// What a manifest says of one bundle. Manifests share these records.
struct BundleData {
    /// Comes from outside: see IsBundleHash.
    std::string bundleHash;
    /// The file's standard CRC-32; 0 asks for no check.
    uint32_t bundleCrc = 0;
    /// The package carries this very version.
    bool bundleInPack = false;
    /// Its text assets are extracted to files once it is downloaded.
    bool isStreamedAssets = false;
    /// Names of streaming groups, joined by ';'.
    std::string groups;
    std::string bundleName;
    std::vector<std::string> bundleDependencies;
    int64_t bundleSize = 0;
    /// Absent until BundleDatas::CollectAllBundleAssets.
    std::optional<std::vector<std::string>> bundleAssets;

    [[nodiscard]] bool IsOnDemand() const noexcept { return !bundleInPack; }
    [[nodiscard]] const std::vector<std::string>& Groups() const { return GetGroups(groups); }
    [[nodiscard]] Engine::Hash128 bundleHash128() const noexcept { return Engine::Hash128::Parse(bundleHash); }
    /// The most that a download of it may bring: a body longer than the record says is not this bundle.
    [[nodiscard]] uint64_t MaxLength() const noexcept {
        return static_cast<uint64_t>(std::max<int64_t>(bundleSize, 0));
    }
    void SetBundleHash128(const Engine::Hash128& hash) { bundleHash = hash.ToString(); }

    /// Equal texts share one list, which lasts for the run. Any thread.
    [[nodiscard]] static const std::vector<std::string>& GetGroups(std::string_view groups);
};

struct BundleName {
    std::string bundleName;
};

struct SpriteInfo {
    std::string atlasPath;
    std::string spriteName;
};

/// Whether the text is 32 hexadecimal digits. No other hash may become part of a URL or a path.
[[nodiscard]] bool IsBundleHash(std::string_view hash) noexcept;

/// The name under which the engine's cache and the CDN file a bundle: the first two digits of its hash.
[[nodiscard]] inline std::string_view HashPrefix(std::string_view hash) noexcept {
    return hash.substr(0, 2);
}

} // namespace KVN::ResourceManagement
