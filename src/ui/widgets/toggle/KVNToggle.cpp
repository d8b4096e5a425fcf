/*
 * Registers a plain toggle type for layouts, and a component that switches two lists of objects in
 * opposite directions from one flag.
 */
#include "ui/widgets/toggle/KVNToggle.h"

#include "base/reflect/Class.h"
#include "ui/helpers/SetAllActive.h"

namespace KVN::UI {

void KVNToggle::RegisterType() {
    Reflect::Class<KVNToggle>().Base<Engine::Toggle>();
}

void KVNToggleExpand::RefreshChildrenActiveState(bool isOn) {
    SetAllActive(ControlChildsOn, isOn);
    SetAllActive(ControlChildsOff, !isOn);
}

// The method is registered by name along with both lists, so that data can refer to it.
void KVNToggleExpand::RegisterType() {
    Reflect::Class<KVNToggleExpand>()
        .Base<Engine::Component>()
        .Field("ControlChildsOn", &KVNToggleExpand::ControlChildsOn)
        .Field("ControlChildsOff", &KVNToggleExpand::ControlChildsOff)
        .Method("RefreshChildrenActiveState", &KVNToggleExpand::RefreshChildrenActiveState);
}

} // namespace KVN::UI
