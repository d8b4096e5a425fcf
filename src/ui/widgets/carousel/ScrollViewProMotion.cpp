// How the carousel's angle moves: its tween, drags and throws, and the animated jumps.
#include "ui/widgets/carousel/ScrollViewPro.h"

#include "base/ScopeExit.h"
#include "platform/engine/Time.h"
#include "platform/ui/canvas/RectTransform.h"
#include "ui/widgets/carousel/CarouselMath.h"
#include "ui/widgets/events/EventTriggerListener.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KVN::UI {

using Carousel::FullTurn;
using Engine::EventKind;
using Engine::PointerEventData;
using Engine::Ref;
using Engine::SceneObject;
using Engine::Math::LerpUnclamped;

namespace {

// Seconds.
constexpr float ShortestStep = 0.001f;
constexpr float FollowTime = 0.1f;
constexpr float ShortestThrowTime = 0.2f;
constexpr float NearMoveTime = 0.3f;
constexpr float SlowMoveTime = 0.75f;

constexpr float DragGain = 2.35f;
constexpr float SwipeLength = 100;

void Run(const ScrollViewPro::UserCall& hook) {
    if (hook) {
        hook();
    }
}

} // namespace

// Replaces any tween that is running and starts from the angle reached so far. The replaced
// tween's own hooks are dropped without being run.
void ScrollViewPro::tweenAngle(float time, float toAngle, Method tweenMethod, UserCall completeF,
                               UserCall nearCompleteF) {
    m_Tween = {.Easing = tweenMethod,
               .From = m_Angle,
               .To = toAngle,
               .Duration = time,
               .Complete = std::move(completeF),
               .NearComplete = std::move(nearCompleteF)};
    ++m_TweenSerial;
    // The clock is set just when no tween was running. A drag replaces its tween with each event,
    // and resetting the clock each time would lose the time since the last step.
    if (!std::exchange(m_Tweening, true)) {
        m_LastStepTime = Engine::Time::UnscaledTimeAsDouble();
    }
}

void ScrollViewPro::SettleAt(float angle, float time) {
    m_IsCompleteMove = true;
    tweenAngle(time, angle, Method::EASE_OUT);
}

void ScrollViewPro::tweenUpdate() {
    const double now = Engine::Time::UnscaledTimeAsDouble();
    const auto passed = static_cast<float>(now - std::exchange(m_LastStepTime, now));
    // The step must not be zero, because the speed is later divided by it.
    const float deltaTime = passed == 0 ? ShortestStep : passed;
    m_Tween.Elapsed += deltaTime;
    // A duration of 0 finishes at the first step, so AdvanceTween doesn't divide by it.
    m_Tween.Elapsed < m_Tween.Duration ? AdvanceTween(deltaTime) : FinishTween(deltaTime);
}

void ScrollViewPro::AdvanceTween(float deltaTime) {
    const float progress = Carousel::EasingOf(m_Tween.Easing)(m_Tween.Elapsed / m_Tween.Duration);
    // This compares the eased progress, not the share of time that has passed.
    if (progress > _nearStopProgress && m_Tween.NearComplete) {
        const uint32_t tween = m_TweenSerial;
        // Moved out before the call, so it can't run again in the next step; FinishTween runs it a
        // second time. The serial shows whether the hook has started another tween, whose values
        // must not be mixed with this progress.
        m_RepeatAtCompletion = std::exchange(m_Tween.NearComplete, nullptr);
        m_RepeatAtCompletion();
        if (tween != m_TweenSerial) {
            // The progress is not that of the movement the hook began. That one is a correction, and announces no
            // stop of its own.
            m_Tween.NearComplete = nullptr;
            return;
        }
    }

    const float value = LerpUnclamped(m_Tween.From, m_Tween.To, progress);
    if (m_Tween.ValueType == TweenValueType::AngleSpeed) {
        m_AngleSpeed = value;
    } else {
        // Going from -30 to -33 is a speed of -3 for this step; in a step of 0.02 seconds that
        // makes -150 degrees a second.
        m_AngleSpeed = value - std::exchange(m_Angle, value);
        // A movement that runs past an end turns into a brake: the speed, no longer the angle, is
        // tweened down to 0 within brakeTime. The hooks are carried over, so a throw still reaches
        // moveComplete, which brings the list back. The flag keeps the brake from being started
        // again.
        if (!connectBeginEnd && !m_IsCompleteMove && IsBeyondAnEnd()) {
            m_IsCompleteMove = true;
            m_Tween = {.ValueType = TweenValueType::AngleSpeed,
                       .From = m_AngleSpeed,
                       .Duration = brakeTime,
                       .Complete = m_Tween.Complete,
                       .NearComplete = m_Tween.NearComplete};
        }
    }
    m_AngleTimeSpeed = m_AngleSpeed / deltaTime;
    // Asked anew, since the block above may have changed the type in this very step.
    if (m_Tween.ValueType == TweenValueType::AngleSpeed) {
        m_Angle += m_AngleSpeed;
    }
    updateAngle();
}

void ScrollViewPro::FinishTween(float deltaTime) {
    // Taken out first: any of the hooks may start the next tween.
    const AngleTween finished = std::exchange(m_Tween, {});
    m_Tweening = false;
    // A finished brake leaves the angle where it coasted to, while an angle tween lands exactly on
    // its target, free of easing or rounding remainders.
    if (finished.ValueType == TweenValueType::AngleSpeed) {
        m_AngleSpeed = finished.To;
        m_AngleTimeSpeed = m_AngleSpeed / deltaTime;
    } else {
        m_Angle = finished.To;
    }
    updateAngle();
    // Still set if no step fell between the near-stop progress and the end, as in a very short
    // tween. Should the hook start a movement, that one loses its own announcement, as in
    // AdvanceTween.
    if (finished.NearComplete) {
        finished.NearComplete();
        m_Tween.NearComplete = nullptr;
    }
    // The stop is announced before Complete runs, as Complete may send the list off again. The
    // member is emptied first, so the hook repeats once.
    Run(std::exchange(m_RepeatAtCompletion, nullptr));
    Run(finished.Complete);
}

void ScrollViewPro::TakeDragsFrom(EventTriggerListener& listener) {
    listener.onDrag().AddOnce({this, &ScrollViewPro::onDrag});
    listener.onBeginDrag().AddOnce({this, &ScrollViewPro::onDragStart});
    listener.onEndDrag().AddOnce({this, &ScrollViewPro::onDragEnd});
}

bool ScrollViewPro::PassUp(EventKind kind, PointerEventData& event) {
    if (m_PassingUp) {
        return false;
    }
    if (const auto above = GetTransform()->Parent(); above && !handledDrag) {
        m_PassingUp = true;
        // Lowers the flag however the call below is left. The objects above get the event before
        // this carousel acts on it.
        const Base::ScopeExit done([this] { m_PassingUp = false; });
        Engine::Events::Bubble(above->GetSceneObject(), kind, event);
    }
    return true;
}

void ScrollViewPro::onDragStart(Ref<SceneObject>, PointerEventData& event) {
    if (!PassUp(EventKind::BeginDrag, event) || !enableDrag) {
        return;
    }
    // Saved at the first drag only, because a drag across the list may switch m_CanMove off before
    // a second one starts.
    if (m_Drags.empty()) {
        m_CanMoveAfterDrag = m_CanMove;
    }
    // Recorded even if the drag is turned down below, so that its end is recognised and restores
    // m_CanMove.
    m_Drags.push_back(event.PointerId);
    // A delta of (3, 10) is vertical, so a horizontal list refuses it and stays still until the
    // drag ends. If another drag is already on, the refusal leaves m_CanMove as it is. Equal parts
    // count as vertical.
    if ((std::abs(event.Delta.x) > std::abs(event.Delta.y)) != IsHorizontal()) {
        m_CanMove = m_CanMove && m_Drags.size() > 1;
        return;
    }
    m_IsCompleteMove = false;
    if (m_CanMove && !HasNothingToTurn()) {
        onStartMove.Raise();
    }
    // Dragging is measured from the angle last laid out, so that taking hold of a moving list
    // doesn't make it jump.
    m_DragStartAngle = m_RealAngle;
    m_DragStartPosition = AlongAxis(event.Position);
}

void ScrollViewPro::onDrag(Ref<SceneObject>, PointerEventData& event) {
    if (!PassUp(EventKind::Drag, event) || !enableDrag || std::ranges::count(m_Drags, event.PointerId) == 0) {
        return;
    }
    // Switches the brake off while the pointer leads; beyond an end the target is damped instead.
    m_IsCompleteMove = true;
    if (!m_CanMove || HasNothingToTurn()) {
        return;
    }
    float target = m_DragStartAngle + DraggedAngle(event.Position);
    if (!connectBeginEnd) {
        // Within the ends the clamp changes nothing and the target stays. With an end at 0 and a
        // share of 0.5, a target of 40 becomes 20.
        target = LerpUnclamped(Engine::Math::Clamp(target, LowerBound(), AngleMax), target, _dragStopValue);
    }
    // A short tween instead of a jump smooths the movement, and its steps yield the speed that
    // Throw uses.
    tweenAngle(FollowTime, target, Method::EASE_OUT);
}

void ScrollViewPro::onDragEnd(Ref<SceneObject>, PointerEventData& event) {
    if (!PassUp(EventKind::EndDrag, event)) {
        return;
    }
    const auto drag = std::ranges::find(m_Drags, event.PointerId);
    if (drag == m_Drags.end()) {
        return;
    }
    // Removes one entry, since a drag that arrived by two paths has two and ends twice. The last
    // end restores m_CanMove but still judges this drag by the value it had.
    m_Drags.erase(drag);
    const bool moved = m_Drags.empty() ? std::exchange(m_CanMove, m_CanMoveAfterDrag) : m_CanMove;
    // Tested after the bookkeeping, so that dragging switched off midway leaves no stale entry.
    if (!enableDrag) {
        return;
    }
    m_IsCompleteMove = false;
    if (moved && !HasNothingToTurn()) {
        Throw(DraggedAngle(event.Position));
    }
}

void ScrollViewPro::OnDisable() {
    // An inactive object is never told that its drags have ended.
    if (!GetSceneObject()->ActiveInHierarchy() && !std::exchange(m_Drags, {}).empty()) {
        m_CanMove = m_CanMoveAfterDrag;
    }
}

float ScrollViewPro::DraggedAngle(Engine::Vector2 pointer) const noexcept {
    const float distance = Sense() * (AlongAxis(pointer) - m_DragStartPosition);
    return (m_DragMult + 1) * Carousel::ArcDegrees(distance, m_Radius) * DragGain;
}

void ScrollViewPro::Throw(float draggedAngle) {
    // From -60, a drag of -20 and a speed of -90 degrees a second make -170 with the default
    // multipliers. At a spacing of 30 that is 5.67 steps, rounded on in the drag's direction to
    // -180, which is item 7. A target beyond an end isn't rounded, as the brake and moveComplete
    // deal with it.
    float target = m_DragStartAngle + draggedAngle + m_SlideMult * m_AngleTimeSpeed * (m_DragMult + 1);
    if (connectBeginEnd || (target >= LowerBound() && target <= AngleMax)) {
        const float steps = target / m_AngleSpace;
        target = m_AngleSpace * (draggedAngle < 0 ? std::floor(steps) : std::ceil(steps));
    }
    // A way of 180 degrees takes 0.7 seconds.
    const float time = std::abs(m_Angle - target) / FullTurn + ShortestThrowTime;
    const UserCall announce{this, &ScrollViewPro::nearComplete};
    if (connectBeginEnd) {
        m_CurIndex = WrapIndex(ItemAt(target));
        tweenAngle(time, target, Method::EASE_OUT, {this, &ScrollViewPro::resetCurAngle}, announce);
        return;
    }
    m_CurIndex = ItemAt(Engine::Math::Clamp(target, LowerBound(), AngleMax));
    if (IsBeyondAnEnd()) {
        moveComplete();
        // Set afterwards, because the tween that moveComplete starts has replaced all hooks.
        m_Tween.NearComplete = announce;
    } else {
        tweenAngle(time, target, Method::EASE_OUT, {this, &ScrollViewPro::moveComplete}, announce);
    }
}

void ScrollViewPro::moveComplete() {
    // A list that fits its window goes back to its first item from wherever it was dragged.
    if (AllItemsFit()) {
        SettleAt(AngleMax, dragBackTime);
    } else if (IsBeyondAnEnd()) {
        const float end = m_Angle < LowerBound() ? LowerBound() : AngleMax;
        // The way back starts from the angle last laid out, so nothing jumps.
        m_Angle = m_RealAngle;
        SettleAt(end, dragBackTime);
    }
}

void ScrollViewPro::nearComplete() {
    if (HasNothingToTurn()) {
        return;
    }
    if (type != DragCycleGroupType::NormalList) {
        onStopMove.Raise(m_CurIndex);
        return;
    }
    // Beyond an end, the item that it will come back to.
    const float angle = connectBeginEnd ? m_RealAngle : Engine::Math::Clamp(m_RealAngle, LowerBound(), AngleMax);
    // At -95 degrees and a spacing of 30, 3.17 rounds to 3, which is item 4. This is the item at
    // the current position now, not the one the movement was headed for.
    const int64_t index = int64_t{Base::RoundToInt(-angle / m_AngleSpace)} + 1;
    onStopMove.Raise(connectBeginEnd ? WrapIndex(index) : Base::SaturatingCast<int>(index));
}

void ScrollViewPro::resetCurAngle() {
    if (HasNothingToTurn()) {
        return;
    }
    // Brings the angle of a loop into the lap from -lap to 0, so that it doesn't grow without end.
    // With 10 items at 30 degrees, -650 becomes -50 and 40 becomes -260.
    const float lap = m_AngleSpace * static_cast<float>(m_MaxNum);
    const float rest = std::fmod(m_RealAngle, lap);
    const float angle = rest > 0 ? rest - lap : rest;
    // Shifted by the same amount, so that a drag in progress keeps its distance from its start.
    m_DragStartAngle += angle - m_RealAngle;
    m_Angle = m_RealAngle = angle;
}

void ScrollViewPro::tweenToIndex(int index, bool moveslow, UserCall compeletF) {
    EnsureSlots();
    UserCall announce{this, &ScrollViewPro::nearComplete};
    float target = AngleOfItem(index);
    if (HasNothingToTurn()) {
        // The tween still runs, without moving, so that the caller's completion hook is called.
        target = m_Angle;
    } else if (connectBeginEnd) {
        resetCurAngle();
        m_CurIndex = WrapIndex(std::min(m_MaxNum, index));
        const float lap = m_AngleSpace * static_cast<float>(m_MaxNum);
        // Picks the nearest of three equal places. From -10 with a lap of 300, item 10 at -270 is
        // reached through 30, which is 40 degrees away instead of 260.
        target = std::ranges::min({target + lap, target, target - lap}, {},
                                  [this](float candidate) { return std::abs(candidate - m_RealAngle); });
    } else {
        target = ClampToItems(target);
        // Taken from the clamped target, so it can differ from the index asked for.
        m_CurIndex = ItemAt(target);
    }
    const bool slow = moveslow && !connectBeginEnd;
    // A slow move has a fixed time, whereas others take longer for a longer way: 90 degrees take
    // 0.125 seconds by default. Loops ignore `moveslow`.
    const float time = slow ? SlowMoveTime : tweenToIndexTime * std::abs(m_Angle - target) / FullTurn;
    tweenAngle(time, target, slow ? Method::EASE_OUT : Method::EASE_IN_OUT, std::move(compeletF), std::move(announce));
}

void ScrollViewPro::tweenToNear(int index, bool isBottom) {
    EnsureSlots();
    // With a window of 90 and a spacing of 30, item 5 goes from -120 to -60: item 3 then leads and
    // item 5 comes last. m_CurIndex isn't changed.
    const float target = AngleOfItem(index) + (isBottom ? m_AngleWindow - m_AngleSpace : 0);
    tweenAngle(NearMoveTime, ClampToItems(target), Method::EASE_IN_OUT, {}, {this, &ScrollViewPro::nearComplete});
}

void ScrollViewPro::fullDisplayItem(int index) {
    const auto slot = std::ranges::find_if(m_Slots, [index](const Slot& each) { return each.Index == index; });
    const auto window = Window();
    // An item that no slot holds at present is left alone.
    if (slot == m_Slots.end() || !slot->Rect || !window) {
        return;
    }
    const float edge = AlongAxis(window->GetRect().Size()) / 2;
    const float centre = AlongAxis(slot->Rect->LocalPosition());
    const float half = AlongAxis(slot->Rect->GetRect().Size()) / 2;
    // For verticallyDown the positive side is where the list starts, so an item out there goes to
    // the start, its nearer edge. For horizontalRight it is where the list ends, and the same
    // choice is the farther edge.
    const bool positiveSideGoesFirst =
        listDirection == Direction::horizontalRight || listDirection == Direction::verticallyDown;
    // An item larger than the window may stick out on both sides; the positive side then decides.
    if (centre + half > edge) {
        tweenToNear(index, !positiveSideGoesFirst);
    } else if (centre - half < -edge) {
        tweenToNear(index, positiveSideGoesFirst);
    }
}

void ScrollViewPro::SetDynamic(bool isDynamic) {
    // The lower bound moves by one spacing with the flag, so the list is sent to m_CurIndex anew.
    // An unchanged flag starts nothing.
    if (std::exchange(isDynamicList, isDynamic) != isDynamic) {
        tweenToIndex(m_CurIndex, true);
    }
}

void ScrollViewPro::ShowNext() {
    Swipe(SwipeLength, 0);
}

void ScrollViewPro::ShowPrev() {
    Swipe(0, SwipeLength);
}

// Plays a drag without a pointer, and without any onDrag between: the throw gets its distance from
// the two positions. The delta lies along x, so a vertical list refuses the drag. With enableDrag
// off, nothing moves.
void ScrollViewPro::Swipe(float fromX, float toX) {
    PointerEventData event;
    event.Position = {fromX, 0};
    event.Delta = {toX - fromX, 0};
    onDragStart(nullptr, event);
    event.Position = {toX, 0};
    onDragEnd(nullptr, event);
}

} // namespace KVN::UI
