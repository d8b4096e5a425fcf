/*
 * Separates the asset manager from the source of its content. An implementation brings the
 * manifest and the content up to date, answers whether a path exists, and makes the handles that
 * do the loading.
 */
#pragma once

#include "base/async/Cancellation.h"
#include "content/manifest/BundleSource.h"
#include "platform/engine/assets/SceneLoader.h"
#include "resources/assets/Asset.h"
#include "resources/bundles/UpdateCallbacks.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace KVN {

/// Where the asset manager's content comes from.
class IAssetMgrImpl {
public:
    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~IAssetMgrImpl() = default;

    virtual Base::Task<> Initialize() = 0;
    virtual Base::Task<> UsePackageManifest() = 0;
    // The list comes by value, so that a task still running after the call returns can own it.
    virtual Base::Task<> PullManifest(std::vector<ResourceManagement::UpdateType> updateTypes) = 0;
    [[nodiscard]] virtual int64_t GetChangedSize() = 0;
    // Callbacks and token come by value for the same reason: the task may use them long after the
    // caller's own are gone.
    virtual Base::Task<> UpdateChanges(ResourceManagement::UpdateProgressCallback onDownloading,
                                       ResourceManagement::UpdateFinishedCallback onFinished,
                                       ResourceManagement::UpdateErrorCallback error,
                                       Base::CancellationToken cancel) = 0;
    [[nodiscard]] virtual bool Exists(std::string_view path, bool localExist) = 0;
    /// The handles are not yet initialised.
    [[nodiscard]] virtual ResourceManagement::AssetPtr CreateAsset(std::string_view path, const Reflect::Type& type,
                                                                   bool async) = 0;
    // A scene takes a load mode in place of a type.
    [[nodiscard]] virtual ResourceManagement::AssetPtr CreateSceneAsset(std::string_view path,
                                                                        Engine::SceneLoadMode mode) = 0;
};

} // namespace KVN
