#pragma once

#include "platform/engine/Transform.h"

#include <array>

namespace Engine {

class Canvas;
class CanvasGroup;
class CanvasRenderer;
class Graphic;
class Mask;
class RectMask;

/// Also an index into a Vector2.
enum Axis : int { HorizontalAxis = 0, VerticalAxis = 1 };
enum class RectEdge { Left, Right, Top, Bottom };

/// A transform with a rectangle, placed against its parent's. Anchors and pivot are fractions, from the bottom left.
class RectTransform final : public Transform {
public:
    /// The components of this object that shape a canvas. They enter themselves, so that drawing searches for none.
    struct Attachments {
        Ref<Engine::Canvas> Canvas;
        Ref<CanvasGroup> Group;
        Ref<CanvasRenderer> Renderer;
        Ref<Engine::Graphic> Graphic;
        Ref<Mask> StencilMask;
        Ref<RectMask> ClipMask;
    };

    /// A new active scene object with a rectangle of 100 by 100, on its parent's layer.
    static Ref<RectTransform> Create(std::string name, Transform* parent = nullptr);

    /// In its own space, where the pivot is the origin.
    [[nodiscard]] Rect GetRect() const noexcept { return m_Rect; }
    [[nodiscard]] Ref<RectTransform> ParentRect() const noexcept;

    [[nodiscard]] Vector2 AnchorMin() const noexcept { return m_AnchorMin; }
    void SetAnchorMin(Vector2 anchor) { SetAnchors(anchor, m_AnchorMax); }
    [[nodiscard]] Vector2 AnchorMax() const noexcept { return m_AnchorMax; }
    void SetAnchorMax(Vector2 anchor) { SetAnchors(m_AnchorMin, anchor); }
    void SetAnchors(Vector2 min, Vector2 max);
    [[nodiscard]] Vector2 Pivot() const noexcept { return m_Pivot; }
    void SetPivot(Vector2 pivot);
    /// From the anchors to the pivot.
    [[nodiscard]] Vector2 AnchoredPosition() const noexcept { return m_AnchoredPosition; }
    void SetAnchoredPosition(Vector2 position);
    [[nodiscard]] Vector3 AnchoredPosition3D() const { return {m_AnchoredPosition, LocalPosition().z}; }
    void SetAnchoredPosition3D(Vector3 position);
    /// How much larger it is than the span between its anchors.
    [[nodiscard]] Vector2 SizeDelta() const noexcept { return m_SizeDelta; }
    void SetSizeDelta(Vector2 delta);

    /// From the lower anchor to the bottom left corner, and from the upper one to the top right corner.
    [[nodiscard]] Vector2 OffsetMin() const noexcept { return m_AnchoredPosition - m_SizeDelta * m_Pivot; }
    void SetOffsetMin(Vector2 offset) { SetOffsets(offset, OffsetMax()); }
    [[nodiscard]] Vector2 OffsetMax() const noexcept { return OffsetMin() + m_SizeDelta; }
    void SetOffsetMax(Vector2 offset) { SetOffsets(OffsetMin(), offset); }
    void SetOffsets(Vector2 min, Vector2 max);

    void StretchOverParent();
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors it to that edge of the parent.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);

    /// Bottom left, top left, top right, bottom right.
    [[nodiscard]] std::array<Vector3, 4> LocalCorners() const noexcept;
    [[nodiscard]] std::array<Vector3, 4> WorldCorners() const;

    [[nodiscard]] Vector3 LocalPosition() const override;
    void SetLocalPosition(Vector3 position) override;

    [[nodiscard]] Attachments& Attached() noexcept { return m_Attached; }
    [[nodiscard]] const Attachments& Attached() const noexcept { return m_Attached; }

    static void RegisterType();

private:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectSizeChanged() override;
    void OnReparented() override { Refresh(); }
    [[nodiscard]] Rect ParentArea() const noexcept;
    void Refresh();

    Vector2 m_AnchorMin{0.5f};
    Vector2 m_AnchorMax{0.5f};
    Vector2 m_Pivot{0.5f};
    Vector2 m_AnchoredPosition{0};
    Vector2 m_SizeDelta{100};
    Rect m_Rect{-50, -50, 100, 100};
    /// The point in the parent's space that the anchored position counts from.
    Vector2 m_AnchorPoint{0};
    Attachments m_Attached;
};

} // namespace Engine
