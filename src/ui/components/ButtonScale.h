#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"

#include <cstdint>
#include <string>

namespace Engine {
class RectTransform;
}

namespace KVN::UI {

/// A button that shrinks while pressed, bounces back, plays a sound, and is grey while it is not interactable.
/// Its clicks come from the EventTriggerListener that it adds to its object.
class ButtonScale : public Engine::Selectable {
public:
    enum class ButtonState : int32_t { NORMAL, PRESSED, RELEASE, CANCEL };

    /// Both are raised with the new value, before the button takes it.
    Base::Event<bool> buttonInteractiveChanged;
    Base::Event<bool> buttonFacadedChanged;

    Engine::Vector3 normal{1};
    Engine::Vector3 pressed{0.85f};
    float durationPress = 0.1f;
    bool unscaleTime = false;
    /// The overshoot of the bounce.
    float boundValue = 0.15f;
    float durationBound = 0.15f;
    bool enableBound = true;
    std::string clickAudioEvent = "Play_ui_general_click";
    /// What is scaled, when not the button itself.
    Engine::Ref<Engine::RectTransform> controlTarget;

    [[nodiscard]] bool interactable() const noexcept { return Interactable(); }
    /// Unlike the selectable's own, it raises the events and sets the grey look.
    void SetInteractable(bool value);
    [[nodiscard]] bool IsGrey() const noexcept { return m_IsGrey; }
    void SetIsGrey(bool grey);
    /// Changes only the material of the KVNImage on its object.
    void SetGrey(bool setGrey);
    /// Raises both events with the present values.
    void ForceUpdateEvent();
    void StopClickAnim();

    void OnPointerDown(Engine::PointerEventData& event) override;
    void OnPointerUp(Engine::PointerEventData& event) override;
    void OnPointerExit(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    [[nodiscard]] Engine::Ref<Engine::Transform> Scaled() const;
    void Play(ButtonState state);

    bool m_IsGrey = false;
    ButtonState m_CurState = ButtonState::NORMAL;
};

} // namespace KVN::UI
