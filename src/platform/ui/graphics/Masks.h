#pragma once

#include "platform/ui/canvas/HitTest.h"
#include "platform/ui/canvas/UIComponent.h"

namespace Engine {

/// What both masks share: nothing outside their rectangle can be hit.
class MaskBase : public UIComponent, public IRaycastFilter {
public:
    [[nodiscard]] bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
};

/// Shows what is below it only where the graphic on its own object is not transparent. Masks nest.
class Mask : public MaskBase {
public:
    bool ShowMaskGraphic = true;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Clips what is below it to its rectangle, and spares the canvas what lies wholly outside. Cheaper than a Mask, but
/// always upright on its canvas.
class RectMask : public MaskBase {
public:
    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
