#pragma once

namespace NYX {

/// Registers the reflected types of this library and of those below it. Calling it again does nothing.
void RegisterTypes();

} // namespace NYX
