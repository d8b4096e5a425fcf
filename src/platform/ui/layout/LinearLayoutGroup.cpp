/*
 * Measures and places children in a line along m_Direction and side by side with the edges across
 * it. Both Measure and the two Arrange methods take a child's sizes from SizesOf, so that the
 * space asked for and the space handed out follow the same rules. Arranging first works out a cell
 * for each child, and PlaceInCell then puts the child into it, filling it or aligned within it.
 */
#include "platform/ui/layout/LinearLayoutGroup.h"

#include "base/reflect/Class.h"
#include "platform/ui/layout/LayoutRebuilder.h"

namespace Engine {

void LinearLayoutGroup::SetChildControlSize(bool width, bool height) {
    SetProperty(m_ChildControlWidth, width);
    SetProperty(m_ChildControlHeight, height);
}

void LinearLayoutGroup::SetChildForceExpand(bool width, bool height) {
    SetProperty(m_ChildForceExpandWidth, width);
    SetProperty(m_ChildForceExpandHeight, height);
}

LayoutGroup::Sizes LinearLayoutGroup::SizesOf(const RectTransform& child, Axis axis) const {
    const float own = child.SizeDelta()[axis];
    // A child the group does not size has its own size as both minimum and preferred, so its cell
    // never shrinks below it.
    Sizes sizes{own, own, 0};
    if (ChildControlSize(axis)) {
        sizes = {LayoutUtility::MinSize(child, axis), LayoutUtility::PreferredSize(child, axis),
                 LayoutUtility::FlexibleSize(child, axis)};
    }
    sizes.Flexible = std::max(sizes.Flexible, ChildForceExpand(axis) ? 1.0f : 0.0f);
    return sizes;
}

LayoutGroup::Sizes LinearLayoutGroup::Measure(Axis axis) {
    const bool isAlong = axis == m_Direction;
    // Sizes add up along the direction; across it the largest child decides.
    const auto combine = [&](float total, float size) { return isAlong ? total + size : std::max(total, size); };
    Sizes total;
    for (const auto& child : Members()) {
        const Sizes sizes = SizesOf(*child, axis);
        total = {combine(total.Min, sizes.Min), combine(total.Preferred, sizes.Preferred),
                 combine(total.Flexible, sizes.Flexible)};
    }
    // Three children have two gaps. Without the test for none, the unsigned count minus 1 would
    // wrap to a huge number.
    const float gaps = isAlong && !Members().empty() ? m_Spacing * static_cast<float>(Members().size() - 1) : 0;
    const float extra = gaps + Padding().Total(axis);
    return {total.Min + extra, total.Preferred + extra, total.Flexible};
}

void LinearLayoutGroup::Arrange(Axis axis) {
    axis == m_Direction ? ArrangeAlong(axis) : ArrangeAcross(axis);
}

void LinearLayoutGroup::ArrangeAlong(Axis axis) {
    const Sizes total = Wanted(axis);
    const float room = GetRectTransform()->GetRect().Size()[axis];
    const float surplus = std::max(room - total.Preferred, 0.0f);
    // How far the room reaches from minimum to preferred. With a total minimum of 110, a preferred
    // 210 and a room of 160 it is 0.5, so a child of 50 to 100 gets 75.
    const float towardsPreferred = Math::InverseLerp(total.Min, total.Preferred, room);
    const float perWeight = total.Flexible > 0 ? surplus / total.Flexible : 0;
    // Flexible children use up the surplus; where there are none, the alignment decides how much
    // of it goes before the first child.
    float offset = Padding().Leading(axis) + (total.Flexible > 0 ? 0 : surplus * LeadingShare(ChildAlignment())[axis]);
    for (const auto& child : Members()) {
        const Sizes sizes = SizesOf(*child, axis);
        const float cell = Math::Lerp(sizes.Min, sizes.Preferred, towardsPreferred) + sizes.Flexible * perWeight;
        PlaceInCell(*child, axis, offset, cell);
        offset += cell + m_Spacing;
    }
}

void LinearLayoutGroup::ArrangeAcross(Axis axis) {
    for (const auto& child : Members()) {
        const Sizes sizes = SizesOf(*child, axis);
        // With 100 inside, a child of minimum 20 and preferred 60 gets 60, or 100 if flexible.
        // With 10 inside it still gets 20 and overflows.
        const float cell =
            Math::Clamp(InnerSize(axis), sizes.Min, sizes.Flexible > 0 ? Math::Infinity : sizes.Preferred);
        PlaceInCell(*child, axis, StartOffset(axis, cell), cell);
    }
}

void LinearLayoutGroup::PlaceInCell(RectTransform& child, Axis axis, float offset, float cellSize) const {
    // A child that keeps its size is aligned in its cell: 40 wide in a cell of 100, centred, it
    // starts 30 in.
    const float size = ChildControlSize(axis) ? cellSize : child.SizeDelta()[axis];
    Place(child, axis, offset + (cellSize - size) * LeadingShare(ChildAlignment())[axis], size);
}

// The direction is not a field here, as the constructors of the two concrete classes fix it.
void LinearLayoutGroup::RegisterType() {
    Reflect::Class<LinearLayoutGroup>()
        .Base<LayoutGroup>()
        .Field("Spacing", &LinearLayoutGroup::m_Spacing)
        .Field("ChildControlWidth", &LinearLayoutGroup::m_ChildControlWidth)
        .Field("ChildControlHeight", &LinearLayoutGroup::m_ChildControlHeight)
        .Field("ChildForceExpandWidth", &LinearLayoutGroup::m_ChildForceExpandWidth)
        .Field("ChildForceExpandHeight", &LinearLayoutGroup::m_ChildForceExpandHeight);
    Reflect::Class<HorizontalLayoutGroup>().Base<LinearLayoutGroup>();
    Reflect::Class<VerticalLayoutGroup>().Base<LinearLayoutGroup>();
}

} // namespace Engine
