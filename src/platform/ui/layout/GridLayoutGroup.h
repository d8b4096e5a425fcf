/*
 * Declares a layout group whose cells share one size, with the corner, direction and line count to
 * fill them by. Setters request a new layout on a change, and the base class calls Measure and
 * Arrange for each axis.
 */
#pragma once

#include "platform/ui/layout/LayoutGroup.h"

namespace Engine {

// The corner that gets the first child; filling proceeds away from it.
enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

/// Puts children into cells of one size.
class GridLayoutGroup : public LayoutGroup {
public:
    [[nodiscard]] Vector2 CellSize() const noexcept { return m_CellSize; }
    void SetCellSize(Vector2 size) { SetProperty(m_CellSize, size); }
    [[nodiscard]] Vector2 Spacing() const noexcept { return m_Spacing; }
    void SetSpacing(Vector2 spacing) { SetProperty(m_Spacing, spacing); }
    [[nodiscard]] GridCorner StartCorner() const noexcept { return m_StartCorner; }
    void SetStartCorner(GridCorner corner) { SetProperty(m_StartCorner, corner); }
    /// Whether rows or columns are filled first.
    [[nodiscard]] Axis StartAxis() const noexcept { return m_StartAxis; }
    // Any value but zero becomes the vertical axis, so the stored one can index a vector's two
    // components.
    void SetStartAxis(Axis axis) { SetProperty(m_StartAxis, axis ? VerticalAxis : HorizontalAxis); }
    [[nodiscard]] GridConstraint Constraint() const noexcept { return m_Constraint; }
    [[nodiscard]] int ConstraintCount() const noexcept { return m_ConstraintCount; }
    // A count below 1 is stored as given but treated as 1 in the layout.
    void SetConstraint(GridConstraint constraint, int count);

    static void RegisterType();

protected:
    [[nodiscard]] Sizes Measure(Axis axis) override;
    void Arrange(Axis axis) override;

private:
    /// The columns and rows in use when lines run along `along`.
    [[nodiscard]] Vector2Int CellCounts(Axis along) const;
    [[nodiscard]] float Span(Axis axis, int cells) const;

    Vector2 m_CellSize{100};
    Vector2 m_Spacing{0};
    GridCorner m_StartCorner = GridCorner::UpperLeft;
    Axis m_StartAxis = HorizontalAxis;
    GridConstraint m_Constraint = GridConstraint::Flexible;
    // Has no effect while the constraint is Flexible.
    int m_ConstraintCount = 2;
};

} // namespace Engine
