#pragma once

namespace KVN::UI {

/// The scroll, page, tab, input and safe-area widgets and the small components; a part of RegisterTypes.
void RegisterControls();

} // namespace KVN::UI
