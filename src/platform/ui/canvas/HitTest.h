#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

#include <vector>

namespace Engine {

class Camera;
class Canvas;
class Graphic;

/// A component that can refuse a hit on the graphics on and below its object.
class IRaycastFilter {
public:
    virtual ~IRaycastFilter() = default;
    [[nodiscard]] virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

struct GraphicHit {
    Ref<Graphic> Target;
    /// The nearest canvas above the graphic, and its event camera.
    Ref<Canvas> Owner;
    Ref<Camera> EventCamera;
    /// Of the canvas that sorts the graphic.
    int SortingLayer = 0;
    int SortingOrder = 0;
};

/// The raycast targets under a screen point on all canvases, the one drawn last first.
[[nodiscard]] std::vector<GraphicHit> HitTestGraphics(Vector2 screenPoint);

} // namespace Engine
