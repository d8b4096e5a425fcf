#pragma once

#include "platform/engine/Component.h"

namespace Engine {

/// The volume and transport of a sound that something else supplies, such as a video's track. It mixes nothing itself.
class AudioSource final : public Component {
public:
    static void RegisterType();

    bool Mute = false;

    /// From 0 to 1.
    [[nodiscard]] float Volume() const noexcept { return m_Volume; }
    void SetVolume(float volume) noexcept;

    /// From the beginning. A source that is not active and enabled stays stopped.
    void Play() noexcept;
    void Stop() noexcept;
    void Pause() noexcept;
    /// Only a paused source resumes.
    void Resume() noexcept;
    [[nodiscard]] bool IsPlaying() const noexcept { return m_State == State::Playing; }
    /// Seconds played.
    [[nodiscard]] float Position() const noexcept { return m_Position; }

private:
    enum class State { Stopped, Playing, Paused };

    void OnUpdate() override;
    void OnDisable() override { Stop(); }

    State m_State = State::Stopped;
    float m_Volume = 1;
    float m_Position = 0;
};

} // namespace Engine
