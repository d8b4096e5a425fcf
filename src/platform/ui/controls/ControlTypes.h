#pragma once

namespace Engine {

/// Registers the event system and the controls. Part of RegisterTypes.
void RegisterControlTypes();

} // namespace Engine
