#pragma once

#include "platform/ui/controls/Dropdown.h"

#include <cstdint>

namespace KVN::UI {

/// A dropdown that tells the opening and closing of its list from the order of clicks and selections.
class KVNDropdown : public Engine::Dropdown {
public:
    enum class EventType : int32_t { Null, Point, Select, Deselect };
    using ShowDelegate = Base::Delegate<void()>;
    using HideDelegate = Base::Delegate<void()>;

    /// Called for an opening click once it has ever lost the selection, so not for the first one.
    ShowDelegate OnShowEvent;
    /// Called when the selection comes back right after a click, as it does when the list closes.
    HideDelegate OnHideEvent;
    EventType LastEvent = EventType::Null;

    void OnPointerClick(Engine::PointerEventData& event) override;
    void OnSelect(Engine::BaseEventData& event) override;
    void OnDeselect(Engine::BaseEventData& event) override;

    static void RegisterType();

private:
    bool m_HasLostSelection = false;
};

/// For a dropdown's template, whose clone lives while the list is open: switches two objects outside it.
class KVNDropdownTemple : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> OnShowButton;
    Engine::Ref<Engine::SceneObject> OnHideButton;

    static void RegisterType();

protected:
    void OnStart() override { ShowOpen(true); }
    void OnDestroy() override { ShowOpen(false); }

private:
    void ShowOpen(bool open);
};

} // namespace KVN::UI
