#pragma once

namespace Simulated {

/// Puts the simulated device behind the Java bridge and the outside-SDK interfaces. Later calls do nothing.
void Install();

} // namespace Simulated
