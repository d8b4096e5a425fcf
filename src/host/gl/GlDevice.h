#pragma once

#include "host/gl/GlContext.h"

#include <memory>

namespace Host {

/// Makes an OpenGL ES 3 driver on that context the engine's graphics device.
void InstallGlDevice(std::unique_ptr<GlContext> context);

} // namespace Host
