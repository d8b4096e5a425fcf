#include "ui/widgets/controls/KVNDropdown.h"

#include "base/reflect/Class.h"
#include "core/scene/GameObjectExtensions.h"

namespace KVN::UI {

void KVNDropdown::OnPointerClick(Engine::PointerEventData& /*event*/) {
    // Opening passes the selection to an item; that alone does not make the first click count.
    const bool hadLostSelection = m_HasLostSelection;
    Show();
    if (hadLostSelection && LastEvent == EventType::Deselect && OnShowEvent) {
        OnShowEvent();
    }
    LastEvent = EventType::Point;
}

void KVNDropdown::OnSelect(Engine::BaseEventData& event) {
    Dropdown::OnSelect(event);
    if (LastEvent == EventType::Point && OnHideEvent) {
        OnHideEvent();
    }
    LastEvent = EventType::Select;
}

void KVNDropdown::OnDeselect(Engine::BaseEventData& event) {
    Dropdown::OnDeselect(event);
    LastEvent = EventType::Deselect;
    m_HasLostSelection = true;
}

void KVNDropdown::RegisterType() {
    Reflect::Class<KVNDropdown>().Base<Engine::Dropdown>();
}

void KVNDropdownTemple::ShowOpen(bool open) {
    GameObjectExtensions::TrySetActive(OnShowButton, open);
    GameObjectExtensions::TrySetActive(OnHideButton, !open);
}

void KVNDropdownTemple::RegisterType() {
    Reflect::Class<KVNDropdownTemple>()
        .Base<Engine::Component>()
        .Field("OnShowButton", &KVNDropdownTemple::OnShowButton)
        .Field("OnHideButton", &KVNDropdownTemple::OnHideButton);
}

} // namespace KVN::UI
