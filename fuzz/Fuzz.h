#pragma once
// What every fuzz target shares.

#include <cstdlib>

namespace Fuzz {

/// Stops the run as a finding when a target's check of what it read fails.
inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace Fuzz
