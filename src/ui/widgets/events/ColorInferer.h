#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Engine {
class Graphic;
}

namespace KVN {

/// Recolours a graphic when the EventTriggerListener on its object is selected or deselected.
class ColorInferer : public Engine::Component {
public:
    Engine::Ref<Engine::Graphic> target;
    Engine::Color onSelectColor = Engine::Color::Clear();
    Engine::Color deSelectColor = Engine::Color::Clear();

    static void RegisterType();

protected:
    void OnStart() override;
};

} // namespace KVN
