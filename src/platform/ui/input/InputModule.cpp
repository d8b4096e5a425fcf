/*
 * Turns pointer and key input into events in passes. Process repeats RunPass, which handles the
 * touches, or the mouse when there are none, and then the keys at most once a frame. What a
 * pointer has pressed, dragged or hovered stays in m_Pointers between passes, so a release in a
 * later frame finds its press. For each pointer the order is position, hit test, hover, press or
 * drag, release. Handlers run in the middle of this, so Process and CancelPointers leave only a
 * flag when called from one, and the Pointer references in use stay valid.
 */
#include "platform/ui/input/InputModule.h"

#include "base/ScopeExit.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/input/EventSystem.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace Engine {
namespace {

/// Bounds a handler that asks for another pass each time it runs; what it queued is read in the next frame.
constexpr int MaxPassesAtOnce = 4;

std::optional<MoveDirection> DirectionOf(KeyCode key) {
    switch (key) {
    case KeyCode::LeftArrow:
        return MoveDirection::Left;
    case KeyCode::UpArrow:
        return MoveDirection::Up;
    case KeyCode::RightArrow:
        return MoveDirection::Right;
    case KeyCode::DownArrow:
        return MoveDirection::Down;
    default:
        return std::nullopt;
    }
}

bool Contains(const std::vector<Ref<SceneObject>>& objects, const Ref<SceneObject>& object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

} // namespace

Ref<InputSource> InputModule::Source() {
    if (m_Override) {
        return m_Override;
    }
    // Added on first use and then kept, so a module with an override from the start adds none.
    if (!m_PlainSource) {
        m_PlainSource = GetSceneObject()->AddComponent<InputSource>();
    }
    return m_PlainSource;
}

void InputModule::Process() {
    // Set before the early return, so that a call from a handler makes the loop already running
    // take another pass.
    m_WantsAnotherPass = true;
    m_System = GetComponent<EventSystem>();
    if (m_Processing || !m_System) {
        return;
    }
    {
        m_Processing = true;
        // Clears the flag however the block is left, and before the cancel below, which would
        // otherwise only postpone itself again.
        const Base::ScopeExit done([this] { m_Processing = false; });
        // The request is cleared before the pass runs, so one made during the pass is still there
        // at the next check. A wanted cancel stops further passes.
        for (int pass = 0; pass < MaxPassesAtOnce && !m_WantsCancel && std::exchange(m_WantsAnotherPass, false);
             ++pass) {
            RunPass();
        }
    }
    if (m_WantsCancel) {
        CancelPointers();
    }
}

// Answers from the last hover, without a new hit test; an unknown id gives false.
bool InputModule::IsPointerOverObject(int pointerId) const {
    const auto pointer = m_Pointers.find(pointerId);
    return pointer != m_Pointers.end() && pointer->second.Event.PointerEnter;
}

void InputModule::CancelPointers() {
    // A pass in progress still works on them.
    m_WantsCancel = m_Processing;
    if (m_Processing) {
        return;
    }
    // The map is emptied first: a handler that gets back into this module meets no pointers, and
    // cannot change the map being walked.
    for (auto& [id, pointer] : std::exchange(m_Pointers, {})) {
        Release(pointer, true);
        Hover(pointer, nullptr);
    }
}

void InputModule::RunPass() {
    const Ref<InputSource> source = Source();
    const int touches = source->TouchCount();
    // The count is asked again before each touch, as a handler may have changed it. The first
    // count alone decides about the mouse, so touches that vanish midway do not bring it in.
    for (int i = 0; i < touches && source && i < source->TouchCount(); ++i) {
        ProcessTouch(source->GetTouch(i));
    }
    if (touches == 0 && source->MousePresent()) {
        ProcessMouse(*source);
    }
    // Later passes in the same frame find the frame already stored and skip the keys, so no
    // keystroke is delivered twice.
    if (m_System && std::exchange(m_KeysFrame, Time::FrameCount()) != Time::FrameCount()) {
        ProcessKeys();
    }
}

void InputModule::ProcessKeys() {
    // Shared by all but the moves: once a handler uses it, even for UpdateSelected, the remaining
    // keystrokes are dropped. Each move has its own event, so using that one stops nothing.
    BaseEventData event;
    Events::Send(m_System->Selected(), EventKind::UpdateSelected, event);
    for (const Keystroke& stroke : Input::Keystrokes()) {
        if (event.Used || !m_System) {
            return;
        }
        if (const auto direction = DirectionOf(stroke.Key)) {
            // The selection is read anew for each stroke, so a second arrow in one frame starts
            // from what the first selected.
            MoveEventData move;
            move.Direction = *direction;
            Events::Send(m_System->Selected(), EventKind::Move, move);
        } else if (stroke.Key == KeyCode::Return && Input::WentDown(stroke.Key)) {
            Events::Send(m_System->Selected(), EventKind::Submit, event);
        } else if (stroke.Key == KeyCode::Escape && Input::WentDown(stroke.Key)) {
            Events::Bubble(m_System->Selected(), EventKind::Cancel, event);
        }
    }
}

void InputModule::ProcessTouch(const Touch& touch) {
    Pointer& pointer = PointerAt(touch.FingerId, touch.Position);
    Raycast(pointer.Event);
    Hover(pointer, pointer.Event.CurrentRaycast.Target);
    // A touch that reports Began while already pressed counts as a drag, not as a second press.
    if (touch.Phase == TouchPhase::Began && !pointer.Pressed) {
        Press(pointer);
    } else if (touch.Phase != TouchPhase::Canceled) {
        Drag(pointer);
    }
    // The entry goes last, since Release and Hover still work on it. A later touch with the same
    // id starts afresh, with no movement.
    if (touch.IsOver()) {
        Release(pointer, touch.Phase == TouchPhase::Canceled);
        Hover(pointer, nullptr);
        m_Pointers.erase(touch.FingerId);
    }
}

void InputModule::ProcessMouse(InputSource& source) {
    // Asked before PointerAt creates the entry. It makes the first pass hover although the
    // movement is still zero.
    const bool isNew = !m_Pointers.contains(PointerEventData::LeftMouseId);
    const Vector2 position = source.MousePosition();
    const Vector2 scroll = source.ScrollDelta();
    // All are read before any handler runs: a click that one of them queues belongs to the next pass.
    const auto read = [&](MouseButton button) {
        return std::tuple{button, source.WentDown(button), source.WentUp(button)};
    };
    for (const auto& [button, down, up] :
         {read(MouseButton::Left), read(MouseButton::Right), read(MouseButton::Middle)}) {
        // Each button has its own pointer, so that presses and drags with different buttons do not
        // mix.
        Pointer& pointer = PointerAt(PointerEventData::LeftMouseId - static_cast<int>(button), position);
        PointerEventData& event = pointer.Event;
        event.Button = button;
        event.ScrollDelta = scroll;

        // The left button's pointer is the one that hovers and scrolls.
        const bool scrolls = event.IsPrimary() && scroll != Vector2(0);
        // The other buttons' pointers matter only while pressed; skipping them otherwise saves
        // their hit tests.
        const bool moves = (event.IsPrimary() || pointer.Pressed) && (isNew || event.Delta != Vector2(0));
        if (!down && !up && !scrolls && !moves) {
            continue;
        }
        Raycast(event);
        if (event.IsPrimary()) {
            Hover(pointer, event.CurrentRaycast.Target);
        }
        if (down) {
            // Ends a press whose release was never seen; without one it does nothing. Down and up
            // in one pass go through Press and then Release, so a fast click is not lost.
            Release(pointer, true);
            Press(pointer);
        } else {
            Drag(pointer);
        }
        if (up) {
            Release(pointer, false);
        }
        if (scrolls) {
            Events::Bubble(event.CurrentRaycast.Target, EventKind::Scroll, event);
        }
    }
}

InputModule::Pointer& InputModule::PointerAt(int id, Vector2 position) {
    // Keeps an existing entry as it is. References to entries outlast the insertion of others, as
    // std::map does not move them.
    const auto [entry, isNew] = m_Pointers.try_emplace(id);
    PointerEventData& event = entry->second.Event;
    event.PointerId = id;
    event.Used = false;
    // Must come before the position is overwritten: from (10, 10) to (14, 10) gives (4, 0). A new
    // pointer gets zero, not a jump from the origin.
    event.Delta = isNew ? Vector2(0) : position - event.Position;
    event.Position = position;
    return entry->second;
}

void InputModule::Raycast(PointerEventData& event) {
    m_Hits.clear();
    if (m_System) {
        m_System->RaycastAll(event, m_Hits);
    }
    // The first hit counts as the one under the pointer; with no hit or no event system the result
    // is empty.
    event.CurrentRaycast = m_Hits.empty() ? RaycastResult{} : m_Hits.front();
}

void InputModule::Press(Pointer& pointer) {
    PointerEventData& event = pointer.Event;
    const Ref<SceneObject> target = event.CurrentRaycast.Target;
    pointer.Pressed = true;
    event.Delta = Vector2(0);
    event.PressPosition = event.Position;
    event.PressRaycast = event.CurrentRaycast;
    event.EligibleForClick = true;
    // Set before InitializePotentialDrag is sent, so that its handler can still turn the threshold
    // off.
    event.UseDragThreshold = true;
    // Deselecting comes before PointerDown, so a selection made by that handler is not undone.
    if (m_System && Events::FindHandler(target, EventKind::Select) != m_System->Selected()) {
        m_System->SetSelected(nullptr, event);
    }
    const Ref<SceneObject> pressed = Events::Bubble(target, EventKind::PointerDown, event);
    event.PointerClick = Events::FindHandler(target, EventKind::PointerClick);
    // If nothing took the PointerDown, the click handler stands in as the pressed object and gets
    // the PointerUp.
    event.PointerPress = pressed ? pressed : event.PointerClick;
    event.PointerDrag = Events::FindHandler(target, EventKind::Drag);
    Events::Send(event.PointerDrag, EventKind::InitializePotentialDrag, event);
}

void InputModule::Drag(Pointer& pointer) {
    PointerEventData& event = pointer.Event;
    if (!pointer.Pressed || !event.PointerDrag || event.Delta == Vector2(0) || !m_System) {
        return;
    }
    if (!event.Dragging) {
        const auto threshold = static_cast<float>(m_System->DragThreshold());
        // Measured from where the press began, so slow movement adds up: with a threshold of 10,
        // being 6 away does nothing and 12 away begins the drag.
        if (event.UseDragThreshold && glm::distance(event.Position, event.PressPosition) < threshold) {
            return;
        }
        Events::Send(event.PointerDrag, EventKind::BeginDrag, event);
        event.Dragging = true;
        // Dragging a list lets go of the button on which the drag began.
        if (event.PointerPress != event.PointerDrag) {
            Events::Send(event.PointerPress, EventKind::PointerUp, event);
            // Leaves Release no object to send a second PointerUp to.
            event.PointerPress = nullptr;
            event.EligibleForClick = false;
        }
    }
    Events::Send(event.PointerDrag, EventKind::Drag, event);
}

void InputModule::Release(Pointer& pointer, bool canceled) {
    // Clearing the flag first makes a second release harmless, also one that a handler causes.
    if (!std::exchange(pointer.Pressed, false)) {
        return;
    }
    PointerEventData& event = pointer.Event;
    const Ref<SceneObject> target = canceled ? nullptr : event.CurrentRaycast.Target;
    Events::Send(event.PointerPress, EventKind::PointerUp, event);
    // Handlers are compared, not the objects hit, so press and release may fall on different
    // objects that lead to one handler.
    if (event.EligibleForClick && event.PointerClick == Events::FindHandler(target, EventKind::PointerClick)) {
        Events::Send(event.PointerClick, EventKind::PointerClick, event);
    }
    if (event.Dragging) {
        Events::Bubble(target, EventKind::Drop, event);
        Events::Send(event.PointerDrag, EventKind::EndDrag, event);
    }
    event.EligibleForClick = event.Dragging = false;
    // Cleared only now, so that the handlers above can still read what was pressed and dragged.
    event.PointerPress = event.PointerClick = event.PointerDrag = nullptr;
}

// Tells only the objects whose state changes: going from B to its sibling C under A, the chains
// are B, A and C, A, so B gets the exit, C the enter and A nothing.
void InputModule::Hover(Pointer& pointer, SceneObject* target) {
    PointerEventData& event = pointer.Event;
    if (event.PointerEnter == Ref(target)) {
        return;
    }
    std::vector<Ref<SceneObject>> chain;
    for (const Transform* node = target ? target->GetTransform().Get() : nullptr; node; node = node->Parent()) {
        chain.push_back(node->GetSceneObject());
    }
    // The new state is stored before any event is sent, and as a copy, because the loops below
    // still walk the chain.
    const auto before = std::exchange(pointer.Hovered, chain);
    event.PointerEnter = target;
    for (const Ref<SceneObject>& left : before) {
        if (!Contains(chain, left)) {
            Events::Send(left, EventKind::PointerExit, event);
        }
    }
    for (const Ref<SceneObject>& entered : chain) {
        if (!Contains(before, entered)) {
            Events::Send(entered, EventKind::PointerEnter, event);
        }
    }
}

} // namespace Engine
