#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"

namespace Engine {

class ToggleGroup;

/// A check box or, in a group, a radio button. It is a member of its group while it is enabled.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    [[nodiscard]] bool IsOn() const noexcept { return m_IsOn; }
    /// Turning it on turns the rest of its group off first. Unlike the player, code can always turn it off.
    void SetIsOn(bool on);
    /// Tells neither the listeners nor the group.
    void SetIsOnWithoutNotify(bool on);
    Base::Event<bool> ValueChanged;

    [[nodiscard]] Ref<ToggleGroup> Group() const noexcept { return m_Group; }
    void SetGroup(ToggleGroup* group);
    /// Shown while it is on.
    [[nodiscard]] Ref<Graphic> Checkmark() const noexcept { return m_Checkmark; }
    void SetCheckmark(Graphic* graphic);

    void OnPointerClick(PointerEventData& event) override;
    void OnSubmit(BaseEventData& event) override;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Flip();
    void JoinGroup();
    void FadeCheckmark(float seconds);

    bool m_IsOn = false;
    Ref<ToggleGroup> m_Group;
    Ref<Graphic> m_Checkmark;
    FloatTweenRunner m_Fade;
};

} // namespace Engine
