#pragma once

#include "platform/engine/Guarded.h"

namespace NYX {

/// Calls the callback that the slot holds now, if any. That happens outside the lock, so it may replace itself.
template <class Callback, class... Args>
void CallHeld(const Engine::Guarded<Callback>& slot, const Args&... arguments) {
    if (const Callback callback = slot.Read()) {
        callback(arguments...);
    }
}

} // namespace NYX
