#include "ui/widgets/toggle/KVNToggle.h"

#include "base/reflect/Class.h"
#include "ui/helpers/UIHelper.h"

namespace KVN::UI {
namespace {

// By value: an object that wakes may change the list.
void SetAllActive(std::vector<Engine::Ref<Engine::RectTransform>> children, bool active) {
    for (const auto& child : children) {
        if (child) {
            UIHelper::TryActiveObj(child->GetSceneObject(), active);
        }
    }
}

} // namespace

void KVNToggle::RegisterType() {
    Reflect::Class<KVNToggle>().Base<Engine::Toggle>();
}

void KVNToggleExpand::RefreshChildrenActiveState(bool isOn) {
    SetAllActive(ControlChildsOn, isOn);
    SetAllActive(ControlChildsOff, !isOn);
}

void KVNToggleExpand::RegisterType() {
    Reflect::Class<KVNToggleExpand>()
        .Base<Engine::Component>()
        .Field("ControlChildsOn", &KVNToggleExpand::ControlChildsOn)
        .Field("ControlChildsOff", &KVNToggleExpand::ControlChildsOff)
        .Method("RefreshChildrenActiveState", &KVNToggleExpand::RefreshChildrenActiveState);
}

} // namespace KVN::UI
