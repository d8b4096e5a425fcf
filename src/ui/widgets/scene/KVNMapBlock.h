#pragma once

#include "platform/ui/canvas/UIComponent.h"

namespace Framework::Script::UI {

/// Tells the game's map which gestures over this object it must leave alone.
class KVNMapBlock : public Engine::UIComponent {
public:
    bool BlockMapClick = true;
    bool BlockMapDrag = true;
};

} // namespace Framework::Script::UI
