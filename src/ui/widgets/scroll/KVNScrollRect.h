#pragma once

#include "base/Delegate.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/input/Events.h"

namespace KVN::UI {

/// A scroll view that can be frozen, can share its drags with the views around it, and reports them.
class KVNScrollRect : public Engine::ScrollView {
public:
    using DragCallback = Base::Delegate<void(Engine::PointerEventData&)>;

    /// When off, each drag also goes to the nearest ancestor that takes drags.
    bool handleDrag = true;
    bool scrollable = true;
    DragCallback onBeginDrag;
    DragCallback onDrag;
    DragCallback onEndDrag;

    [[nodiscard]] bool IsDragging() const noexcept { return m_IsDragging; }

    void OnInitializePotentialDrag(Engine::PointerEventData& event) override;
    void OnBeginDrag(Engine::PointerEventData& event) override;
    void OnDrag(Engine::PointerEventData& event) override;
    void OnEndDrag(Engine::PointerEventData& event) override;

    /// These move this view alone: nothing is passed on or reported, and IsDragging stays as it is.
    void OnBeginDragBase(Engine::PointerEventData& eventData);
    void OnDragBase(Engine::PointerEventData& eventData);
    void OnEndDragBase(Engine::PointerEventData& eventData);

    void SetHorizontalValue(float value) { SetNormalizedPosition(Engine::HorizontalAxis, value); }
    void SetVerticalValue(float value) { SetNormalizedPosition(Engine::VerticalAxis, value); }
    /// Scrolls until a world position lies `offset` world units inside the left or top edge, as far as the ends allow.
    /// The viewport's pivot must be at its centre. Content that fits the viewport stays where it is.
    void SetHorizontalNormalizedPositionToNodePosition(Engine::Vector3 position, int offset);
    void SetVerticalNormalizedPositionToNodePosition(Engine::Vector3 position, int offset);

    static void RegisterType();

protected:
    void OnDisable() override;

private:
    void Announce(Engine::EventKind kind, const DragCallback& callback, Engine::PointerEventData& event);
    void ScrollToWorldPosition(Engine::Axis axis, Engine::Vector3 position, int offset);

    bool m_IsDragging = false;
};

} // namespace KVN::UI
