#pragma once

#include "platform/ui/input/EventHandlers.h"

namespace Engine {

/// One for each handler interface.
enum class EventKind {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll,
    UpdateSelected,
    Select,
    Deselect,
    Move,
    Submit,
    Cancel,
};

/// Delivery to the active, enabled components of an object. A null object takes nothing, and a handler that throws is
/// logged, as is data of the wrong class for the kind.
namespace Events {

/// To that object alone. Says whether it had a handler.
bool Send(SceneObject* target, EventKind kind, BaseEventData& event);
/// To the nearest object, from `start` upward, that has a handler. Answers that object.
Ref<SceneObject> Bubble(SceneObject* start, EventKind kind, BaseEventData& event);
/// The object that Bubble would deliver to.
[[nodiscard]] Ref<SceneObject> FindHandler(SceneObject* start, EventKind kind);

} // namespace Events
} // namespace Engine
