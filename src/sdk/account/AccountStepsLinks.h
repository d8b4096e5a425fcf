#pragma once

namespace NYX {

/// Fills the login's steps with minor protection and the games-services account sync.
void ConnectAccountSteps();

/// Fills the base's hooks that the account answers: the character heartbeat's send and the current login's parameters.
void ConnectSessionHooks();

} // namespace NYX
