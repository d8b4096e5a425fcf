#pragma once

namespace NYX {

/// Fills the login's steps with minor protection and the games-services account sync.
void ConnectAccountSteps();

} // namespace NYX
