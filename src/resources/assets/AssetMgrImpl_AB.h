#pragma once

#include "resources/assets/IAssetMgrImpl.h"

namespace KVN::ResourceManagement {

/// Serves assets from bundles.
class AssetMgrImpl_AB final : public IAssetMgrImpl {
public:
    Base::Task<> Initialize() override;
    Base::Task<> UsePackageManifest() override;
    Base::Task<> PullManifest(std::vector<UpdateType> updateTypes) override;
    int64_t GetChangedSize() override;
    Base::Task<> UpdateChanges(UpdateProgressCallback onDownloading, UpdateFinishedCallback onFinished,
                               UpdateErrorCallback error, Base::CancellationToken cancel) override;
    bool Exists(std::string_view path, bool localExist) override;
    /// A sprite packed in an atlas has no texture of its own: asked for as one, it is loaded as a sprite.
    AssetPtr CreateAsset(std::string_view path, const Reflect::Type& type, bool async) override;
    AssetPtr CreateSceneAsset(std::string_view path, Engine::SceneLoadMode mode) override;
};

} // namespace KVN::ResourceManagement
