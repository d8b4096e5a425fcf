#pragma once

#include "resources/bundles/BundleUtility.h"

namespace KVN::ResourceManagement {

enum class AssetSource : int32_t { Local = 0, RemoteMain = 1, RemoteDynamic = 2 };

/// A base path for each kind of asset source. Main thread.
class PathManager {
public:
    static constexpr std::string_view BundleSaveName = BundleUtility::BundleSaveName;
    static constexpr std::string_view VideoSaveName = BundleUtility::VideoSaveName;
    static constexpr std::string_view DynamicBundleSaveName = BundleUtility::DynamicBundleSaveName;
    static constexpr std::string_view LogoLoadingPrefabName = BundleUtility::LogoLoadingPrefabName;

    /// Drops every registration.
    static void Initialize();
    static void RegisterAssetSource(AssetSource source, std::string path);

    /// For a source that is not registered: logs an error and answers `relativePath`.
    [[nodiscard]] static std::string GetFullPath(AssetSource source, std::string_view relativePath);
    [[nodiscard]] static std::string GetLocalFullPath(std::string_view relativePath);
    [[nodiscard]] static std::string GetRemoteMainFullPath(std::string_view sourcePath, std::string_view relativePath);
    [[nodiscard]] static std::string GetRemoteDynamicFullPath(std::string_view sourcePath,
                                                              std::string_view relativePath);
};

} // namespace KVN::ResourceManagement
