/*
 * Lays children out in a grid of equal cells. Measure reports the room wanted on an axis, and
 * Arrange then sizes the cells in the horizontal step and places them on both axes in the vertical
 * one. Both rely on CellCounts for the number of columns and rows, and on the members gathered by
 * the base class in its horizontal measurement.
 */
#include "platform/ui/layout/GridLayoutGroup.h"

#include "base/reflect/Class.h"

namespace Engine {
namespace {

// Rounds up: 7 cells at 3 per line need 6 / 3 + 1 = 3 lines. The callers keep perLine at 1 or
// more, as it divides.
int LinesFor(int cells, int perLine) {
    return cells == 0 ? 0 : (cells - 1) / perLine + 1;
}

Axis Other(Axis axis) {
    return axis == HorizontalAxis ? VerticalAxis : HorizontalAxis;
}

} // namespace

void GridLayoutGroup::SetConstraint(GridConstraint constraint, int count) {
    SetProperty(m_Constraint, constraint);
    SetProperty(m_ConstraintCount, count);
}

float GridLayoutGroup::Span(Axis axis, int cells) const {
    // Spacing lies only between cells: 3 cells of 100 with spacing 10 take 3 * 110 - 10 = 320.
    return cells == 0 ? 0 : static_cast<float>(cells) * (m_CellSize[axis] + m_Spacing[axis]) - m_Spacing[axis];
}

Vector2Int GridLayoutGroup::CellCounts(Axis along) const {
    constexpr float RoundingSlack = 0.001f;
    const int count = static_cast<int>(Members().size());
    int perLine = m_ConstraintCount;
    if (m_Constraint == GridConstraint::Flexible) {
        const float pitch = m_CellSize[along] + m_Spacing[along];
        // One spacing is added because the last cell needs none after it: 320 wide with a pitch of
        // 110 gives 330 / 110 = 3. The slack keeps a rounding error from costing a cell.
        perLine = pitch > 0 ? Math::FloorToInt((InnerSize(along) + m_Spacing[along] + RoundingSlack) / pitch) : count;
    } else if ((m_Constraint == GridConstraint::FixedColumnCount) != (along == HorizontalAxis)) {
        // Here the constraint fixes the number of lines, not their length: 7 cells in 2 rows make
        // rows of 4.
        perLine = LinesFor(count, std::max(m_ConstraintCount, 1));
    }
    // Even a rectangle too small for one cell gets one per line, which also rules out a division
    // by zero.
    perLine = std::max(perLine, 1);
    Vector2Int counts;
    counts[along] = std::min(perLine, count);
    counts[Other(along)] = LinesFor(count, perLine);
    return counts;
}

LayoutGroup::Sizes GridLayoutGroup::Measure(Axis axis) {
    const auto room = [&](int cells) { return Padding().Total(axis) + Span(axis, cells); };
    if (m_Constraint == GridConstraint::Flexible && axis == HorizontalAxis) {
        // It can do with one column, and would like to be square.
        return {room(1), room(Math::CeilToInt(std::sqrt(Members().size()))), -1};
    }
    const bool isFixed = m_Constraint == (axis ? GridConstraint::FixedRowCount : GridConstraint::FixedColumnCount);
    // A fixed count is asked for in full, even with fewer children. The flexible height follows
    // from the columns that fit the current width.
    const float size = room(isFixed ? std::max(m_ConstraintCount, 1) : CellCounts(HorizontalAxis)[axis]);
    return {size, size, -1};
}

// Cells get their width first, as the heights of what is in them may hang on it; places are known only with both.
void GridLayoutGroup::Arrange(Axis axis) {
    if (axis == HorizontalAxis) {
        for (const auto& child : Members()) {
            child->SetAnchors({0, 1}, {0, 1});
            child->SetSizeDelta(m_CellSize);
        }
        return;
    }
    const Vector2Int counts = CellCounts(m_StartAxis);
    const bool reversed[] = {m_StartCorner == GridCorner::UpperRight || m_StartCorner == GridCorner::LowerRight,
                             m_StartCorner == GridCorner::LowerLeft || m_StartCorner == GridCorner::LowerRight};
    int index = 0;
    for (const auto& child : Members()) {
        for (const Axis side : {HorizontalAxis, VerticalAxis}) {
            // The remainder is the place in the line, the quotient the line: with 3 columns filled
            // by rows, index 3 is column 0 of row 1, or column 2 when reversed.
            const int step = side == m_StartAxis ? index % counts[m_StartAxis] : index / counts[m_StartAxis];
            const auto cell = static_cast<float>(reversed[side] ? counts[side] - 1 - step : step);
            // The block of cells is aligned as a whole, so a last line that is not full keeps to
            // the grid.
            const float offset = StartOffset(side, Span(side, counts[side])) + cell * (m_CellSize + m_Spacing)[side];
            Place(*child, side, offset, m_CellSize[side]);
        }
        ++index;
    }
}

void GridLayoutGroup::RegisterType() {
    Reflect::Enum<GridCorner>().Values({"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"});
    Reflect::Enum<GridConstraint>().Values({"Flexible", "FixedColumnCount", "FixedRowCount"});
    Reflect::Class<GridLayoutGroup>()
        .Base<LayoutGroup>()
        .Field("CellSize", &GridLayoutGroup::m_CellSize)
        .Field("Spacing", &GridLayoutGroup::m_Spacing)
        .Field("StartCorner", &GridLayoutGroup::m_StartCorner)
        .StoredProperty("StartAxis", &GridLayoutGroup::StartAxis, &GridLayoutGroup::SetStartAxis)
        .Field("Constraint", &GridLayoutGroup::m_Constraint)
        .Field("ConstraintCount", &GridLayoutGroup::m_ConstraintCount);
}

} // namespace Engine
