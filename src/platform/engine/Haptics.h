#pragma once

#include "base/Event.h"

namespace Engine {

class Haptics {
public:
    /// Asks the host, through PulseRequested, for one short vibration of the device's own length.
    static void Pulse() { PulseRequested.Raise(); }

    static inline Base::Event<> PulseRequested;
};

} // namespace Engine
