#pragma once

namespace NYX {

/// Lets the account engine start the push registration of a character that has logged in.
void ConnectPushHooks();

} // namespace NYX
