#pragma once

#include "app/quality/GameQuality.h"
#include "base/Renewable.h"
#include "core/containers/IndexedSet.h"

#include <vector>

namespace KVN::Detail {

using QualityHandlers = IndexedSet<IGameQualityChangeHandler*>;

/// The level, the redirect and their handlers, which GameQuality::StartAfresh makes afresh together.
[[nodiscard]] Base::Renewals& QualityStates();

/// Tells the handlers that were registered at the start and still are when their turn comes: a handler that switches
/// objects on and off registers and unregisters those nested in them.
inline void Announce(const QualityHandlers& handlers, GameQuality::RenderQuality from, GameQuality::RenderQuality to) {
    for (IGameQualityChangeHandler* handler : std::vector(handlers.begin(), handlers.end())) {
        if (handlers.Contains(handler)) {
            handler->OnQualityChanged(from, to);
        }
    }
}

} // namespace KVN::Detail
