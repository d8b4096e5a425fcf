#pragma once

#include "platform/ui/input/Events.h"
#include "platform/ui/input/InputSource.h"

#include <map>
#include <vector>

namespace Engine {

class EventSystem;

/// Turns touches, or without any the mouse, and the keys into events. While nothing moves it does no hit test.
class InputModule final : public Component {
public:
    /// The override while there is one, else a plain source.
    [[nodiscard]] Ref<InputSource> Source();
    void SetSourceOverride(InputSource* source) noexcept { m_Override = source; }

    /// Reads the source and delivers now. Called from a handler, it runs once the pass in progress is over.
    void Process();
    [[nodiscard]] bool IsPointerOverObject(int pointerId) const;
    /// Ends every press, drag and hover, with no click and no drop.
    void CancelPointers();

    static void RegisterType();

private:
    struct Pointer {
        PointerEventData Event;
        /// The object under it and those above, innermost first.
        std::vector<Ref<SceneObject>> Hovered;
        bool Pressed = false;
    };

    void OnDisable() override { CancelPointers(); }

    void RunPass();
    void ProcessKeys();
    void ProcessTouch(const Touch& touch);
    void ProcessMouse(InputSource& source);
    Pointer& PointerAt(int id, Vector2 position);
    void Raycast(PointerEventData& event);
    void Press(Pointer& pointer);
    void Drag(Pointer& pointer);
    static void Release(Pointer& pointer, bool canceled);
    static void Hover(Pointer& pointer, SceneObject* target);

    Ref<EventSystem> m_System;
    Ref<InputSource> m_Override;
    Ref<InputSource> m_PlainSource;
    std::map<int, Pointer> m_Pointers;
    std::vector<RaycastResult> m_Hits;
    int m_KeysFrame = -1;
    bool m_Processing = false;
    bool m_WantsAnotherPass = false;
    bool m_WantsCancel = false;
};

} // namespace Engine
