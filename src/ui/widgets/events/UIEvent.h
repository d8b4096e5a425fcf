#pragma once

#include "base/Event.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/input/EventHandlers.h"

#include <cstdint>

namespace KVN {

enum class EventTriggerType : int32_t {
    Up,
    Down,
    Click,
    BeginDrag,
    Drag,
    EndDrag,
    Select,
    Deselect,
    LongPressBegin,
    LongPressInProgress,
    LongPressInterrupt,
    LongPressEnd,
    /// The number of types; names no event.
    NumEventTrigger,
};

/// Handlers get the listener's scene object. The event data is good for the call only.
using UIEvent = Base::Event<Engine::Ref<Engine::SceneObject>, Engine::PointerEventData&>;
using BaseEvent = Base::Event<Engine::Ref<Engine::SceneObject>, Engine::BaseEventData&>;

} // namespace KVN
