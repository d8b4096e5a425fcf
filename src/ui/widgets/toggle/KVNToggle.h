#pragma once

#include "platform/ui/controls/Toggle.h"

#include <vector>

namespace KVN::UI {

/// Lets layouts name a framework type.
class KVNToggle : public Engine::Toggle {
public:
    static void RegisterType();
};

/// Shows one set of objects while a toggle is on and another while it is off. Bind it to the toggle's change event.
class KVNToggleExpand : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::RectTransform>> ControlChildsOn;
    std::vector<Engine::Ref<Engine::RectTransform>> ControlChildsOff;

    void RefreshChildrenActiveState(bool isOn);

    static void RegisterType();
};

} // namespace KVN::UI
