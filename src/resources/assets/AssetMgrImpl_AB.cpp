/*
 * Answers the asset manager's calls from the bundle manager's records. Manifest and size calls are
 * passed straight on. Making a handle first turns the path or address into one key, then looks up
 * the bundle and the type by that key. Creation loads nothing itself: the handle carries key,
 * bundle name and type until its own Initialize runs.
 */
#include "resources/assets/AssetMgrImpl_AB.h"

#include "base/reflect/Type.h"
#include "content/manifest/BundleSourceMgr.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "resources/assets/AssetCollectUtility.h"
#include "resources/assets/PackageAsset.h"
#include "resources/bundles/BundleManager.h"

namespace KVN::ResourceManagement {
namespace {

// An unknown path gives an empty name, not a failure here; the handle reports it once it is
// initialised.
std::string BundleOf(std::string_view path) {
    const auto record = BundleManager::GetBundleName(path);
    return record ? record->bundleName : std::string();
}

// Only a request for exactly Texture can change, and only when the path has a sprite record with a
// name. The result may be `asked` itself, and its address goes into the handle, so `asked` must
// not be a temporary.
const Reflect::Type& TypeToLoad(std::string_view path, const Reflect::Type& asked) {
    if (asked.Info() != typeid(Engine::Texture)) {
        return asked;
    }
    const auto sprite = BundleManager::GetSpriteInfo(path);
    return sprite && !sprite->spriteName.empty() ? Reflect::TypeOf<Engine::Sprite>() : asked;
}

} // namespace

Base::Task<> AssetMgrImpl_AB::Initialize() {
    return BundleManager::Initialize();
}

Base::Task<> AssetMgrImpl_AB::UsePackageManifest() {
    return BundleManager::UsePackageManifest();
}

Base::Task<> AssetMgrImpl_AB::PullManifest(std::vector<UpdateType> updateTypes) {
    return BundleManager::PullAndMergeBundleManifest(std::move(updateTypes));
}

int64_t AssetMgrImpl_AB::GetChangedSize() {
    return BundleManager::GetChangedBundleSize();
}

Base::Task<> AssetMgrImpl_AB::UpdateChanges(UpdateProgressCallback onDownloading, UpdateFinishedCallback onFinished,
                                            UpdateErrorCallback error, Base::CancellationToken cancel) {
    // The token is not handed to the download, so a cancellation takes effect only after that has
    // ended, and then keeps the cache from being touched.
    co_await BundleManager::UpgradeChangedBundles(std::move(onDownloading), std::move(onFinished), std::move(error));
    cancel.ThrowIfCancellationRequested();
    co_await BundleSourceMgr::ClearExpiredCacheFiles();
    // Once the update has taken what it wants, no entry stays without its info file.
    co_await BundleManager::SettleCacheEntriesWithoutInfo();
}

bool AssetMgrImpl_AB::Exists(std::string_view path, bool localExist) {
    const auto record = BundleManager::GetBundleName(path);
    // Without `localExist` a record is enough, even if the bundle has yet to be downloaded.
    if (!record || !localExist) {
        return record != nullptr;
    }
    return BundleManager::IsBundleInPackOrCached(record->bundleName, BundleManager::GetBundleHash(record->bundleName));
}

AssetPtr AssetMgrImpl_AB::CreateAsset(std::string_view path, const Reflect::Type& type, bool async) {
    const std::string key = BundleManager::GetAssetPath(path);
    // Wakes the sweep, which does nothing while this flag is down.
    AssetCollectUtility::AssetModified = true;
    if (async) {
        return std::make_shared<PackageAssetAsync>(key, BundleOf(key), &TypeToLoad(key, type));
    }
    return std::make_shared<PackageAsset>(key, BundleOf(key), &TypeToLoad(key, type));
}

AssetPtr AssetMgrImpl_AB::CreateSceneAsset(std::string_view path, Engine::SceneLoadMode mode) {
    const std::string key = BundleManager::GetAssetPath(path);
    AssetCollectUtility::AssetModified = true;
    return std::make_shared<ScenePackageAssetAsync>(key, BundleOf(key), mode);
}

} // namespace KVN::ResourceManagement
