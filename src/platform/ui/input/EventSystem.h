#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/input/Events.h"

#include <vector>

namespace Engine {

class InputModule;

/// Keeps the selection and has its input module, which it adds to its object, deliver input in every frame.
class EventSystem final : public Component {
public:
    /// Of those enabled, the one enabled first; the others wait. Null when there is none.
    [[nodiscard]] static Ref<EventSystem> Current() noexcept;
    [[nodiscard]] Ref<InputModule> CurrentInputModule() const;

    /// Replaces `results` with all that lies under the event's position, topmost first.
    void RaycastAll(const PointerEventData& event, std::vector<RaycastResult>& results) const;
    [[nodiscard]] bool IsPointerOverObject(int pointerId = PointerEventData::LeftMouseId) const;

    [[nodiscard]] Ref<SceneObject> Selected() const noexcept { return m_Selected; }
    /// Sends Deselect, then Select. Ignored from inside either.
    void SetSelected(SceneObject* object);
    void SetSelected(SceneObject* object, BaseEventData& cause);

    /// How far a pressed pointer moves, in pixels, before it drags.
    [[nodiscard]] int DragThreshold() const noexcept { return m_DragThreshold; }
    void SetDragThreshold(int pixels) noexcept { m_DragThreshold = pixels; }

    static void RegisterType();

private:
    void AddRequiredComponents(SceneObject& owner) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    int m_DragThreshold = 10;
    Ref<SceneObject> m_Selected;
    bool m_ChangingSelection = false;
};

} // namespace Engine
