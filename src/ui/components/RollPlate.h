#pragma once

#include "platform/engine/SceneObject.h"
#include "platform/ui/input/EventHandlers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Button;
}

namespace KVN {

/// A selection wheel of equal slices, each with a button and a view. Dragging turns it about its centre, and it snaps
/// to the nearest slice. Without a plate, a view or a slice it does nothing.
class RollPlate final : public Engine::Component,
                        public Engine::IBeginDragHandler,
                        public Engine::IDragHandler,
                        public Engine::IEndDragHandler {
public:
    std::vector<Engine::Ref<Engine::SceneObject>> Buttons;
    std::vector<Engine::Ref<Engine::SceneObject>> views;
    /// What turns.
    Engine::Ref<Engine::SceneObject> rollPlate;
    /// The children of a button that, once it is chosen, are shown and kept upright.
    std::string mButtonName = "Text";
    std::string mButtonIcon = "Icon";
    /// How the views shrink while the wheel is shown.
    Engine::Vector2 sizeScale{1};
    Engine::Ref<Engine::Button> BtnHide;
    /// There may be more than views.
    int32_t slices = 0;

    void OnBeginDrag(Engine::PointerEventData& event) override;
    void OnDrag(Engine::PointerEventData& event) override;
    void OnEndDrag(Engine::PointerEventData& event) override;

    static void RegisterType();

private:
    void OnStart() override;
    void OnEnable() override;

    /// Radians, clockwise from straight up.
    [[nodiscard]] float AngleOf(const Engine::PointerEventData& event) const;
    [[nodiscard]] Engine::Ref<Engine::Button> ButtonAt(size_t index) const;
    void Mark(size_t index, bool chosen);
    void ShowView(size_t index);
    void ResizeViews(Engine::Vector2 size);
    void HideWheel();

    bool m_IsRunning = false;
    Engine::Vector2 m_ScreenPos{0};
    Engine::Vector2 m_BigViewSize{0};
    float m_BeginAngle = 0;
    float m_LastAngle = 0;
    /// The slice that the plate stands at, which may have no view.
    size_t m_CurrentRollIndex = 1;
    size_t m_ShownIndex = 1;
};

} // namespace KVN
