#pragma once

#include "platform/ui/layout/LayoutGroup.h"

namespace Engine {

/// Puts children in a row or a column. Each gets its minimum, then as much of its preferred size as there is room
/// for, then a share of the rest by its flexible weight.
class LinearLayoutGroup : public LayoutGroup {
public:
    [[nodiscard]] float Spacing() const noexcept { return m_Spacing; }
    void SetSpacing(float spacing) { SetProperty(m_Spacing, spacing); }
    /// Whether the group sizes its children on that axis; otherwise they keep the size they have.
    [[nodiscard]] bool ChildControlSize(Axis axis) const noexcept {
        return axis ? m_ChildControlHeight : m_ChildControlWidth;
    }
    void SetChildControlSize(bool width, bool height);
    /// Whether every child counts as flexible on that axis.
    [[nodiscard]] bool ChildForceExpand(Axis axis) const noexcept {
        return axis ? m_ChildForceExpandHeight : m_ChildForceExpandWidth;
    }
    void SetChildForceExpand(bool width, bool height);

    static void RegisterType();

protected:
    explicit LinearLayoutGroup(Axis direction) : m_Direction(direction) {}

    [[nodiscard]] Sizes Measure(Axis axis) override;
    void Arrange(Axis axis) override;

private:
    [[nodiscard]] Sizes SizesOf(const RectTransform& child, Axis axis) const;
    void ArrangeAlong(Axis axis);
    void ArrangeAcross(Axis axis);
    void PlaceInCell(RectTransform& child, Axis axis, float offset, float cellSize) const;

    Axis m_Direction;
    float m_Spacing = 0;
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(HorizontalAxis) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(VerticalAxis) {}
};

} // namespace Engine
