#pragma once

#include "platform/ui/tween/Tween.h"

namespace Engine {

class Component;

/// A control's slot for one animation at a time, on unscaled time.
class FloatTweenRunner {
public:
    /// Replaces the animation in progress. With no time to take, or on an inactive object, it applies the end value at
    /// once. It ends with its host, so `apply` may capture that.
    void Start(Component& host, float from, float to, float seconds, std::function<void(float)> apply);
    void Stop() { m_Tween.Cancel(); }
    [[nodiscard]] bool IsRunning() const noexcept { return m_Tween.IsRunning(); }

private:
    Tween m_Tween;
};

} // namespace Engine
