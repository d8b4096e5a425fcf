/*
 * Declares a layout controller that sizes its own rectangle, with a separate mode for each axis.
 * The setters go through SetProperty, which asks for a new layout only on a change; the layout
 * calls then apply the stored mode through Fit.
 */
#pragma once

#include "platform/ui/layout/LayoutComponent.h"

namespace Engine {

enum class FitMode { Unconstrained, MinSize, PreferredSize };

/// Gives its rectangle the size that the object's layout elements ask for.
class ContentSizeFitter : public LayoutComponent, public ILayoutController {
public:
    // By default neither axis is touched.
    [[nodiscard]] FitMode HorizontalFit() const noexcept { return m_HorizontalFit; }
    void SetHorizontalFit(FitMode mode) { SetProperty(m_HorizontalFit, mode); }
    [[nodiscard]] FitMode VerticalFit() const noexcept { return m_VerticalFit; }
    void SetVerticalFit(FitMode mode) { SetProperty(m_VerticalFit, mode); }

    void SetLayoutHorizontal() override { Fit(HorizontalAxis, m_HorizontalFit); }
    void SetLayoutVertical() override { Fit(VerticalAxis, m_VerticalFit); }

    static void RegisterType();

private:
    void Fit(Axis axis, FitMode mode);

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;
};

} // namespace Engine
