/*
 * Turns a press into up to two sounds, one chosen by event name and one by number, and may then
 * hand the same event data on to the parent.
 */
#include "ui/components/UIAudio.h"

#include "base/reflect/Class.h"
#include "integrations/audio/GameAudio.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/input/Events.h"

namespace KVN::UI {

void UIAudio::RegisterType() {
    Reflect::Class<UIAudio>()
        .Base<Engine::Component>()
        .Field("clickAudioEvent", &UIAudio::clickAudioEvent)
        .Field("clickAudioID", &UIAudio::clickAudioID)
        .Field("DisHandler", &UIAudio::DisHandler);
}

void UIAudio::OnPointerDown(Engine::PointerEventData& event) {
    if (!clickAudioEvent.empty()) {
        ::Render::GameAudio::PlayEvent(clickAudioEvent);
    }
    // Independent of the event above: with both set, both are played.
    if (clickAudioID > 0) {
        ::Render::GameAudio::PlayAudio(clickAudioID);
    }
    // Bubbling starts at the parent, so this object is not where the click begins. A root object
    // has nowhere to send it.
    if (const auto parent = GetTransform()->Parent(); parent && !DisHandler) {
        Engine::Events::Bubble(parent->GetSceneObject(), Engine::EventKind::PointerClick, event);
    }
}

} // namespace KVN::UI
