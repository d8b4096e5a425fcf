/*
 * Scrolls a content rectangle by changing its anchored position, in answer to drags, the wheel,
 * scrollbars and the speed left after a release. Drag and wheel handlers place the content at
 * once. OnLateUpdate then glides or springs it, or measures its speed while a drag lasts,
 * refreshes the scrollbars and raises ValueChanged if the placement differs from the last one
 * reported. Correction is the shared rule for how far a position lies past an end. m_Settled keeps
 * the last placement seen, from which the next frame measures speed, and m_LaidOut tells whether a
 * layout pass has made the rectangles usable.
 */
#include "platform/ui/controls/ScrollView.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/controls/Scrollbar.h"
#include "platform/ui/layout/LayoutRebuilder.h"

#include <cmath>

namespace Engine {
namespace {

constexpr std::array Axes{HorizontalAxis, VerticalAxis};
/// Distances below this are rounding noise.
constexpr float Tolerance = 0.01f;
/// A spring this near its rest is there.
constexpr float SettleDistance = 0.1f;
// In units a second. A glide loses a share of its speed each frame and would never quite reach 0,
// so below this it is stopped.
constexpr float RestSpeed = 1;
/// How quickly, per second, the measured velocity follows the pointer's.
constexpr float VelocityResponse = 10;
/// The share of the pointer's movement that the content follows just past an end.
constexpr float StretchFactor = 0.5f;

/// How far content that is pulled past its end follows: ever less, and never a whole view.
float Stretch(float pull, float viewSize) {
    // A pull of 100 in a view of 200 is halved to 50 and gives 50 * 200 / 250 = 40. However long
    // the pull, the result stays below 200, and it keeps the pull's sign.
    const float eased = pull * StretchFactor;
    return viewSize > 0 ? eased * viewSize / (std::abs(eased) + viewSize) : 0;
}

Axis Across(Axis axis) {
    return axis == HorizontalAxis ? VerticalAxis : HorizontalAxis;
}

} // namespace

void ScrollView::SetContent(RectTransform* content) {
    // Without content IsActive is false, so after a null the handlers and SetDirty do nothing.
    m_Content = content;
    SetDirty();
}

void ScrollView::SetViewport(RectTransform* viewport) {
    m_Viewport = viewport;
    SetDirty();
}

void ScrollView::SetScrollbar(Axis axis, Scrollbar* scrollbar) {
    // The old scrollbar must be let go before it is replaced, or it would go on moving this
    // content. While the view is disabled the new one is not listened to; OnEnable makes up for
    // that.
    ListenToScrollbar(axis, false);
    m_Bars[axis].Control = scrollbar;
    ListenToScrollbar(axis, IsActiveAndEnabled());
    SetDirty();
}

void ScrollView::SetScrollbarVisibility(Axis axis, ScrollbarVisibility visibility) {
    m_Bars[axis].Visibility = visibility;
    SetDirty();
}

float ScrollView::NormalizedPosition(Axis axis) const {
    const Rect view = ViewBounds();
    const Rect content = ContentBounds();
    // With a view from 0 to 100 and content from -50 to 250, 50 of the 200 hidden units lie before
    // the view, which gives 0.25.
    const float scrolled = (view.Min() - content.Min())[axis];
    const float hidden = (content.Size() - view.Size())[axis];
    // Content that fits leaves nothing to divide by, so the answer is one end or the other.
    if (hidden <= Tolerance) {
        return scrolled > Tolerance ? 1 : 0;
    }
    return scrolled / hidden;
}

Vector2 ScrollView::NormalizedPosition() const {
    return {NormalizedPosition(HorizontalAxis), NormalizedPosition(VerticalAxis)};
}

void ScrollView::SetNormalizedPosition(Axis axis, float position) {
    if (!m_Content || !std::isfinite(position)) {
        return;
    }
    EnsureLaidOut();
    const Rect view = ViewBounds();
    const Rect content = ContentBounds();
    Vector2 move(0);
    // For content from -50 to 250 in a view from 0 to 100, position 1 gives 50 - 200 = -150. That
    // brings the content to -200..100, with its far end on the view's. The result is not passed
    // through SetContentPosition, so it also moves an axis that drags and the wheel leave alone.
    move[axis] = (view.Min() - content.Min() - position * (content.Size() - view.Size()))[axis];
    if (std::abs(move[axis]) > Tolerance) {
        m_Content->SetAnchoredPosition(m_Content->AnchoredPosition() + move);
        m_Velocity[axis] = 0;
    }
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
    for (const Axis axis : Axes) {
        SetNormalizedPosition(axis, position[axis]);
    }
}

Rect ScrollView::ContentBounds() const {
    const auto view = ViewRect();
    if (!m_Content) {
        return view->GetRect();
    }
    // The short way keeps the rounding of world space out of long lists.
    const Matrix4 toView = m_Content->Parent() == view ? m_Content->LocalMatrix()
                                                       : view->WorldToLocalMatrix() * m_Content->LocalToWorldMatrix();
    const Rect bounds = RectUtility::Enclose(toView, m_Content->GetRect());
    // Content 60 high in a view of 100 lacks 40. With its pivot at 1 all 40 are added below, so it
    // rests against the top; at 0.5 each side gets 20. The result is never smaller than the view,
    // and Correction relies on that.
    const Vector2 lack = glm::max(view->GetRect().Size() - bounds.Size(), Vector2(0));
    const Vector2 min = bounds.Min() - lack * m_Content->Pivot();
    return {min.x, min.y, bounds.Width + lack.x, bounds.Height + lack.y};
}

void ScrollView::OnInitializePotentialDrag(PointerEventData& event) {
    if (event.IsPrimary()) {
        // A press halts gliding content at once, even if no drag follows.
        m_Velocity = Vector2(0);
    }
}

void ScrollView::OnBeginDrag(PointerEventData& event) {
    if (!event.IsPrimary() || !IsActive()) {
        return;
    }
    const auto point = RectUtility::ScreenToLocalPoint(*ViewRect(), event.Position, event.PressEventCamera());
    if (!point) {
        return;
    }
    // A second finger takes over. Data made by hand, to restart the drag, names no finger.
    if (!m_Dragging || event.PointerId != PointerEventData::LeftMouseId || event.PointerDrag) {
        m_DragPointer = event.PointerId;
    }
    m_Dragging = true;
    m_PointerStart = *point;
    // OnDrag measures from these two starts and not from frame to frame, so movement held back at
    // an end does not add up to an offset between pointer and content.
    m_ContentStart = m_Content->AnchoredPosition();
}

void ScrollView::OnDrag(PointerEventData& event) {
    if (!m_Dragging || event.PointerId != m_DragPointer || !IsActive()) {
        return;
    }
    const auto point = RectUtility::ScreenToLocalPoint(*ViewRect(), event.Position, event.PressEventCamera());
    if (!point) {
        return;
    }
    const Vector2 wanted = m_ContentStart + *point - m_PointerStart;
    const Vector2 correction = Correction(wanted);
    Vector2 position = wanted + correction;
    if (m_MovementType == MovementType::Elastic) {
        const Rect view = ViewBounds();
        // The correction has put the content exactly on its end; this lets it out again by the
        // softened pull. Pulled 100 past the start of a view of 200, it is corrected by -100 and
        // then stands 40 past the end.
        position -= Vector2(Stretch(correction.x, view.Width), Stretch(correction.y, view.Height));
    }
    SetContentPosition(position);
}

void ScrollView::OnEndDrag(PointerEventData& event) {
    // Lifting a finger that has lost the drag to another does not end it. m_Velocity stays as
    // measured, and the next OnLateUpdate glides on with it.
    if (event.PointerId == m_DragPointer) {
        m_Dragging = false;
    }
}

void ScrollView::OnScroll(PointerEventData& event) {
    if (!IsActive()) {
        return;
    }
    EnsureLaidOut();
    // A plain wheel also serves a view that only moves sideways.
    const Vector2 notches = m_Vertical ? event.ScrollDelta : Vector2(event.ScrollDelta.x - event.ScrollDelta.y, 0);
    const Vector2 wanted = m_Content->AnchoredPosition() - notches * m_ScrollSensitivity;
    // The correction is applied in full, so the wheel stops at an end even where a drag could
    // stretch past it.
    SetContentPosition(wanted + Correction(wanted));
}

void ScrollView::Rebuild(CanvasUpdate stage) {
    if (stage == CanvasUpdate::PostLayout && m_Content) {
        // m_Reported is left alone, so OnLateUpdate still raises ValueChanged for what the layout
        // changed.
        m_Settled = CurrentPlacement();
        m_LaidOut = true;
        UpdateScrollbars();
    }
}

void ScrollView::SetLayoutHorizontal() {
    if (!m_Content || (!ExpandsViewport(HorizontalAxis) && !ExpandsViewport(VerticalAxis))) {
        return;
    }
    // Room for one scrollbar can call for the other, so the vertical one is asked about again.
    Vector2 room(0);
    // The content is laid out again after each change of the viewport, as its own size may depend
    // on the room it gets. Overflows then compares fresh sizes.
    const auto fit = [&] {
        m_Viewport->SetAnchors(Vector2(0), Vector2(1));
        m_Viewport->SetOffsets({0, room.y}, {-room.x, 0});
        LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content);
    };
    fit();
    // Take a view of 200 x 200, content of 300 x 190 and scrollbars 20 thick. The height fits at
    // first, the horizontal scrollbar then leaves only 180, and the third turn finds that 190 no
    // longer fits. The test for 0 keeps room from being taken twice.
    for (const Axis axis : {VerticalAxis, HorizontalAxis, VerticalAxis}) {
        if (ExpandsViewport(axis) && room[Across(axis)] == 0 && Overflows(axis)) {
            const Bar& bar = m_Bars[axis];
            room[Across(axis)] = bar.Control->GetRectTransform()->GetRect().Size()[Across(axis)] + bar.Spacing;
            fit();
        }
    }
}

void ScrollView::OnEnable() {
    for (const Axis axis : Axes) {
        ListenToScrollbar(axis, true);
    }
    SetDirty();
}

void ScrollView::OnDisable() {
    for (const Axis axis : Axes) {
        ListenToScrollbar(axis, false);
    }
    // With m_LaidOut cleared, the first use after enabling asks for a new layout pass instead of
    // relying on old rectangles.
    m_Dragging = m_LaidOut = false;
    m_Velocity = Vector2(0);
}

void ScrollView::OnLateUpdate() {
    if (!m_Content) {
        return;
    }
    EnsureLaidOut();
    const float deltaTime = Time::UnscaledDeltaTime();
    if (deltaTime > 0 && !m_Dragging) {
        Glide(deltaTime);
    } else if (deltaTime > 0 && m_Inertia) {
        // m_Settled is still the placement of the frame before, so this must come before it is
        // renewed. The measured speed is blended in: a frame of 0.02 seconds moves m_Velocity a
        // fifth of the way, which evens out jerky input.
        const Vector2 measured = (m_Content->AnchoredPosition() - m_Settled.Position) / deltaTime;
        m_Velocity = Math::Lerp(m_Velocity, measured, deltaTime * VelocityResponse);
    }
    // Taken after the glide, because UpdateScrollbars and the comparison below both work on it.
    m_Settled = CurrentPlacement();
    UpdateScrollbars();
    if (Change(m_Reported, m_Settled)) {
        ValueChanged.Raise(NormalizedPosition());
    }
}

void ScrollView::SetContentPosition(Vector2 position) {
    const Vector2 present = m_Content->AnchoredPosition();
    const Vector2 next(m_Horizontal ? position.x : present.x, m_Vertical ? position.y : present.y);
    if (next != present) {
        m_Content->SetAnchoredPosition(next);
    }
}

ScrollView::Placement ScrollView::CurrentPlacement() const {
    return {m_Content->AnchoredPosition(), ViewBounds(), ContentBounds()};
}

bool ScrollView::Overflows(Axis axis) const {
    return ContentBounds().Size()[axis] > ViewBounds().Size()[axis] + Tolerance;
}

Vector2 ScrollView::Correction(Vector2 position) const {
    Vector2 correction(0);
    if (m_MovementType == MovementType::Unrestricted) {
        return correction;
    }
    const Rect view = ViewBounds();
    const Rect content = ContentBounds();
    const Vector2 move = position - m_Content->AnchoredPosition();
    // Positive where the content's start has come inside the view: with the view from 0 to 100 and
    // content from 20 to 320 the gap is 20 and the correction -20. Both gaps cannot be positive on
    // one axis, since ContentBounds is at least as large as the view.
    const Vector2 gapBefore = content.Min() + move - view.Min();
    const Vector2 gapAfter = view.Max() - content.Max() - move;
    for (const Axis axis : Axes) {
        if (MovesOn(axis) && gapBefore[axis] > Tolerance) {
            correction[axis] = -gapBefore[axis];
        } else if (MovesOn(axis) && gapAfter[axis] > Tolerance) {
            correction[axis] = gapAfter[axis];
        }
    }
    return correction;
}

bool ScrollView::ExpandsViewport(Axis axis) const {
    const Bar& bar = m_Bars[axis];
    return bar.Control && bar.Visibility == ScrollbarVisibility::AutoHideAndExpandViewport && m_Viewport &&
           m_Viewport->Parent() == GetTransform();
}

void ScrollView::Glide(float deltaTime) {
    Vector2 position = m_Content->AnchoredPosition();
    const Vector2 correction = Correction(position);
    for (const Axis axis : Axes) {
        float& speed = m_Velocity[axis];
        if (m_MovementType == MovementType::Elastic && correction[axis] != 0) {
            const float rest = position[axis] + correction[axis];
            // SmoothDamp starts from the present speed and updates it, so a glide that runs past
            // an end slows down and turns back instead of halting there.
            position[axis] = Math::SmoothDamp(position[axis], rest, speed, m_Elasticity, Math::Infinity, deltaTime);
            if (std::abs(position[axis] - rest) < SettleDistance) {
                position[axis] = rest;
                speed = 0;
            }
            continue;
        }
        // The power makes the loss independent of the frame rate. At a rate of 0.135, 1000 units a
        // second become 135 after one second, however many frames that takes.
        speed *= std::pow(m_DecelerationRate, deltaTime);
        // Written as a negated comparison so that a speed that is not a number is stopped too.
        if (!m_Inertia || !MovesOn(axis) || !(std::abs(speed) >= RestSpeed)) {
            speed = 0;
        }
        position[axis] += speed * deltaTime;
    }
    if (m_MovementType == MovementType::Clamped) {
        const Vector2 excess = Correction(position);
        position += excess;
        // The comparison gives 1 where nothing was corrected and 0 elsewhere, so only the axis
        // that hit its end loses its speed.
        m_Velocity *= Vector2(glm::equal(excess, Vector2(0)));
    }
    SetContentPosition(position);
}

void ScrollView::EnsureLaidOut() const {
    // The flag is set by Rebuild, so once a PostLayout pass has reached this view the costly
    // update of the canvases is skipped.
    if (!m_LaidOut && IsActive()) {
        Canvas::ForceUpdateCanvases();
    }
}

void ScrollView::SetDirty() {
    if (IsActive()) {
        RebuildQueue::RegisterForLayout(*this);
        LayoutRebuilder::MarkLayoutForRebuild(GetRectTransform());
    }
}

void ScrollView::ListenToScrollbar(Axis axis, bool listen) {
    const Ref<Scrollbar>& control = m_Bars[axis].Control;
    if (!control) {
        return;
    }
    const Base::Delegate<void(float)> follow{this, [this, axis](float value) { SetNormalizedPosition(axis, value); }};
    listen ? control->ValueChanged.AddOnce(follow) : control->ValueChanged.Remove(follow);
}

void ScrollView::UpdateScrollbars() {
    for (const Axis axis : Axes) {
        const Bar& bar = m_Bars[axis];
        if (!bar.Control) {
            continue;
        }
        // The handle shrinks while the content is pulled past an end.
        const float seen = m_Settled.View.Size()[axis] - std::abs(Correction(m_Settled.Position)[axis]);
        const float whole = m_Settled.Content.Size()[axis];
        // A view of 100 on content of 300 gives a third. Pulled 25 past an end it gives 75 / 300 =
        // 0.25.
        bar.Control->SetSize(whole > 0 ? seen / whole : 1);
        // A notification would come back through SetNormalizedPosition, and since a scrollbar
        // clamps its value, it would snap stretched content to its end.
        bar.Control->SetValueWithoutNotify(NormalizedPosition(axis));

        const bool shown = Overflows(axis);
        const auto object = bar.Control->GetSceneObject();
        if (bar.Visibility != ScrollbarVisibility::Permanent && object->ActiveSelf() != shown) {
            object->SetActive(shown);
            // A scrollbar that appears or goes changes the room left for an expanding viewport.
            SetDirty();
        }
    }
}

} // namespace Engine
