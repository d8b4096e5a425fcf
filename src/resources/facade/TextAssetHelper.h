#pragma once

#include "core/assets/TextAssetEx.h"

#include <memory>

namespace KVN::TextAssetHelper {

/// Reads the asset's bytes in place, and keeps them readable after the asset is unloaded.
[[nodiscard]] inline std::unique_ptr<Misc::TextAssetExStream> GetDataStream(const Engine::TextAsset& textAsset) {
    return Misc::TextAssetEx::GetStream(textAsset);
}

} // namespace KVN::TextAssetHelper
