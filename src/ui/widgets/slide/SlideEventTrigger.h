#pragma once

#include "platform/ui/canvas/UIComponent.h"
#include "ui/widgets/events/UIEvent.h"
#include "ui/widgets/slide/SlideDirection.h"

#include <vector>

namespace KVN {

class EventTriggerListener;

/// Reports a drag that covered enough of its object as a swipe. One that does so on both axes is horizontal.
class SlideEventTrigger : public Engine::UIComponent {
public:
    Base::Delegate<void(SlideDirection)> OnSlide;
    /// The share of its width or height, in its own units, that the drag must cover in pixels.
    float slideRatioThreshold = 0.2f;
    /// Further listeners whose drags count. They are hooked at its start.
    std::vector<Engine::Ref<EventTriggerListener>> dragTriggers;

    static void RegisterType();

protected:
    void AddRequiredComponents(Engine::SceneObject& owner) override;
    void OnStart() override;

private:
    void ListenTo(EventTriggerListener* listener);
    void BeginDrag(Engine::Ref<Engine::SceneObject> source, Engine::PointerEventData& event);
    void EndDrag(Engine::Ref<Engine::SceneObject> source, Engine::PointerEventData& event);

    Engine::Vector2 m_StartPosition{0};
};

} // namespace KVN
