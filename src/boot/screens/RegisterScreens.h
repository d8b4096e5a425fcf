#pragma once

namespace KVN::Boot {

/// The components of the boot screens; part of RegisterTypes.
void RegisterScreens();

} // namespace KVN::Boot
