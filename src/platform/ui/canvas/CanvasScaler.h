#pragma once

#include "platform/ui/canvas/UIComponent.h"

namespace Engine {

/// Sets the scale of the root canvas on its object, at once when enabled and then before every frame.
class CanvasScaler : public UIComponent {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    /// Expand never leaves the canvas smaller than the reference resolution, Shrink never larger.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode Mode = ScaleMode::ConstantPixelSize;
    /// For ConstantPixelSize.
    float ScaleFactor = 1;
    Vector2 ReferenceResolution{800, 600};
    ScreenMatchMode ScreenMatch = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 follows the width, 1 the height.
    float MatchWidthOrHeight = 0;
    float ReferencePixelsPerUnit = 100;

    static void RegisterType();

protected:
    void AddRequiredComponents(SceneObject& owner) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Apply();
    [[nodiscard]] float FactorFor(Vector2 displaySize) const;
};

} // namespace Engine
