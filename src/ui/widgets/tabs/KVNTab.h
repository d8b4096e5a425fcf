#pragma once

#include "platform/ui/controls/Toggle.h"

#include <string>
#include <vector>

namespace KVN::UI {

class KVNTabGroup;

/// A toggle that, while it is on, shows its pages and hides its background. It is listed in its group while enabled.
class KVNTab : public Engine::Toggle {
public:
    using ClickEvent = Base::Event<Engine::Ref<KVNTab>, Engine::PointerEventData&>;
    using PointerTabFunc = ClickEvent::Handler;

    /// They keep the state that the layout gave them until the tab first changes.
    std::vector<Engine::Ref<Engine::SceneObject>> TabPage;
    /// The object's name when left empty.
    std::string TabTag;
    /// Raised for every click, even one that changes nothing.
    ClickEvent TabClick;
    /// Shown while it is on, and while it is off.
    std::vector<Engine::Ref<Engine::SceneObject>> Activate;
    std::vector<Engine::Ref<Engine::SceneObject>> DeActivate;

    void AddTabClickEvent(PointerTabFunc func) { TabClick.Add(std::move(func)); }
    void RemoveTabClickEvent(const PointerTabFunc& func) { TabClick.Remove(func); }
    /// Shows the state in full, but tells neither the listeners nor the group.
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetPageAndChildren(bool active);
    void SetSubChild(bool active);

    Engine::Ref<KVNTabGroup> m_TabGroup;
};

} // namespace KVN::UI
