#pragma once

#include "platform/engine/Ref.h"
#include "platform/ui/input/Input.h"

namespace Engine {

class Camera;
class SceneObject;

struct RaycastResult {
    /// Null when nothing was hit.
    Ref<SceneObject> Target;
    /// Null on an overlay canvas.
    Ref<Camera> EventCamera;
    Vector2 ScreenPosition{0};
    int SortingLayer = 0;
    int SortingOrder = 0;
};

/// What comes with an event. Anyone may make or copy one; the event system reuses its own, so keep a copy.
struct BaseEventData {
    BaseEventData() = default;
    BaseEventData(const BaseEventData&) = default;
    BaseEventData& operator=(const BaseEventData&) = default;
    virtual ~BaseEventData() = default;

    /// Set by a handler of UpdateSelected that has taken this frame's keys, so that they do not also navigate.
    bool Used = false;
};

enum class MoveDirection { Left, Up, Right, Down };

struct MoveEventData : BaseEventData {
    MoveDirection Direction = MoveDirection::Left;
};

/// The state of one finger or mouse button.
struct PointerEventData : BaseEventData {
    /// Fingers count from 0. The right and middle buttons are -2 and -3.
    static constexpr int LeftMouseId = -1;

    int PointerId = LeftMouseId;
    /// Left for a finger.
    MouseButton Button = MouseButton::Left;
    Vector2 Position{0};
    Vector2 Delta{0};
    Vector2 PressPosition{0};
    Vector2 ScrollDelta{0};
    RaycastResult CurrentRaycast;
    RaycastResult PressRaycast;

    /// The objects that it is over, that took the press, that would take the click and that takes the drag.
    Ref<SceneObject> PointerEnter;
    Ref<SceneObject> PointerPress;
    Ref<SceneObject> PointerClick;
    Ref<SceneObject> PointerDrag;

    bool EligibleForClick = false;
    bool Dragging = false;
    /// A handler of InitializePotentialDrag clears it to have the drag begin with the first movement.
    bool UseDragThreshold = true;

    [[nodiscard]] bool IsPrimary() const noexcept { return Button == MouseButton::Left; }
    [[nodiscard]] const Ref<Camera>& PressEventCamera() const noexcept { return PressRaycast.EventCamera; }
    [[nodiscard]] const Ref<Camera>& EnterEventCamera() const noexcept { return CurrentRaycast.EventCamera; }
};

} // namespace Engine
