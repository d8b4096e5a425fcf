#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "platform/engine/Component.h"
#include "resources/web/WebAsset.h"

#include <concepts>
#include <memory>
#include <string>

namespace KVN {

/// Keeps one WebAsset for each URL and runs their loads. Main thread only.
class WebAssetManager final : public Engine::Component {
public:
    /// The one in a scene, or else a new one on the lasting object "WebAssets".
    [[nodiscard]] static Engine::Ref<WebAssetManager> Instance();

    /// Forgets the assets and reads the disk cache's manifest.
    Base::Routine Initialize();

    /// `onLoaded` runs before the return when that version is held. Throws InvalidCastException, with the load under
    /// way, when the URL is held as another kind.
    template <std::derived_from<WebAsset> T>
    std::shared_ptr<T> LoadAsset(const std::string& url, std::string version, WebAsset::Callback onLoaded) {
        const auto create = []() -> std::shared_ptr<WebAsset> { return std::make_shared<T>(); };
        if (auto asset =
                std::dynamic_pointer_cast<T>(BeginLoad(url, std::move(version), std::move(onLoaded), create))) {
            return asset;
        }
        throw Base::InvalidCastException("The web asset is held as another kind: " + url);
    }

    static void RegisterType();

private:
    void OnDestroy() override;
    void OnApplicationQuit() override;

    std::shared_ptr<WebAsset> BeginLoad(const std::string& url, std::string version, WebAsset::Callback onLoaded,
                                        std::shared_ptr<WebAsset> (*create)());

    Base::StringMap<std::shared_ptr<WebAsset>> m_Assets;
};

} // namespace KVN
