#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"
#include "platform/ui/controls/Track.h"

namespace Engine {

/// A handle that is dragged along its parent. A press beside the handle moves it a page that way.
class Scrollbar : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    /// From 0 to 1.
    [[nodiscard]] float Value() const noexcept { return m_Value; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    Base::Event<float> ValueChanged;

    /// The handle's share of the track.
    [[nodiscard]] float Size() const noexcept { return m_Size; }
    void SetSize(float size);
    [[nodiscard]] TrackDirection Direction() const noexcept { return m_Direction; }
    void SetDirection(TrackDirection direction);
    [[nodiscard]] Ref<RectTransform> HandleRect() const noexcept { return m_HandleRect; }
    void SetHandleRect(RectTransform* rect);

    void OnPointerDown(PointerEventData& event) override;
    void OnInitializePotentialDrag(PointerEventData& event) override { event.UseDragThreshold = false; }
    void OnDrag(PointerEventData& event) override;
    void OnMove(MoveEventData& event) override;

    static void RegisterType();

protected:
    void OnEnable() override;

private:
    [[nodiscard]] float HandleStart() const noexcept { return m_Value * (1 - m_Size); }
    void MoveHandleTo(float start);
    void UpdateVisuals();

    float m_Value = 0;
    float m_Size = 0.2f;
    TrackDirection m_Direction = TrackDirection::LeftToRight;
    Ref<RectTransform> m_HandleRect;
    /// From the handle's start to where it was taken hold of.
    float m_Grip = 0;
};

} // namespace Engine
