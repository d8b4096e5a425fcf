#pragma once

namespace KVN::Integrations {

/// Registers the reflected types of this library, and of the application and SDK libraries. Only the first call acts.
void RegisterTypes();

} // namespace KVN::Integrations
