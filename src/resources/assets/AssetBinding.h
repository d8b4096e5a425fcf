#pragma once

#include "platform/engine/Component.h"
#include "resources/assets/Asset.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace KVN::ResourceManagement {

/// The references that one owner has adopted, counted by handle.
class BoundAssets {
public:
    void Add(const AssetPtr& asset) { ++m_Counts[asset]; }
    /// Releases one reference of that handle, if one is held.
    void Release(const AssetPtr& asset);
    void ReleaseAll();

private:
    std::unordered_map<AssetPtr, int32_t> m_Counts;
};

/// Adopts the references of loads, and releases them when its object is destroyed.
class AssetBinding final : public Engine::Component {
public:
    /// Null, and a path without a handle, are ignored.
    void BindAsset(const AssetPtr& asset);
    void BindAsset(std::string_view assetPath);

    static void RegisterType();

private:
    void OnDestroy() override;

    BoundAssets m_AssetBindings;
};

} // namespace KVN::ResourceManagement
