/*
 * Turns a finished drag into one of four slide directions. OnStart hooks BeginDrag and EndDrag to
 * the listener on this object and to those in dragTriggers, and all of them share one start
 * position. EndDrag compares the distance moved with a share of this object's own size, whichever
 * listener the drag came from.
 */
#include "ui/widgets/slide/SlideEventTrigger.h"

#include "base/reflect/Class.h"
#include "ui/widgets/events/EventTriggerListener.h"

#include <cmath>

namespace KVN {

void SlideEventTrigger::AddRequiredComponents(Engine::SceneObject& owner) {
    UIComponent::AddRequiredComponents(owner);
    owner.GetOrAddComponent<EventTriggerListener>();
}

void SlideEventTrigger::OnStart() {
    ListenTo(GetComponent<EventTriggerListener>());
    for (const auto& listener : dragTriggers) {
        ListenTo(listener);
    }
}

void SlideEventTrigger::ListenTo(EventTriggerListener* listener) {
    // Empty entries in dragTriggers are passed over.
    if (listener) {
        listener->AddListener(EventTriggerType::BeginDrag, {this, &SlideEventTrigger::BeginDrag});
        listener->AddListener(EventTriggerType::EndDrag, {this, &SlideEventTrigger::EndDrag});
    }
}

void SlideEventTrigger::BeginDrag(Engine::Ref<Engine::SceneObject> /*source*/, Engine::PointerEventData& event) {
    m_StartPosition = event.Position;
}

void SlideEventTrigger::EndDrag(Engine::Ref<Engine::SceneObject> /*source*/, Engine::PointerEventData& event) {
    if (!OnSlide) {
        return;
    }
    const Engine::Vector2 moved = event.Position - m_StartPosition;
    // A 400 by 200 rect with ratio 0.25 needs 100 across or 50 up or down.
    const Engine::Vector2 needed = GetRectTransform()->GetRect().Size() * slideRatioThreshold;
    // Horizontal is tested first and wins when both suffice: by those numbers (120, -180) is
    // LeftToRight, while (60, -80) is TopToBottom. A shorter drag reports nothing. With ratio 0
    // this test always passes, so no vertical slide is reported.
    if (std::abs(moved.x) >= needed.x) {
        OnSlide(moved.x > 0 ? SlideDirection::LeftToRight : SlideDirection::RightToLeft);
    } else if (std::abs(moved.y) >= needed.y) {
        OnSlide(moved.y > 0 ? SlideDirection::BottomToTop : SlideDirection::TopToBottom);
    }
}

void SlideEventTrigger::RegisterType() {
    Reflect::Class<SlideEventTrigger>()
        .Base<Engine::UIComponent>()
        .Field("slideRatioThreshold", &SlideEventTrigger::slideRatioThreshold)
        .Field("dragTriggers", &SlideEventTrigger::dragTriggers);
}

} // namespace KVN
