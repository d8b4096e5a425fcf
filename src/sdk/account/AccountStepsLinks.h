#pragma once

namespace NYX {

/// Fills the login's steps with minor protection, the Play Games account sync and the partner real-name check.
void ConnectAccountSteps();

} // namespace NYX
