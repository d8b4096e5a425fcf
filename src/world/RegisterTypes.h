#pragma once

namespace KVN::World {

/// Registers this library's reflected classes, after those of the libraries below it; first hands the entity type
/// registry the program's type scan scope and names the program's world bootstrap to the engine. Safe to call again.
void RegisterTypes();

} // namespace KVN::World
