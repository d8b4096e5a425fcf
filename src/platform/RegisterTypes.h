#pragma once

namespace Engine {

/// Registers the platform layer's reflected types. Calling it again does nothing.
void RegisterTypes();

} // namespace Engine
