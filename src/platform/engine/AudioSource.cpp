/*
 * Keeps a volume and a played-time clock for a sound, and counts seconds only in the playing
 * state.
 */
#include "platform/engine/AudioSource.h"

#include "base/reflect/Class.h"
#include "platform/engine/Math.h"
#include "platform/engine/Time.h"

namespace Engine {

void AudioSource::RegisterType() {
    Reflect::Class<AudioSource>()
        .Base<Component>()
        .Field("Mute", &AudioSource::Mute)
        .StoredProperty("Volume", &AudioSource::Volume, &AudioSource::SetVolume);
}

void AudioSource::SetVolume(float volume) noexcept {
    m_Volume = Math::Clamp01(volume);
}

void AudioSource::Play() noexcept {
    Stop();
    // Stop has already cleared the position, so a call while playing starts again from 0.
    if (IsActiveAndEnabled()) {
        m_State = State::Playing;
    }
}

void AudioSource::Stop() noexcept {
    m_State = State::Stopped;
    m_Position = 0;
}

void AudioSource::Pause() noexcept {
    if (m_State == State::Playing) {
        m_State = State::Paused;
    }
}

void AudioSource::Resume() noexcept {
    if (m_State == State::Paused) {
        m_State = State::Playing;
    }
}

void AudioSource::OnUpdate() {
    if (IsPlaying()) {
        // Unscaled time, so the position keeps its pace whatever the game's time scale.
        m_Position += Time::UnscaledDeltaTime();
    }
}

} // namespace Engine
