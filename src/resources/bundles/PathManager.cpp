/*
 * Turns a path relative to an asset source into a full one, using a table of base paths shared by
 * the whole process. Sources are registered first, and GetFullPath then looks the source up and
 * picks the folder that belongs to it. Initialize empties the table, so sources have to be
 * registered again after it.
 */
#include "resources/bundles/PathManager.h"

#include "base/Immortal.h"
#include "core/log/D.h"
#include <map>

namespace KVN::ResourceManagement {
namespace {

std::map<AssetSource, std::string>& AssetSourcePaths() {
    static Base::Immortal<std::map<AssetSource, std::string>> s_Paths;
    return *s_Paths;
}

std::string NameOf(AssetSource source) {
    // The order has to follow the values of AssetSource, which index this array; a value outside
    // it is shown as its number.
    static constexpr std::array Names{"Local", "RemoteMain", "RemoteDynamic"};
    const auto index = static_cast<size_t>(source);
    return index < Names.size() ? Names[index] : std::to_string(static_cast<int32_t>(source));
}

std::string RemotePath(std::string_view sourcePath, std::string_view folder, std::string_view relativePath) {
    return BundleUtility::JoinUrl(sourcePath, folder).append("/").append(relativePath);
}

} // namespace

void PathManager::Initialize() {
    AssetSourcePaths().clear();
}

void PathManager::RegisterAssetSource(AssetSource source, std::string path) {
    // insert_or_assign answers false when the key was there, so the new path is already in place
    // when the error is logged.
    if (!AssetSourcePaths().insert_or_assign(source, std::move(path)).second) {
        D::Error("[PathManager] Duplicate register asset source, replace it.");
    }
}

std::string PathManager::GetFullPath(AssetSource source, std::string_view relativePath) {
    const auto base = AssetSourcePaths().find(source);
    if (base == AssetSourcePaths().end()) {
        D::Error("[PathManager] Source path for {0} not found", NameOf(source));
        return std::string(relativePath);
    }
    switch (source) {
    case AssetSource::Local:
        // The registered path is not used here, yet a Local source must be registered to get past
        // the lookup above.
        return GetLocalFullPath(relativePath);
    case AssetSource::RemoteMain:
        return GetRemoteMainFullPath(base->second, relativePath);
    case AssetSource::RemoteDynamic:
        return GetRemoteDynamicFullPath(base->second, relativePath);
    }
    // Reached only by a registered value that is none of the enumerators.
    return std::string(relativePath);
}

std::string PathManager::GetLocalFullPath(std::string_view relativePath) {
    return BundleUtility::GetInternalPath(relativePath);
}

std::string PathManager::GetRemoteMainFullPath(std::string_view sourcePath, std::string_view relativePath) {
    return RemotePath(sourcePath, BundleSaveName, relativePath);
}

std::string PathManager::GetRemoteDynamicFullPath(std::string_view sourcePath, std::string_view relativePath) {
    return RemotePath(sourcePath, DynamicBundleSaveName, relativePath);
}

} // namespace KVN::ResourceManagement
