/*
 * Registers the relay components with reflection, and records a visibility change before passing
 * it on.
 */
#include "core/scene/EventRelays.h"

#include "base/reflect/Class.h"

namespace KVN {

void EngineAnimationEventToCallback::RegisterType() {
    // NewEvent is private, so it is registered by name for the animation event to find it.
    Reflect::Class<EngineAnimationEventToCallback>()
        .Base<Component>()
        .Method("NewEvent", &EngineAnimationEventToCallback::NewEvent)
        .NonPublic();
}

void EngineEventFuncToAction::RegisterType() {
    Reflect::Class<EngineEventFuncToAction>().Base<Component>();
}

void EngineVisibleFuncToAction::OnVisibilityChanged(bool visible) {
    IsVisible = visible;
    Relay(OnEngineVisible, visible);
}

void EngineVisibleFuncToAction::RegisterType() {
    Reflect::Class<EngineVisibleFuncToAction>().Base<Component>();
}

} // namespace KVN
