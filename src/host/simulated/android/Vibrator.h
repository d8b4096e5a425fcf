#pragma once

#include <cstdint>
#include <vector>

namespace Simulated {

/// The "vibrator" service, which the engine's own pulses reach too.
void InstallVibrator();

[[nodiscard]] bool IsVibrating();
/// The length of every vibration asked for so far, in milliseconds.
[[nodiscard]] std::vector<int64_t> Vibrations();

} // namespace Simulated
