/*
 * Slides panels frame by frame, bringing the last in the list into view as the first leaves. Slide
 * picks the axis and sign, moves waiting panels across if the direction calls for it, and starts
 * Run. m_Motion holds the slide under way: Run creates it, Advance uses up its steps, and Finish
 * empties it, parks the outgoing panel and reorders the list. OnDisable takes the same last two
 * steps at once.
 */
#include "ui/widgets/slide/ContentSlider.h"

#include "base/reflect/Class.h"
#include "core/scene/GameObjectExtensions.h"
#include "core/scene/RectExtensions.h"

#include <algorithm>

namespace KVN {
namespace {

float WorldSize(const RectTransformRef& panel, Engine::Axis axis) {
    return RectTransformHelper::GetWorldRect(panel).Size()[axis];
}

Engine::Vector3 Along(Engine::Axis axis, float distance) {
    return (axis == Engine::HorizontalAxis ? Engine::Math::Right : Engine::Math::Up) * distance;
}

} // namespace

SceneObjectRef ContentSlider::Slide(SlideDirection direction, bool wholeSlide) {
    if (rectTransforms.size() < 2) {
        return nullptr;
    }
    // Read before the slide starts, because Finish puts the outgoing panel at the back. A call
    // dropped during a slide therefore still gets the panel that is coming in.
    const SceneObjectRef incoming = rectTransforms.back()->GetSceneObject();
    if (!m_IsSliding) {
        // A routine can still be under way here if SetIsSliding cleared the flag; two at once
        // would both move the panels.
        m_Coroutine.Stop();
        const bool horizontal = direction == SlideDirection::LeftToRight || direction == SlideDirection::RightToLeft;
        horizontal ? SlideHorizontal(direction, wholeSlide) : SlideVertical(direction);
    }
    return incoming;
}

// The list is reordered only in Finish, so during a slide this is still the outgoing panel.
SceneObjectRef ContentSlider::EnabledGameObject() const {
    return rectTransforms.empty() ? nullptr : ObjectOf(rectTransforms.front());
}

// Reorders only the list; the panels stay where they are. No entry may be null.
void ContentSlider::ResetrRctTransforms() {
    std::ranges::sort(rectTransforms, {}, [](const RectTransformRef& panel) { return panel->SiblingIndex(); });
}

void ContentSlider::OnDisable() {
    // Stopped first, so that the routine cannot move the panels again after the remaining steps
    // are made here.
    m_Coroutine.Stop();
    if (m_Motion) {
        Advance(m_Motion->StepsLeft);
        Finish();
    }
}

void ContentSlider::SlideHorizontal(SlideDirection direction, bool wholeSlide) {
    // The exchange comes first in the condition, so the new direction is remembered even without
    // wholeSlide.
    if (std::exchange(m_Direction, direction) != direction && wholeSlide) {
        MirrorWaitingPanels(Engine::HorizontalAxis);
    }
    m_Coroutine = StartRoutine(Run(Engine::HorizontalAxis, direction == SlideDirection::LeftToRight ? 1 : -1));
}

void ContentSlider::SlideVertical(SlideDirection direction) {
    const bool upward = direction == SlideDirection::BottomToTop;
    if (!upward) {
        m_Direction = direction;
        // Going down, the incoming panel must wait above. This is judged by its actual place, not
        // by the last direction.
        if (rectTransforms.back()->Position().y < rectTransforms.front()->Position().y) {
            MirrorWaitingPanels(Engine::VerticalAxis);
        }
    }
    m_Coroutine = StartRoutine(Run(Engine::VerticalAxis, upward ? 1 : -1));
}

void ContentSlider::MirrorWaitingPanels(Engine::Axis axis) {
    const float mirror = rectTransforms.front()->Position()[axis];
    for (const RectTransformRef& panel : std::span(rectTransforms).subspan(1)) {
        Engine::Vector3 position = panel->Position();
        // Reflects the panel about the first one: with that at 50, a panel at 150 goes to -50.
        position[axis] = 2 * mirror - position[axis];
        panel->SetPosition(position);
    }
}

Base::Routine ContentSlider::Run(Engine::Axis axis, float sign) {
    const int frames = std::max(m_SlideFrame, 0);
    // A panel 300 wide over 10 frames moves 30 a frame, negative for leftward or downward slides.
    // The inner max prevents a division by zero.
    const float step = WorldSize(rectTransforms.front(), axis) * sign / static_cast<float>(std::max(frames, 1));
    m_Motion = Motion{axis, sign, rectTransforms.front(), rectTransforms.back(), step, frames};
    m_IsSliding = true;
    // What wakes on the panel may disable the slider, which completes the motion.
    m_Motion->Incoming->GetSceneObject()->SetActive(true);
    while (m_Motion && m_Motion->StepsLeft > 0) {
        Advance(1);
        co_yield nullptr;
    }
    if (m_Motion) {
        Finish();
    }
}

// Takes several steps in one move, so that OnDisable can complete a slide: after 4 of 10 steps of
// 30, the remaining 6 move the panels by 180. m_Motion must hold a value.
void ContentSlider::Advance(int steps) {
    m_Motion->StepsLeft -= steps;
    const Engine::Vector3 move = Along(m_Motion->Axis, m_Motion->Step * static_cast<float>(steps));
    for (const RectTransformRef& panel : rectTransforms) {
        if (panel) {
            panel->SetPosition(panel->Position() + move);
        }
    }
}

void ContentSlider::Finish() {
    // Emptied before a panel is switched off, so that an OnDisable set off by that finds no motion
    // to finish twice.
    const Motion motion = *std::exchange(m_Motion, std::nullopt);
    if (motion.Outgoing && motion.Incoming) {
        // Half of each size puts the two edge to edge. Sizes 300 and 200 give 250, and after a
        // leftward slide (sign -1) the outgoing panel is parked 250 to the right.
        const float apart = (WorldSize(motion.Incoming, motion.Axis) + WorldSize(motion.Outgoing, motion.Axis)) * 0.5f;
        motion.Outgoing->SetPosition(motion.Incoming->Position() - Along(motion.Axis, apart * motion.Sign));
        motion.Outgoing->GetSceneObject()->SetActive(false);
    }
    // Two panels [A, B] become [B, A]. A panel taken out of the list during the slide is not put
    // back.
    if (std::erase(rectTransforms, motion.Outgoing) > 0) {
        rectTransforms.push_back(motion.Outgoing);
    }
    // Cleared last, so a Slide requested while the panel is being switched off is still dropped.
    m_IsSliding = false;
}

void ContentSlider::RegisterType() {
    Reflect::Enum<SlideDirection>().Values({"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    Reflect::Class<ContentSlider>()
        .Base<Engine::Component>()
        .Field("rectTransforms", &ContentSlider::rectTransforms)
        .Field("m_SlideFrame", &ContentSlider::m_SlideFrame);
}

} // namespace KVN
