#pragma once

#include "platform/engine/Ref.h"

namespace Engine {
class Component;
class RectTransform;
} // namespace Engine

namespace KVN::UI {

/// A control that shows progress and may take time to reach a new value.
class IProgressable {
public:
    virtual ~IProgressable() = default;

    [[nodiscard]] virtual float Progress() const = 0;
    [[nodiscard]] virtual Engine::Ref<Engine::RectTransform> FillRect() const = 0;
    /// Still short of its target.
    [[nodiscard]] virtual bool InProgress() const = 0;
    /// The component that hosts the animation.
    [[nodiscard]] virtual Engine::Ref<Engine::Component> CoroutineContainer() = 0;
    virtual void SetTargetProgress(float progress) = 0;
};

} // namespace KVN::UI
