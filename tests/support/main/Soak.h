#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace Testing {

/// A number that scripts/soak sets in the environment, such as how many kills a round does, or the fallback.
[[nodiscard]] int SoakNumber(const char* name, int fallback);

/// What a crash, a full disk or a failing card does to a kept file; or a folder that stands in its place.
enum class Harm { Removed, Truncated, Zeroed, Flipped, Folder };

[[nodiscard]] std::string NameOf(Harm harm);

/// Does the harm to the file, at a place that `random` chooses: cut to a shorter length, every byte zeroed, up to
/// sixteen bytes flipped, or the file replaced by a folder that holds a file. Throws IOException when the file is not
/// there.
void Damage(const std::filesystem::path& file, Harm harm, std::mt19937& random);

/// The harms a soak round does to each kept file: every one when KVN_SOAK_HARMS is "all", else one that `random`
/// chooses.
[[nodiscard]] std::vector<Harm> HarmsToDo(std::mt19937& random);

} // namespace Testing
