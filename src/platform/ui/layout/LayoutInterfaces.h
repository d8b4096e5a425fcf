#pragma once

namespace Engine {

/// A component that says what size its object wants. A negative answer is no opinion. Of several on one object the
/// highest priority holds, and among equals the largest answer. Widths are settled before heights are asked for.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;

    /// Called on children before parents, ahead of the questions about that axis.
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}

    [[nodiscard]] virtual float MinWidth() { return 0; }
    [[nodiscard]] virtual float PreferredWidth() { return -1; }
    [[nodiscard]] virtual float FlexibleWidth() { return -1; }
    [[nodiscard]] virtual float MinHeight() { return 0; }
    [[nodiscard]] virtual float PreferredHeight() { return -1; }
    [[nodiscard]] virtual float FlexibleHeight() { return -1; }
    [[nodiscard]] virtual int LayoutPriority() { return 0; }
};

/// A component that places rectangles. Parents are called before children, and on one object those that size the
/// object itself before the groups.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

/// A controller that places its object's children.
class ILayoutGroup : public ILayoutController {};

} // namespace Engine
