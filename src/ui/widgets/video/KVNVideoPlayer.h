#pragma once

#include "platform/engine/Component.h"

#include <functional>
#include <string>

namespace Engine {
class AudioSource;
class VideoPlayer;
} // namespace Engine

namespace KVN::UI {

/// Plays a video into the raw image on its object. It adds the video player and audio source that it needs.
class KVNVideoPlayer : public Engine::Component {
public:
    using Callback = std::function<void()>;

    /// Starts afresh, whatever it was doing.
    void Play(std::string url);
    [[nodiscard]] bool Paused() const;
    void Pause();
    void Resume();
    /// Does nothing to a paused video.
    void Stop();

    void SetAudioValue(float value);
    [[nodiscard]] float GetAudioValue();
    /// Seconds. Seeks are ignored until the source is prepared.
    void SetVideoTime(float value);
    void SetVideoTimeOffset(float offset);
    /// Counted in game time, so it can drift from the picture between seeks.
    [[nodiscard]] float GetVideoTime() const noexcept { return m_CurTime; }
    /// Zero until playback has started.
    [[nodiscard]] float GetVideoDuration() const noexcept { return m_Duration; }

    void SetOnStartListener(Callback action) { m_OnStart = std::move(action); }
    void SetOnPauseListener(Callback action) { m_OnPause = std::move(action); }
    void SetOnResumeListener(Callback action) { m_OnResume = std::move(action); }
    void SetOnFinishListener(Callback action) { m_OnFinish = std::move(action); }

    static void RegisterType();

protected:
    void OnStart() override { SetUp(); }
    void OnUpdate() override;

private:
    void SetUp();
    [[nodiscard]] bool IsPlaying() const;
    void Prepared(Engine::VideoPlayer& player);
    void OnStartPlay();
    void OnFinishPlay();

    Engine::Ref<Engine::VideoPlayer> m_VideoPlayer;
    Engine::Ref<Engine::AudioSource> m_AudioSource;
    float m_CurTime = 0;
    float m_Duration = 0;
    bool m_IsNeedInited = false;
    bool m_IsInited = false;
    Callback m_OnStart, m_OnPause, m_OnResume, m_OnFinish;
};

} // namespace KVN::UI
