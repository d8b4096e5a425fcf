#pragma once

namespace Vendors {

/// Lets a test rig outside the process read and drive the user interface. Only builds made for that carry one.
class AutomationAgent {
public:
    virtual ~AutomationAgent() = default;

    virtual void Start() = 0;
};

} // namespace Vendors
