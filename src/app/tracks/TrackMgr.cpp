/*
 * Loads the tracks named by an asset list and keeps them in a map for lookup by name; Init fills
 * it and DeInit drops it.
 */
#include "app/tracks/TrackMgr.h"

#include "base/Immortal.h"
#include "core/log/D.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <unordered_map>

namespace KVN {
namespace {

struct State {
    std::unordered_map<std::string, Engine::Ref<TrackInfo>> Tracks;
    Engine::Ref<TrackAssetList> List;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

} // namespace

bool TrackAssetList::Contains(std::string_view assetPath) const {
    return std::ranges::find(assets, assetPath) != assets.end();
}

void TrackMgr::Init(std::string_view trackAssetListPath) {
    GetState().List = ResourceMgr::TryLoadResource<TrackAssetList>(trackAssetListPath);
    D::Assert(GetState().List != nullptr, "[TrackMgr] Failed to load track asset list: {0}", trackAssetListPath);
    LoadTrackResource();
}

void TrackMgr::DeInit() {
    GetState() = {};
}

void TrackMgr::LoadTrackResource() {
    State& state = GetState();
    // Cleared first, so a reload keeps no track that has left the list, and without a list the map
    // ends up empty.
    state.Tracks.clear();
    if (!state.List) {
        return;
    }
    for (const std::string& path : state.List->assets) {
        const auto track = ResourceMgr::TryLoadResource<TrackInfo>(path);
        D::Assert(track != nullptr, "[TrackMgr] Failed to load track : {0}", path);
        if (track) {
            // The key is the track's own name, not its path. When two tracks share a name, the
            // later one in the list replaces the earlier.
            state.Tracks[track->Name()] = track;
        }
    }
}

Engine::Ref<TrackInfo> TrackMgr::GetTrack(const std::string& name) {
    const auto found = GetState().Tracks.find(name);
    // An unknown name gives null, so callers must check the result.
    return found != GetState().Tracks.end() ? found->second : nullptr;
}

} // namespace KVN
