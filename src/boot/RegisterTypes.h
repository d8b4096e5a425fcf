#pragma once

namespace KVN::Boot {

/// Registers the types of the whole framework. Call it before the boot scene is loaded; later calls do nothing.
void RegisterTypes();

} // namespace KVN::Boot
