#pragma once

#include "support/assets/Assets.h"

#include <string>

namespace Testing {

/// The asset path of a window's layout.
[[nodiscard]] std::string LayoutPath(const std::string& name);

/// A window's layout: a board of 400 by 300 in the middle of the screen, whose child "Ok" is a button.
[[nodiscard]] std::string PanelLayout();

/// Inside any EngineTest: packages the files with the shared background and the message box, makes an event system
/// and a routine runner, and starts the window manager.
void InitWindows(AssetFiles files = {});

} // namespace Testing
