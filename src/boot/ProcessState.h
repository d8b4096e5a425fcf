#pragma once

#include "base/Renewable.h"

namespace KVN::Boot {

/// What the boot keeps for the life of the process, as a run of the app boots once: whether the game code has been
/// loaded and whether with its debug symbols, the device facts read once, whether the device is on the studio's network
/// or driven by an automation agent, what the update fetched, the download figures, the module file being read, the
/// last connection's time and whether strict mode was opened. StartAfresh makes it afresh together.
[[nodiscard]] Base::Renewals& ProcessStates();

/// Forgets all of that, and lets go of the download figures' handlers, deferred modules that wait for their groups, the
/// loading screen and its video, the device
/// identifier's state and the message hooks that the boot box installed, so that the next boot runs as the first of a
/// new process would; for code (and tests) that starts over while the process goes on. What the game code set, such as
/// the developer tools' hook, stays. Main thread, with no boot under way.
void StartAfresh();

} // namespace KVN::Boot
