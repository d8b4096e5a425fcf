#pragma once

#include "base/Delegate.h"
#include "platform/ui/canvas/UIComponent.h"

#include <vector>

namespace KVN::UI {

/// An item that a click selects and deselects. Clicks reach it through an EventTriggerListener that its object has when
/// the item is created.
class KVNContainerItem : public Engine::UIComponent {
public:
    /// Shown while it is selected, and while it is not.
    std::vector<Engine::Ref<Engine::RectTransform>> ControlChildsOn;
    std::vector<Engine::Ref<Engine::RectTransform>> ControlChildsOff;
    /// Shown while it is selected. It starts selected when one of these is active.
    std::vector<Engine::Ref<Engine::RectTransform>> ControlChilds;
    /// For clicks, not for SetSelected.
    Base::Delegate<void(bool)> onSelectedChange;

    [[nodiscard]] bool Selected() const noexcept { return m_Selected; }
    void SetSelected(bool selected);
    void Click();

    static void RegisterType();

protected:
    void AddRequiredComponents(Engine::SceneObject& owner) override;
    void OnCreate() override;
    void OnDestroy() override { onSelectedChange = nullptr; }

private:
    void RefreshSelectState(bool selected);

    bool m_Selected = false;
};

} // namespace KVN::UI
