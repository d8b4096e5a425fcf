/*
 * Works out a scale factor from the display size and hands it to the canvas on the same object.
 * Enabling subscribes Apply to the event raised before canvases render and also runs it at once,
 * so the scale does not wait for the next event. Disabling only ends the subscription, and the
 * last factor stays on the canvas.
 */
#include "platform/ui/canvas/CanvasScaler.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/canvas/Canvas.h"

#include <cmath>

namespace Engine {

void CanvasScaler::AddRequiredComponents(SceneObject& owner) {
    UIComponent::AddRequiredComponents(owner);
    owner.GetOrAddComponent<Canvas>();
}

void CanvasScaler::OnEnable() {
    Canvas::WillRenderCanvases.Add({this, &CanvasScaler::Apply});
    Apply();
}

void CanvasScaler::OnDisable() {
    Canvas::WillRenderCanvases.Remove({this, &CanvasScaler::Apply});
}

void CanvasScaler::Apply() {
    const auto canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->IsRootCanvas()) {
        return;
    }
    const bool inWorld = canvas->GetRenderMode() == RenderMode::WorldSpace;
    canvas->SetReferencePixelsPerUnit(ReferencePixelsPerUnit);
    // A world space canvas takes ScaleFactor as it is, whatever the Mode, because the size of the
    // display has no bearing on it.
    canvas->SetScaleFactor(inWorld ? ScaleFactor : FactorFor(canvas->DisplaySize()));
}

float CanvasScaler::FactorFor(Vector2 displaySize) const {
    if (Mode == ScaleMode::ConstantPixelSize) {
        return ScaleFactor;
    }
    // The floor of 1 keeps a zero in the reference resolution from becoming a divisor. A display
    // of 1600 by 900 against 800 by 600 gives the ratios 2 and 1.5: Expand takes 1.5, Shrink takes
    // 2, and a match of 0.5 gives about 1.73.
    const Vector2 ratio = displaySize / glm::max(ReferenceResolution, 1.0f);
    if (ScreenMatch == ScreenMatchMode::MatchWidthOrHeight) {
        // Geometric, so that twice the width and half the height cancel out.
        const float match = Math::Clamp01(MatchWidthOrHeight);
        return std::pow(ratio.x, 1 - match) * std::pow(ratio.y, match);
    }
    return ScreenMatch == ScreenMatchMode::Expand ? std::min(ratio.x, ratio.y) : std::max(ratio.x, ratio.y);
}

void CanvasScaler::RegisterType() {
    Reflect::Enum<ScaleMode>().Values({"ConstantPixelSize", "ScaleWithScreenSize"});
    Reflect::Enum<ScreenMatchMode>().Values({"MatchWidthOrHeight", "Expand", "Shrink"});
    Reflect::Class<CanvasScaler>()
        .Base<UIComponent>()
        .Field("Mode", &CanvasScaler::Mode)
        .Field("ScaleFactor", &CanvasScaler::ScaleFactor)
        .Field("ReferenceResolution", &CanvasScaler::ReferenceResolution)
        .Field("ScreenMatch", &CanvasScaler::ScreenMatch)
        .Field("MatchWidthOrHeight", &CanvasScaler::MatchWidthOrHeight)
        .Field("ReferencePixelsPerUnit", &CanvasScaler::ReferencePixelsPerUnit);
}

} // namespace Engine
