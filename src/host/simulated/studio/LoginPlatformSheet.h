// The global channel's login-platform sheet as the simulated device draws it.
#pragma once

namespace Simulated {

/// From now on each sheet that the global channel shows is drawn over the game, on the main thread: a button for each
/// platform of the custom parameter "support_platform", a mark on those that the sheet's options name as bound, and a
/// close button. A click answers the sheet as the player's choice would; a dismissed or answered-closed sheet goes.
void DrawLoginPlatformSheets(bool draw);

} // namespace Simulated
