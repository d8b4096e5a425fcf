#pragma once

namespace KVN::World {

/// Registers this library's reflected classes, after those of the libraries below it. Safe to call again.
void RegisterTypes();

} // namespace KVN::World
