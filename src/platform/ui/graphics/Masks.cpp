/*
 * Enters each enabled mask in its rect transform's slot for that kind, takes it out when disabled,
 * and limits hits to the rectangle.
 */
#include "platform/ui/graphics/Masks.h"

#include "base/reflect/Class.h"
#include "platform/ui/canvas/RectUtility.h"

namespace Engine {

// Tests the rectangle alone, so a transparent spot in a Mask's graphic still passes this filter.
bool MaskBase::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    return RectUtility::ContainsScreenPoint(*GetRectTransform(), screenPoint, eventCamera);
}

void Mask::OnEnable() {
    GetRectTransform()->Attached().StencilMask = this;
}

void Mask::OnDisable() {
    GetRectTransform()->Attached().StencilMask = nullptr;
}

void Mask::RegisterType() {
    Reflect::Class<Mask>().Base<UIComponent>().Field("ShowMaskGraphic", &Mask::ShowMaskGraphic);
}

void RectMask::OnEnable() {
    GetRectTransform()->Attached().ClipMask = this;
}

void RectMask::OnDisable() {
    GetRectTransform()->Attached().ClipMask = nullptr;
}

void RectMask::RegisterType() {
    Reflect::Class<RectMask>().Base<UIComponent>();
}

} // namespace Engine
