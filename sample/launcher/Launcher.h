#pragma once

namespace Sample {

/// Registers the components that the boot scene names. The client calls it before it loads that scene.
void RegisterTypes();

} // namespace Sample
