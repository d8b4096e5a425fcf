#pragma once

#include "platform/engine/Component.h"

#include <vector>

namespace Engine {

class Toggle;

/// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
public:
    /// Whether the player may turn off the one that is on. If not, the group starts with one on.
    [[nodiscard]] bool AllowSwitchOff() const noexcept { return m_AllowSwitchOff; }
    void SetAllowSwitchOff(bool allow) noexcept { m_AllowSwitchOff = allow; }

    /// Registering twice is registering once.
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    [[nodiscard]] bool Contains(const Toggle* toggle) const noexcept;
    /// Null while all are off.
    [[nodiscard]] Ref<Toggle> ActiveToggle() const noexcept;
    /// Turns all the others off.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);

    static void RegisterType();

protected:
    void OnStart() override;

private:
    bool m_AllowSwitchOff = false;
    std::vector<Ref<Toggle>> m_Toggles;
};

} // namespace Engine
