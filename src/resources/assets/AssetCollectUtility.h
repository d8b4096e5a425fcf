#pragma once

namespace KVN::ResourceManagement {

class AssetCollectUtility {
public:
    /// Arms the next sweep. Set whenever one may find work, and cleared once the bundles have been swept too.
    static inline bool AssetModified = false;
};

} // namespace KVN::ResourceManagement
