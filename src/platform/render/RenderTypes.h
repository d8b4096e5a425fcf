#pragma once

namespace Engine {

/// Registers the renderer's classes and the importers of its assets, which docs/rendering.md describes.
void RegisterRenderTypes();

} // namespace Engine
