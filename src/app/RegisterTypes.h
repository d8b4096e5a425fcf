#pragma once

namespace KVN::App {

/// Registers the reflected types of this library and of the core, content and network libraries, and tells the network
/// library how to recognise a PC. Only the first call acts.
void RegisterTypes();

} // namespace KVN::App
