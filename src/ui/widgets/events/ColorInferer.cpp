#include "ui/widgets/events/ColorInferer.h"

#include "base/reflect/Class.h"
#include "platform/ui/graphics/Graphic.h"
#include "ui/widgets/events/EventTriggerListener.h"

namespace KVN {

void ColorInferer::OnStart() {
    const auto listener = GetComponent<EventTriggerListener>();
    if (!listener) {
        return;
    }
    const auto paint = [this](Engine::Color ColorInferer::* color) {
        return [this, color](Engine::Ref<Engine::SceneObject>, Engine::BaseEventData&) {
            if (target) {
                target->SetColor(this->*color);
            }
        };
    };
    listener->onSelect().Add({this, paint(&ColorInferer::onSelectColor)});
    listener->onDeselect().Add({this, paint(&ColorInferer::deSelectColor)});
}

void ColorInferer::RegisterType() {
    Reflect::Class<ColorInferer>()
        .Base<Engine::Component>()
        .Field("target", &ColorInferer::target)
        .Field("onSelectColor", &ColorInferer::onSelectColor)
        .Field("deSelectColor", &ColorInferer::deSelectColor);
}

} // namespace KVN
