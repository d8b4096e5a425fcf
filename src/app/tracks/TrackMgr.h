#pragma once

#include "core/tracks/TrackInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace KVN {

/// Names the track assets of the game.
class TrackAssetList final : public Engine::DataAsset {
public:
    /// For the editing tools.
    std::string directory;
    std::vector<std::string> assets;

    [[nodiscard]] bool Contains(std::string_view assetPath) const;
};

/// The motion tracks by their assets' names. A list or a track that does not load is left out. Main thread only.
class TrackMgr {
public:
    static void Init(std::string_view trackAssetListPath);
    /// Releases nothing: the tracks stay with the resource facade.
    static void DeInit();

    static void LoadTrackResource();
    static void ReloadTrackResource() { LoadTrackResource(); }
    /// Only the editing tools reload.
    static void Reload() noexcept {}

    [[nodiscard]] static Engine::Ref<TrackInfo> GetTrack(const std::string& name);
};

} // namespace KVN
