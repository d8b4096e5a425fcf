#pragma once

namespace NYX {

/// Lets the global channel's bridge hand the purchases its store reports to the payment manager's verification.
void ConnectPayHooks();

} // namespace NYX
