/*
 * Turns anchors, pivot, anchored position and size delta into a rectangle and a local position,
 * both measured against the parent's rectangle. Setters that can alter the size store their value
 * and call Refresh, which works out the anchor point and m_Rect, and a new m_Rect is passed on to
 * the child rectangles and the size handlers. A plain move leaves the size alone, so
 * SetAnchoredPosition only marks the transform as changed.
 */
#include "platform/ui/canvas/RectTransform.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/layout/LayoutRebuilder.h"

namespace Engine {

Ref<RectTransform> RectTransform::Create(std::string name, Transform* parent) {
    const auto object = SceneObject::Create(std::move(name), parent);
    if (parent) {
        object->SetLayer(parent->GetSceneObject()->Layer());
    }
    return object->AddComponent<RectTransform>();
}

Ref<RectTransform> RectTransform::ParentRect() const noexcept {
    return Parent().As<RectTransform>();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    m_AnchorMin = min;
    m_AnchorMax = max;
    Refresh();
}

void RectTransform::SetPivot(Vector2 pivot) {
    m_Pivot = pivot;
    Refresh();
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    if (m_AnchoredPosition != position) {
        m_AnchoredPosition = position;
        MarkChanged();
    }
}

void RectTransform::SetAnchoredPosition3D(Vector3 position) {
    // Only z goes to the base class. Its x and y stay 0, because LocalPosition makes those from
    // the anchor point and the anchored position.
    Transform::SetLocalPosition({0, 0, position.z});
    SetAnchoredPosition(position);
}

void RectTransform::SetSizeDelta(Vector2 delta) {
    m_SizeDelta = delta;
    Refresh();
}

void RectTransform::SetOffsets(Vector2 min, Vector2 max) {
    // Places the pivot between the two offsets. Offsets of (10, 20) and (-10, -20) with a centred
    // pivot give the position (0, 0) and a size delta of (-20, -40).
    SetAnchoredPosition(min + (max - min) * m_Pivot);
    SetSizeDelta(max - min);
}

void RectTransform::StretchOverParent() {
    // Written without a Refresh of their own, since SetOffsets ends in SetSizeDelta, which does
    // one for all the values.
    m_AnchorMin = {0, 0};
    m_AnchorMax = {1, 1};
    SetOffsets({0, 0}, {0, 0});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    // Takes off what the anchors already span. In a parent 400 wide with anchors at 0.25 and 0.75,
    // a size of 250 is stored as a delta of 50.
    m_SizeDelta[axis] = size - ParentArea().Size()[axis] * (m_AnchorMax[axis] - m_AnchorMin[axis]);
    Refresh();
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    const Axis axis = edge == RectEdge::Top || edge == RectEdge::Bottom ? VerticalAxis : HorizontalAxis;
    const bool fromFarEdge = edge == RectEdge::Top || edge == RectEdge::Right;
    m_AnchorMin[axis] = m_AnchorMax[axis] = fromFarEdge ? 1 : 0;
    m_SizeDelta[axis] = size;
    Vector2 position = m_AnchoredPosition;
    // The inset counts inwards from the chosen edge. With size 100, inset 10 and a centred pivot,
    // the position is 60 from the left edge or -60 from the right one.
    position[axis] = fromFarEdge ? -inset - size * (1 - m_Pivot[axis]) : inset + size * m_Pivot[axis];
    SetAnchoredPosition(position);
    Refresh();
}

std::array<Vector3, 4> RectTransform::LocalCorners() const noexcept {
    const Rect& r = m_Rect;
    return {{{r.X, r.Y, 0}, {r.X, r.YMax(), 0}, {r.XMax(), r.YMax(), 0}, {r.XMax(), r.Y, 0}}};
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    const Matrix4 toWorld = LocalToWorldMatrix();
    std::array<Vector3, 4> corners = LocalCorners();
    for (Vector3& corner : corners) {
        corner = Math::MultiplyPoint(toWorld, corner);
    }
    return corners;
}

// The base class keeps only the depth.
Vector3 RectTransform::LocalPosition() const {
    return {m_AnchorPoint + m_AnchoredPosition, Transform::LocalPosition().z};
}

void RectTransform::SetLocalPosition(Vector3 position) {
    SetAnchoredPosition3D(position - Vector3(m_AnchorPoint, 0));
}

// Even a bare rectangle takes room in its parent's layout group.
void RectTransform::OnEnable() {
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::OnRectSizeChanged() {
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

Rect RectTransform::ParentArea() const noexcept {
    const auto parent = ParentRect();
    return parent ? parent->m_Rect : Rect();
}

void RectTransform::Refresh() {
    const Rect parent = ParentArea();
    const Vector2 span = parent.Size() * (m_AnchorMax - m_AnchorMin);
    // The pivot's place within the span of the anchors. For a parent of 200 by 100 that starts at
    // (-100, -50), stretched anchors and a centred pivot give (0, 0); a size delta of (-20, -20)
    // then makes a rectangle of 180 by 80 that starts at (-90, -40).
    const Vector2 anchorPoint = parent.Min() + parent.Size() * m_AnchorMin + span * m_Pivot;
    // Comes before the early return below, because the anchor point can move while the rectangle
    // stays the same.
    if (std::exchange(m_AnchorPoint, anchorPoint) != anchorPoint) {
        MarkChanged();
    }
    const Vector2 size = span + m_SizeDelta;
    const Rect rect{-size.x * m_Pivot.x, -size.y * m_Pivot.y, size.x, size.y};
    // Stored before the children refresh, as they read it through ParentArea. Children depend on
    // nothing else that is worked out here, so an unchanged rectangle ends the descent.
    if (std::exchange(m_Rect, rect) == rect) {
        return;
    }
    // By index: a child's handler may add or remove children.
    for (size_t i = 0; i < ChildView().size(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(ChildView()[i])) {
            child->Refresh();
        }
    }
    // Last, so that the handlers find the child rectangles already brought up to date.
    if (const auto owner = GetSceneObject()) {
        owner->NotifyRectSizeChanged();
    }
}

void RectTransform::RegisterType() {
    Reflect::Enum<Axis>().Values({"Horizontal", "Vertical"});
    Reflect::Class<RectTransform>()
        .Base<Transform>()
        .StoredProperty("AnchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .StoredProperty("AnchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .StoredProperty("Pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
        .StoredProperty("AnchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
        .StoredProperty("SizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta);
}

} // namespace Engine
