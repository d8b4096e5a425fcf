#pragma once

namespace Simulated {

/// Puts the simulated device behind the Java bridge and the outside-SDK interfaces. Later calls do nothing; to put
/// the Java side back as this left it, call RestoreInstalled.
void Install();

} // namespace Simulated
