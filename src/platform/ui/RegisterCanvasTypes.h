#pragma once

namespace Engine {

/// Canvases, graphics, layout and text: a step of RegisterTypes.
void RegisterCanvasTypes();

} // namespace Engine
