#include "ui/widgets/controls/KVNSlider.h"

#include "base/reflect/Class.h"

#include <cmath>

namespace KVN::UI {

float KVNSlider::Value() const {
    return WholeNumbers() ? std::nearbyint(m_Value) : m_Value;
}

void KVNSlider::SetValue(float value) {
    if (!Tween) {
        return Set(value, true);
    }
    TweenHandler.Cancel();
    TweenHandler =
        Engine::Tween::Value(m_Value, value, TweenTime, [this](float step) { Set(step, true); }).SetTarget(this);
}

void KVNSlider::OnDrag(Engine::PointerEventData& event) {
    Slider::OnDrag(event);
    onDrag.Raise();
}

void KVNSlider::OnSelect(Engine::BaseEventData& event) {
    Slider::OnSelect(event);
    onSelect.Raise();
}

void KVNSlider::OnPointerDown(Engine::PointerEventData& event) {
    Slider::OnPointerDown(event);
    onPointerDown.Raise();
}

void KVNSlider::OnPointerUp(Engine::PointerEventData& event) {
    Slider::OnPointerUp(event);
    onPointerUp.Raise();
}

void KVNSlider::RegisterType() {
    Reflect::Class<KVNSlider>()
        .Base<Engine::Slider>()
        .Field("Tween", &KVNSlider::Tween)
        .Field("TweenTime", &KVNSlider::TweenTime);
}

} // namespace KVN::UI
