#pragma once

#include <map>
#include <string>

namespace KVN::Pack {

/// Bakes the sample's soldier: a small rigged shape of a torso, two legs and an arm, with a looping walk and a
/// one-off attack, into the files of a vertex-animated template below `folder`: the baked animation texture, the
/// material and shader that read it, the mesh, the baked animation data and the template. Path → content.
[[nodiscard]] std::map<std::string, std::string> BakeTroop(const std::string& folder = "Assets/Troops");

} // namespace KVN::Pack
