#pragma once

#include "platform/ui/layout/LayoutComponent.h"
#include "platform/ui/layout/TextAnchor.h"

#include <array>
#include <vector>

namespace Engine {

struct RectOffset {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;

    /// Left or top, and both sides together.
    [[nodiscard]] float Leading(Axis axis) const noexcept { return static_cast<float>(axis ? Top : Left); }
    [[nodiscard]] float Total(Axis axis) const noexcept {
        return Leading(axis) + static_cast<float>(axis ? Bottom : Right);
    }

    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

/// The base of components that place their object's active children, and ask for the room that takes.
class LayoutGroup : public LayoutComponent, public ILayoutElement, public ILayoutGroup {
public:
    [[nodiscard]] const RectOffset& Padding() const noexcept { return m_Padding; }
    void SetPadding(RectOffset padding) { SetProperty(m_Padding, padding); }
    [[nodiscard]] TextAnchor ChildAlignment() const noexcept { return m_ChildAlignment; }
    void SetChildAlignment(TextAnchor alignment) { SetProperty(m_ChildAlignment, alignment); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { m_Wanted[VerticalAxis] = Measure(VerticalAxis); }
    void SetLayoutHorizontal() override { Arrange(HorizontalAxis); }
    void SetLayoutVertical() override { Arrange(VerticalAxis); }

    [[nodiscard]] float MinWidth() override { return m_Wanted[HorizontalAxis].Min; }
    [[nodiscard]] float PreferredWidth() override { return m_Wanted[HorizontalAxis].Preferred; }
    [[nodiscard]] float FlexibleWidth() override { return m_Wanted[HorizontalAxis].Flexible; }
    [[nodiscard]] float MinHeight() override { return m_Wanted[VerticalAxis].Min; }
    [[nodiscard]] float PreferredHeight() override { return m_Wanted[VerticalAxis].Preferred; }
    [[nodiscard]] float FlexibleHeight() override { return m_Wanted[VerticalAxis].Flexible; }

    static void RegisterType();

protected:
    struct Sizes {
        float Min = 0;
        float Preferred = 0;
        float Flexible = 0;
    };

    void OnChildrenChanged() override { SetDirty(); }

    /// The room the group needs, padding included.
    [[nodiscard]] virtual Sizes Measure(Axis axis) = 0;
    virtual void Arrange(Axis axis) = 0;

    /// The children that take part, as of the last horizontal measurement.
    [[nodiscard]] const std::vector<Ref<RectTransform>>& Members() const noexcept { return m_Members; }
    [[nodiscard]] const Sizes& Wanted(Axis axis) const noexcept { return m_Wanted[axis]; }
    /// The rectangle's size less the padding.
    [[nodiscard]] float InnerSize(Axis axis) const;
    /// How far from the left or top edge content of this size begins.
    [[nodiscard]] float StartOffset(Axis axis, float contentSize) const;
    static void Place(RectTransform& child, Axis axis, float offset, float size);

private:
    RectOffset m_Padding;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;
    std::vector<Ref<RectTransform>> m_Members;
    std::array<Sizes, 2> m_Wanted;
};

} // namespace Engine
