#pragma once

#include "base/Event.h"

namespace Engine {

/// The parts of a frame, in order. Within each, its handlers run first, then components, routines and waiting tasks.
enum class Phase {
    /// After the jobs posted to the main thread. Input is read here.
    Early,
    /// Once for each fixed step that is due, which may be none.
    Fixed,
    Update,
    /// Objects whose destruction was asked for go after this.
    Late,
    /// Layout and geometry are rebuilt here.
    PreRender,
    /// Left out of frames that Time::RenderInterval skips.
    Render,
    EndOfFrame,
};

class FrameLoop {
public:
    /// Runs one frame at the clock's present time. Main thread, and never from inside a frame.
    static void RunFrame();

    /// Raised in that phase of every frame. A handler that throws is logged and the others still run.
    [[nodiscard]] static Base::Event<>& On(Phase phase) noexcept;
};

} // namespace Engine
