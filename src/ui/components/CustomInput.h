#pragma once

#include "platform/ui/input/InputSource.h"

#include <cstdint>

namespace KVN {

/// An input source that reports queued fake presses and releases before the real ones. They happen wherever the
/// pointer is: the position given is not used.
class CustomInput final : public Engine::InputSource {
public:
    /// A press and a release.
    void SimulateOnce(Engine::Vector2 pos) noexcept;
    /// A press only.
    void SimulateLong(Engine::Vector2 /*pos*/) noexcept { ++m_PendingDowns; }

    [[nodiscard]] bool WentDown(Engine::MouseButton button) override;
    [[nodiscard]] bool WentUp(Engine::MouseButton button) override;
    [[nodiscard]] int TouchCount() override { return IsFaking() ? 0 : InputSource::TouchCount(); }
    [[nodiscard]] bool MousePresent() override { return IsFaking() || InputSource::MousePresent(); }

    static void RegisterType();

private:
    [[nodiscard]] bool IsFaking() const noexcept { return m_PendingDowns > 0 || m_PendingUps > 0; }

    int m_PendingDowns = 0;
    int m_PendingUps = 0;
};

/// Fake clicks, delivered at once. They do nothing unless the current input module reads a CustomInput.
class CustomInputUtility {
public:
    static void SimulateOnceClick();
    static void SimulateOnceClickDown();
    static void SimulateOnceDelayClick(float delay);
};

/// A frame after its start, has the current input module read a CustomInput on this object.
class AttachCustomInput final : public Engine::Component {
public:
    static void RegisterType();

private:
    void OnStart() override;
};

enum class ActionIds : int32_t { Tab, ZoomIn, ZoomOut };

/// Tells the store's PC edition, while it lives, which mouse actions drive the game.
class InputMappingProviderBehaviour final : public Engine::Component {
public:
    static void RegisterType();

private:
    void OnStart() override;
    void OnDestroy() override;
};

} // namespace KVN
