#pragma once

#include "base/Delegate.h"
#include "core/update/ListenerKey.h"

namespace KVN {

/// Per-frame handlers in four lists. A listener has at most one handler per list: a second registration is ignored.
/// Handlers may register and unregister while a list runs; one that throws is logged. Main thread only.
///
///     FrameUpdateRegistry::RegisterUpdate(this, {this, &Radar::Sweep});
class FrameUpdateRegistry {
public:
    using Handler = Base::Delegate<void(float)>;
    using LabelHandler = Base::Delegate<void(float weight, int label)>;

    /// Seconds for which a label lasts.
    static constexpr float IntervalLabelUpdate = 6;
    static constexpr int NumLabel = 2;

    /// The handler gets the frame's delta.
    static void RegisterUpdate(const ListenerKey& listener, Handler handler);
    static void RegisterLateUpdate(const ListenerKey& listener, Handler handler);
    /// The handler runs about once a second and gets the game time since it last did.
    static void RegisterPerSecondUpdate(const ListenerKey& listener, Handler handler);
    /// Every frame the handler gets the current label and its weight, which fades from 0 to 1 and back.
    static void RegisterLabelUpdate(const ListenerKey& listener, LabelHandler handler);

    static void UnregisterUpdate(const ListenerKey& listener);
    static void UnregisterLateUpdate(const ListenerKey& listener);
    static void UnregisterPerSecondUpdate(const ListenerKey& listener);
    static void UnregisterLabelUpdate(const ListenerKey& listener);

    /// For the application object: runs the update list, the once-per-second list and the labelled list.
    static void Update(float deltaTime);
    static void LateUpdate(float deltaTime);

    /// Drops every handler and starts the label clock again, as in a new process; for code (and tests) that starts
    /// over while the process goes on. Not while a list runs.
    static void StartAfresh();
};

} // namespace KVN
