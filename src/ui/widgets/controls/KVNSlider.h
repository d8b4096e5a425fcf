#pragma once

#include "platform/ui/controls/Slider.h"
#include "platform/ui/tween/Tween.h"

namespace KVN::UI {

/// A slider that can animate its changes, the player's included, and reports how it is handled.
class KVNSlider : public Engine::Slider {
public:
    Base::Event<> onDrag;
    Base::Event<> onSelect;
    Base::Event<> onPointerDown;
    Base::Event<> onPointerUp;
    /// Each step of the animation raises ValueChanged.
    bool Tween = false;
    float TweenTime = 0.3f;
    /// The animation last started.
    Engine::Tween TweenHandler;

    /// With whole numbers, a half goes to the even neighbour.
    [[nodiscard]] float Value() const override;
    void SetValue(float value) override;

    void OnDrag(Engine::PointerEventData& event) override;
    void OnSelect(Engine::BaseEventData& event) override;
    void OnPointerDown(Engine::PointerEventData& event) override;
    void OnPointerUp(Engine::PointerEventData& event) override;

    static void RegisterType();
};

} // namespace KVN::UI
