/*
 * Turns pointer events on a button into scale tweens, a click sound and a grey look. A press moves
 * m_CurState to PRESSED, leaving the button turns that into CANCEL, and the release reads the
 * state to choose the closing animation and resets it to NORMAL. Interactability and greyness
 * travel a separate path, where SetInteractable drives SetIsGrey and both raise events on a
 * change.
 */
#include "ui/components/ButtonScale.h"

#include "base/reflect/Class.h"
#include "integrations/audio/GameAudio.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/tween/Tween.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/EventTriggerListenerWithoutDrag.h"
#include "ui/widgets/image/KVNImage.h"

#include <cmath>

namespace KVN::UI {

using Engine::Tween;

void ButtonScale::RegisterType() {
    Reflect::Class<ButtonScale>()
        .Base<Selectable>()
        .Field("normal", &ButtonScale::normal)
        .Field("pressed", &ButtonScale::pressed)
        .Field("durationPress", &ButtonScale::durationPress)
        .Field("unscaleTime", &ButtonScale::unscaleTime)
        .Field("boundValue", &ButtonScale::boundValue)
        .Field("durationBound", &ButtonScale::durationBound)
        .Field("enableBound", &ButtonScale::enableBound)
        .Field("clickAudioEvent", &ButtonScale::clickAudioEvent)
        .Field("controlTarget", &ButtonScale::controlTarget)
        .Field("m_IsGrey", &ButtonScale::m_IsGrey);
}

void ButtonScale::OnCreate() {
    Selectable::OnCreate();
    // One listener is enough: the usual one is added only when the variant without drag is
    // missing.
    if (!GetComponent<EventTriggerListenerWithoutDrag>()) {
        GetSceneObject()->GetOrAddComponent<EventTriggerListener>();
    }
}

// Restores the resting scale, since a button disabled in mid-press gets no closing animation from
// OnPointerUp.
void ButtonScale::OnEnable() {
    Selectable::OnEnable();
    Scaled()->SetLocalScale(normal);
}

void ButtonScale::SetInteractable(bool value) {
    // SetInteractable(false) on a normal button raises buttonInteractiveChanged with false, then,
    // through SetIsGrey, buttonFacadedChanged with true. Repeating the call raises neither.
    if (value != Interactable()) {
        buttonInteractiveChanged.Raise(value);
    }
    Selectable::SetInteractable(value);
    SetIsGrey(!value);
}

void ButtonScale::SetIsGrey(bool grey) {
    if (grey != m_IsGrey) {
        SetGrey(grey);
        buttonFacadedChanged.Raise(grey);
    }
    m_IsGrey = grey;
}

void ButtonScale::SetGrey(bool setGrey) {
    if (const auto image = GetComponent<KVNImage>()) {
        setGrey ? KVNImage::SetSpriteGrey(image) : KVNImage::SetSpriteNormal(image);
    }
}

void ButtonScale::ForceUpdateEvent() {
    buttonInteractiveChanged.Raise(Interactable());
    buttonFacadedChanged.Raise(m_IsGrey);
}

void ButtonScale::StopClickAnim() {
    Tween::CancelAll(Scaled()->GetSceneObject());
}

Engine::Ref<Engine::Transform> ButtonScale::Scaled() const {
    return controlTarget ? Engine::Ref<Engine::Transform>(controlTarget) : GetTransform();
}

void ButtonScale::OnPointerDown(Engine::PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (!Enabled() || !IsInteractable()) {
        return;
    }
    m_CurState = ButtonState::PRESSED;
    Play(m_CurState);
    if (!clickAudioEvent.empty()) {
        ::Render::GameAudio::PlayEvent(clickAudioEvent);
    }
}

void ButtonScale::OnPointerExit(Engine::PointerEventData& event) {
    Selectable::OnPointerExit(event);
    // Nothing is animated yet: the button keeps its pressed scale until the pointer is released.
    // Coming back before that does not restore PRESSED, so the release stays a cancelled one.
    if (Enabled() && m_CurState == ButtonState::PRESSED) {
        m_CurState = ButtonState::CANCEL;
    }
}

void ButtonScale::OnPointerUp(Engine::PointerEventData& event) {
    Selectable::OnPointerUp(event);
    // The state is reset even when the button is disabled, so a stale press cannot animate a later
    // release. NORMAL here means that no press was accepted.
    const ButtonState state = std::exchange(m_CurState, ButtonState::NORMAL);
    if (Enabled() && state != ButtonState::NORMAL) {
        Play(state == ButtonState::PRESSED ? ButtonState::RELEASE : state);
    }
}

void ButtonScale::Play(ButtonState state) {
    // Running tweens go first, or an unfinished press would write the same scale as the new tween.
    StopClickAnim();
    const auto scaleTo = [this](Engine::Vector3 scale, float seconds) {
        return Tween::Scale(*Scaled(), scale, seconds).SetUnscaledTime(unscaleTime);
    };
    if (state == ButtonState::RELEASE && enableBound) {
        // With the defaults, the scale goes to 1.15 in 0.075 s and back to normal in another 0.075
        // s. The peak is counted from 1, not from `normal`, and a negative boundValue gives the
        // same peak.
        const float half = durationBound * 0.5f;
        Tween::Sequence({scaleTo(Engine::Vector3(std::abs(boundValue) + 1), half), scaleTo(normal, half)});
    } else {
        scaleTo(state == ButtonState::PRESSED ? pressed : normal, durationPress);
    }
}

} // namespace KVN::UI
