#pragma once

#include "base/Bytes.h"
#include "base/Value.h"

namespace KVN::Pack {

/// One of the audio manager's three manifests, from an object with the one member "events", "languageBanks" or
/// "dependencies"; docs/integrations.md shows them.
[[nodiscard]] Base::Bytes BuildAudioManifest(const Base::Value& source);

} // namespace KVN::Pack
