#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/input/EventHandlers.h"

#include <cstdint>
#include <string>

namespace KVN::UI {

/// Plays a sound when its object is pressed.
class UIAudio final : public Engine::Component, public Engine::IPointerDownHandler {
public:
    std::string clickAudioEvent;
    /// Played when above 0.
    int32_t clickAudioID = 0;
    /// When clear, the press also goes up to the parents as a click.
    bool DisHandler = true;

    void OnPointerDown(Engine::PointerEventData& event) override;

    static void RegisterType();
};

} // namespace KVN::UI
