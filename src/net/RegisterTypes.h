#pragma once

namespace Net {

/// Registers this library's reflected types and those of the libraries below it. Only the first call acts.
void RegisterTypes();

} // namespace Net
