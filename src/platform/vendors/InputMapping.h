#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vendors {

/// The service by which the store's PC edition lists a game's controls for the player.
class InputMapping {
public:
    enum class MouseAction { LeftClick, ScrollUp, ScrollDown };

    struct Action {
        std::string Label;
        int64_t Id = 0;
        MouseAction Mouse = MouseAction::LeftClick;
    };
    struct Group {
        std::string Label;
        std::vector<Action> Actions;
    };
    struct Map {
        std::vector<Group> Groups;
        bool AllowsSensitivityAdjustment = false;
        bool InvertsMovement = false;
    };
    /// Asked on any thread.
    using Provider = std::function<Map()>;

    virtual ~InputMapping() = default;

    virtual void SetProvider(Provider provider) = 0;
    virtual void ClearProvider() = 0;
};

} // namespace Vendors
