#pragma once

namespace KVN::DevTools {

/// Registers the developer tools' settings and gives the boot its remote evaluator. Safe to call again.
void RegisterTypes();

} // namespace KVN::DevTools
