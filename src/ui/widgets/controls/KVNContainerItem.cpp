#include "ui/widgets/controls/KVNContainerItem.h"

#include "base/reflect/Class.h"
#include "platform/ui/input/EventTrigger.h"
#include "ui/helpers/SetAllActive.h"
#include "ui/widgets/events/EventTriggerListener.h"

#include <algorithm>

namespace KVN::UI {

void KVNContainerItem::SetSelected(bool selected) {
    m_Selected = selected;
    RefreshSelectState(selected);
}

void KVNContainerItem::Click() {
    SetSelected(!m_Selected);
    if (onSelectedChange) {
        onSelectedChange(m_Selected);
    }
    // The handler may have changed the lists.
    RefreshSelectState(m_Selected);
}

void KVNContainerItem::AddRequiredComponents(Engine::SceneObject& owner) {
    UIComponent::AddRequiredComponents(owner);
    owner.GetOrAddComponent<Engine::EventTrigger>();
}

void KVNContainerItem::OnCreate() {
    const auto isShown = [](const auto& child) { return child && child->GetSceneObject()->ActiveSelf(); };
    SetSelected(m_Selected || std::ranges::any_of(ControlChilds, isShown));
    if (const auto listener = GetComponent<EventTriggerListener>()) {
        listener->AddListener(EventTriggerType::Click,
                              {this, [this](Engine::Ref<Engine::SceneObject>, Engine::PointerEventData&) { Click(); }});
    }
}

void KVNContainerItem::RefreshSelectState(bool selected) {
    SetAllActive(ControlChilds, selected);
    SetAllActive(ControlChildsOn, selected);
    SetAllActive(ControlChildsOff, !selected);
}

void KVNContainerItem::RegisterType() {
    Reflect::Class<KVNContainerItem>()
        .Base<Engine::UIComponent>()
        .Field("ControlChildsOn", &KVNContainerItem::ControlChildsOn)
        .Field("ControlChildsOff", &KVNContainerItem::ControlChildsOff)
        .Field("ControlChilds", &KVNContainerItem::ControlChilds);
}

} // namespace KVN::UI
