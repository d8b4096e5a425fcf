/*
 * Declares a component that answers layout queries with fixed numbers instead of measuring
 * anything. The getters return the stored fields, and the setters go through SetProperty, so a new
 * layout is requested only when a value really changes.
 */
#pragma once

#include "platform/ui/layout/LayoutComponent.h"

namespace Engine {

/// Overrides the sizes its object asks for. A negative size leaves that one to the other components.
class LayoutElement : public LayoutComponent, public ILayoutElement {
public:
    /// Keeps the object out of its parent's layout group.
    [[nodiscard]] bool IgnoreLayout() const noexcept { return m_IgnoreLayout; }
    // Takes effect when the parent's layout group next gathers its members, in its horizontal
    // measurement.
    void SetIgnoreLayout(bool ignore) { SetProperty(m_IgnoreLayout, ignore); }

    [[nodiscard]] float MinWidth() override { return m_MinWidth; }
    void SetMinWidth(float width) { SetProperty(m_MinWidth, width); }
    [[nodiscard]] float MinHeight() override { return m_MinHeight; }
    void SetMinHeight(float height) { SetProperty(m_MinHeight, height); }
    [[nodiscard]] float PreferredWidth() override { return m_PreferredWidth; }
    void SetPreferredWidth(float width) { SetProperty(m_PreferredWidth, width); }
    [[nodiscard]] float PreferredHeight() override { return m_PreferredHeight; }
    void SetPreferredHeight(float height) { SetProperty(m_PreferredHeight, height); }
    [[nodiscard]] float FlexibleWidth() override { return m_FlexibleWidth; }
    // A weight, not a length, unlike the minimum and preferred sizes.
    void SetFlexibleWidth(float weight) { SetProperty(m_FlexibleWidth, weight); }
    [[nodiscard]] float FlexibleHeight() override { return m_FlexibleHeight; }
    void SetFlexibleHeight(float weight) { SetProperty(m_FlexibleHeight, weight); }
    [[nodiscard]] int LayoutPriority() override { return m_LayoutPriority; }
    void SetLayoutPriority(int priority) { SetProperty(m_LayoutPriority, priority); }

    static void RegisterType();

private:
    // One enabled element with this set is enough to leave the object out, even beside others
    // without it.
    bool m_IgnoreLayout = false;
    // Starting at -1, a newly added element overrides no size until one is set.
    float m_MinWidth = -1;
    float m_MinHeight = -1;
    float m_PreferredWidth = -1;
    float m_PreferredHeight = -1;
    float m_FlexibleWidth = -1;
    float m_FlexibleHeight = -1;
    int m_LayoutPriority = 1;
};

} // namespace Engine
