#pragma once

#include "base/Event.h"
#include "platform/ui/canvas/RebuildQueue.h"
#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/input/EventHandlers.h"
#include "platform/ui/layout/LayoutInterfaces.h"

#include <array>

namespace Engine {

class Scrollbar;

enum class MovementType { Unrestricted, Elastic, Clamped };
enum class ScrollbarVisibility { Permanent, AutoHide, AutoHideAndExpandViewport };

/// Moves a content rectangle behind a viewport, on unscaled time. Clipping is the work of a mask on the viewport.
/// An override of a life-cycle hook must call the one here.
class ScrollView : public UIComponent,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler,
                   public ICanvasElement,
                   public ILayoutGroup {
public:
    [[nodiscard]] Ref<RectTransform> Content() const noexcept { return m_Content; }
    void SetContent(RectTransform* content);
    /// May be null; ViewRect is then its own rectangle.
    [[nodiscard]] Ref<RectTransform> Viewport() const noexcept { return m_Viewport; }
    void SetViewport(RectTransform* viewport);
    [[nodiscard]] Ref<RectTransform> ViewRect() const noexcept { return m_Viewport ? m_Viewport : GetRectTransform(); }

    [[nodiscard]] bool Horizontal() const noexcept { return m_Horizontal; }
    void SetHorizontal(bool moves) noexcept { m_Horizontal = moves; }
    [[nodiscard]] bool Vertical() const noexcept { return m_Vertical; }
    void SetVertical(bool moves) noexcept { m_Vertical = moves; }
    [[nodiscard]] MovementType GetMovementType() const noexcept { return m_MovementType; }
    void SetMovementType(MovementType type) noexcept { m_MovementType = type; }
    /// Roughly the seconds it takes to spring back.
    [[nodiscard]] float Elasticity() const noexcept { return m_Elasticity; }
    void SetElasticity(float seconds) noexcept { m_Elasticity = seconds; }
    [[nodiscard]] bool Inertia() const noexcept { return m_Inertia; }
    void SetInertia(bool inertia) noexcept { m_Inertia = inertia; }
    /// The share of a glide's speed that is left after a second.
    [[nodiscard]] float DecelerationRate() const noexcept { return m_DecelerationRate; }
    void SetDecelerationRate(float rate) noexcept { m_DecelerationRate = rate; }
    /// Units for a notch of the wheel.
    [[nodiscard]] float ScrollSensitivity() const noexcept { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float units) noexcept { m_ScrollSensitivity = units; }

    [[nodiscard]] Ref<Scrollbar> GetScrollbar(Axis axis) const noexcept { return m_Bars[axis].Control; }
    void SetScrollbar(Axis axis, Scrollbar* scrollbar);
    [[nodiscard]] ScrollbarVisibility GetScrollbarVisibility(Axis axis) const noexcept {
        return m_Bars[axis].Visibility;
    }
    /// To expand, the viewport must be a child; it is then stretched over all that the scrollbars leave.
    void SetScrollbarVisibility(Axis axis, ScrollbarVisibility visibility);

    /// Of the content, in units a second.
    [[nodiscard]] Vector2 Velocity() const noexcept { return m_Velocity; }
    void SetVelocity(Vector2 velocity) noexcept { m_Velocity = velocity; }
    virtual void StopMovement() { m_Velocity = Vector2(0); }

    /// 0 at the left or bottom end and 1 at the other; beyond those while the content is pulled past an end.
    [[nodiscard]] float NormalizedPosition(Axis axis) const;
    [[nodiscard]] Vector2 NormalizedPosition() const;
    /// Not clamped. A move stops the glide on that axis.
    virtual void SetNormalizedPosition(Axis axis, float position);
    void SetNormalizedPosition(Vector2 position);
    /// With the normalized position, late in each frame in which the content or the view moved or changed size.
    Base::Event<Vector2> ValueChanged;

    /// Both in the view's space. Content smaller than the view counts as grown to its size, about its pivot.
    [[nodiscard]] Rect ViewBounds() const { return ViewRect()->GetRect(); }
    [[nodiscard]] Rect ContentBounds() const;

    void OnInitializePotentialDrag(PointerEventData& event) override;
    /// May be called again during a drag, to go on from where the content has been put meanwhile.
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
    void OnScroll(PointerEventData& event) override;

    /// PostLayout takes the content's present place as settled, so that a jump does not count as speed.
    void Rebuild(CanvasUpdate stage) override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override {}
    [[nodiscard]] bool IsActive() const override { return UIComponent::IsActive() && m_Content; }

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
    void OnRectSizeChanged() override { SetDirty(); }

    /// Leaves an axis on which it does not move as it is.
    virtual void SetContentPosition(Vector2 position);

private:
    struct Bar {
        Ref<Scrollbar> Control;
        ScrollbarVisibility Visibility = ScrollbarVisibility::Permanent;
        /// Between it and an expanding viewport.
        float Spacing = 0;
    };

    /// What ValueChanged watches.
    struct Placement {
        Vector2 Position{0};
        Rect View;
        Rect Content;

        friend bool operator==(const Placement&, const Placement&) = default;
    };

    [[nodiscard]] bool MovesOn(Axis axis) const noexcept { return axis == HorizontalAxis ? m_Horizontal : m_Vertical; }
    [[nodiscard]] Placement CurrentPlacement() const;
    [[nodiscard]] bool Overflows(Axis axis) const;
    /// The move that would bring the content back within its ends, were it at `position`.
    [[nodiscard]] Vector2 Correction(Vector2 position) const;
    [[nodiscard]] bool ExpandsViewport(Axis axis) const;
    void Glide(float deltaTime);
    void EnsureLaidOut() const;
    void SetDirty();
    void ListenToScrollbar(Axis axis, bool listen);
    void UpdateScrollbars();

    Ref<RectTransform> m_Content;
    Ref<RectTransform> m_Viewport;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 30;
    std::array<Bar, 2> m_Bars;

    Vector2 m_Velocity{0};
    bool m_Dragging = false;
    int m_DragPointer = 0;
    Vector2 m_PointerStart{0};
    Vector2 m_ContentStart{0};
    Placement m_Settled;
    Placement m_Reported;
    bool m_LaidOut = false;
};

} // namespace Engine
