/*
 * Gathers the children that take part in a layout and gives derived groups the arithmetic to place
 * them. The horizontal calculation must run first, as it fills the member list that later
 * measuring and arranging use.
 */
#include "platform/ui/layout/LayoutGroup.h"

#include "base/reflect/Class.h"
#include "platform/ui/canvas/EnabledComponents.h"
#include "platform/ui/layout/LayoutElement.h"

namespace Engine {
namespace {

bool TakesPart(const RectTransform& child) {
    bool ignored = false;
    // An object may have several elements; any one can exclude it.
    ForEachEnabled<LayoutElement>(child, [&](const LayoutElement& element) { ignored |= element.IgnoreLayout(); });
    return !ignored && child.GetSceneObject()->ActiveInHierarchy();
}

} // namespace

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // Cleared and refilled before Measure, which may already read the members.
    m_Members.clear();
    for (Transform* child : GetTransform()->ChildView()) {
        // Children without a RectTransform are passed over.
        if (auto* rect = dynamic_cast<RectTransform*>(child); rect && TakesPart(*rect)) {
            m_Members.emplace_back(rect);
        }
    }
    m_Wanted[HorizontalAxis] = Measure(HorizontalAxis);
}

float LayoutGroup::InnerSize(Axis axis) const {
    return GetRectTransform()->GetRect().Size()[axis] - m_Padding.Total(axis);
}

float LayoutGroup::StartOffset(Axis axis, float contentSize) const {
    // The alignment decides how much of the free room goes in front: padding 10, inner size 300,
    // content 200 and a share of 0.5 give 10 + 50 = 60.
    return m_Padding.Leading(axis) + (InnerSize(axis) - contentSize) * LeadingShare(m_ChildAlignment)[axis];
}

void LayoutGroup::Place(RectTransform& child, Axis axis, float offset, float size) {
    // Vertical offsets count down from the top edge.
    child.SetInsetAndSizeFromParentEdge(axis == HorizontalAxis ? RectEdge::Left : RectEdge::Top, offset, size);
}

void LayoutGroup::RegisterType() {
    Reflect::Enum<TextAnchor>().Values({"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"});
    Reflect::Class<RectOffset>()
        .Field("Left", &RectOffset::Left)
        .Field("Right", &RectOffset::Right)
        .Field("Top", &RectOffset::Top)
        .Field("Bottom", &RectOffset::Bottom);
    Reflect::Class<LayoutGroup>()
        .Base<UIComponent>()
        .Field("Padding", &LayoutGroup::m_Padding)
        .Field("ChildAlignment", &LayoutGroup::m_ChildAlignment);
}

} // namespace Engine
