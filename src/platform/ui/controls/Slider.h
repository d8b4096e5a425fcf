#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"
#include "platform/ui/controls/Track.h"

namespace Engine {

/// Picks a number from a range. It drives the anchors of its fill and its handle, or the amount of a filled image.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    [[nodiscard]] virtual float Value() const { return m_Value; }
    /// The player's changes come through here too.
    virtual void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    [[nodiscard]] float NormalizedValue() const { return Math::InverseLerp(m_MinValue, m_MaxValue, Value()); }
    void SetNormalizedValue(float share) { SetValue(Math::Lerp(m_MinValue, m_MaxValue, share)); }
    Base::Event<float> ValueChanged;

    [[nodiscard]] float MinValue() const noexcept { return m_MinValue; }
    void SetMinValue(float value) { SetSetting(m_MinValue, value); }
    [[nodiscard]] float MaxValue() const noexcept { return m_MaxValue; }
    void SetMaxValue(float value) { SetSetting(m_MaxValue, value); }
    [[nodiscard]] bool WholeNumbers() const noexcept { return m_WholeNumbers; }
    void SetWholeNumbers(bool whole) { SetSetting(m_WholeNumbers, whole); }
    [[nodiscard]] TrackDirection Direction() const noexcept { return m_Direction; }
    void SetDirection(TrackDirection direction) { SetSetting(m_Direction, direction); }
    [[nodiscard]] Ref<RectTransform> FillRect() const noexcept { return m_FillRect; }
    void SetFillRect(RectTransform* rect) { SetSetting(m_FillRect, rect); }
    [[nodiscard]] Ref<RectTransform> HandleRect() const noexcept { return m_HandleRect; }
    void SetHandleRect(RectTransform* rect) { SetSetting(m_HandleRect, rect); }

    void OnPointerDown(PointerEventData& event) override;
    void OnInitializePotentialDrag(PointerEventData& event) override { event.UseDragThreshold = false; }
    void OnDrag(PointerEventData& event) override;
    void OnMove(MoveEventData& event) override;

    static void RegisterType();

protected:
    void OnEnable() override;
    /// Rounds if need be, clamps, stores and shows the value.
    void Set(float value, bool notify);

    float m_Value = 0;

private:
    template <class T>
    void SetSetting(T& field, const std::type_identity_t<T>& value) {
        field = value;
        Set(m_Value, true);
    }

    void UpdateVisuals();
    void FollowPointer(const PointerEventData& event);

    float m_MinValue = 0;
    float m_MaxValue = 1;
    bool m_WholeNumbers = false;
    TrackDirection m_Direction = TrackDirection::LeftToRight;
    Ref<RectTransform> m_FillRect;
    Ref<RectTransform> m_HandleRect;
    /// From the value's place on the track to where the handle was taken hold of.
    float m_Grip = 0;
};

} // namespace Engine
