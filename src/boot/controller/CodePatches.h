// When the boot applies code patches, and which. Main thread only.
#pragma once

#include "base/async/Task.h"

#include <string>

namespace KVN::Boot {

/// After a failure it shows a box, and ends normally, with nothing patched, when the player has answered that.
Base::Task<> LoadPatches();
/// Only a downloaded patch is applied: what ships in the package is in the code already.
[[nodiscard]] bool ShouldApplyPatch(const std::string& moduleName);

/// What follows the load before the content update, and the one after it.
void OnEarlyPatch();
void PostLoadPatches();

} // namespace KVN::Boot
