/*
 * Resizes the object's own rectangle along one axis at a time to its minimum or preferred layout
 * size, and registers the fields for reflection.
 */
#include "platform/ui/layout/ContentSizeFitter.h"

#include "base/reflect/Class.h"
#include "platform/ui/layout/LayoutRebuilder.h"

namespace Engine {

void ContentSizeFitter::Fit(Axis axis, FitMode mode) {
    // Leaves the size on this axis to whatever else sets it.
    if (mode == FitMode::Unconstrained) {
        return;
    }
    RectTransform& rect = *GetRectTransform();
    rect.SetSizeWithCurrentAnchors(axis, mode == FitMode::MinSize ? LayoutUtility::MinSize(rect, axis)
                                                                  : LayoutUtility::PreferredSize(rect, axis));
}

void ContentSizeFitter::RegisterType() {
    // The names carry no values, so they stand in the enumerators' order.
    Reflect::Enum<FitMode>().Values({"Unconstrained", "MinSize", "PreferredSize"});
    Reflect::Class<ContentSizeFitter>()
        .Base<UIComponent>()
        .Field("HorizontalFit", &ContentSizeFitter::m_HorizontalFit)
        .Field("VerticalFit", &ContentSizeFitter::m_VerticalFit);
}

} // namespace Engine
