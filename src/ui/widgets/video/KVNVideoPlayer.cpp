/*
 * Drives a video player and an audio source on the component's own object and reports start,
 * pause, resume and finish to one listener each. Play only begins preparation; the Prepared
 * callback starts playback, and the next OnUpdate that finds the player running calls OnStartPlay.
 * From then on m_IsInited is set, and OnUpdate watches for the end until OnFinishPlay clears it.
 */
#include "ui/widgets/video/KVNVideoPlayer.h"

#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Texture.h"
#include "platform/ui/graphics/RawImage.h"
#include "platform/video/VideoPlayer.h"

namespace KVN::UI {
namespace {

/// Seconds before its end at which a video counts as over.
constexpr float EndTolerance = 0.1f;

// The callback is taken by value, so a listener may replace itself while it runs without
// destroying the function being executed.
void Notify(const char* member, KVNVideoPlayer::Callback callback) {
    KVN_LOG_IN(member, "{0}....", member);
    if (callback) {
        callback();
    }
}

} // namespace

// A window may play in the frame that loads it, before this component's first run.
void KVNVideoPlayer::SetUp() {
    if (m_VideoPlayer && m_AudioSource) {
        return;
    }
    m_VideoPlayer = GetSceneObject()->GetOrAddComponent<Engine::VideoPlayer>();
    m_AudioSource = GetSceneObject()->GetOrAddComponent<Engine::AudioSource>();
    m_VideoPlayer->PlayOnStart = false;
    m_AudioSource->Pause();
}

void KVNVideoPlayer::Play(std::string url) {
    SetUp();
    // Clearing this flag keeps OnUpdate from testing the new source against the old duration
    // before playback has begun.
    m_IsInited = false;
    m_IsNeedInited = true;
    m_CurTime = m_Duration = 0;
    m_VideoPlayer->SetUrl(std::move(url));
    m_VideoPlayer->Audio = m_AudioSource;
    m_VideoPlayer->Prepared.AddOnce({this, &KVNVideoPlayer::Prepared});
    m_VideoPlayer->Prepare();
}

void KVNVideoPlayer::Prepared(Engine::VideoPlayer& player) {
    KVN_LOG("Prepared....");
    player.Play();
}

bool KVNVideoPlayer::IsPlaying() const {
    return m_VideoPlayer && m_VideoPlayer->IsPlaying();
}

bool KVNVideoPlayer::Paused() const {
    return m_VideoPlayer && m_VideoPlayer->IsPaused();
}

void KVNVideoPlayer::Pause() {
    if (IsPlaying()) {
        m_VideoPlayer->Pause();
        Notify("OnPausePlay", m_OnPause);
    }
}

void KVNVideoPlayer::Resume() {
    if (Paused()) {
        m_VideoPlayer->Play();
        Notify("OnResumePlay", m_OnResume);
    }
}

void KVNVideoPlayer::Stop() {
    if (IsPlaying()) {
        m_VideoPlayer->Stop();
        OnFinishPlay();
    }
}

void KVNVideoPlayer::SetAudioValue(float value) {
    SetUp();
    m_AudioSource->SetVolume(value);
}

float KVNVideoPlayer::GetAudioValue() {
    SetUp();
    return m_AudioSource->Volume();
}

void KVNVideoPlayer::SetVideoTime(float value) {
    if (m_VideoPlayer && m_VideoPlayer->IsPrepared()) {
        m_VideoPlayer->Seek(value);
        // The clock takes the position that the player reports, not the requested one.
        m_CurTime = static_cast<float>(m_VideoPlayer->Position());
    }
}

void KVNVideoPlayer::SetVideoTimeOffset(float offset) {
    if (m_VideoPlayer) {
        // The offset counts from the player's position, since m_CurTime may have drifted.
        SetVideoTime(static_cast<float>(m_VideoPlayer->Position() + offset));
    }
}

void KVNVideoPlayer::OnUpdate() {
    if (m_IsNeedInited && IsPlaying()) {
        OnStartPlay();
    }
    if (!m_IsInited || !m_VideoPlayer) {
        return;
    }
    // A video of 300 frames at 30 per second lasts 10 seconds, so at position 9.95 the remaining
    // 0.05 is within the tolerance and the video ends.
    if (static_cast<float>(m_Duration - m_VideoPlayer->Position()) <= EndTolerance) {
        m_VideoPlayer->SeekToFrame(m_VideoPlayer->FrameCount());
        m_VideoPlayer->Stop();
        OnFinishPlay();
    } else if (IsPlaying()) {
        m_CurTime += Engine::Time::DeltaTime();
    }
}

void KVNVideoPlayer::OnStartPlay() {
    m_IsNeedInited = false;
    if (const auto image = GetComponent<Engine::RawImage>()) {
        image->SetTexture(m_VideoPlayer->GetTexture());
    }
    m_IsInited = true;
    m_Duration = static_cast<float>(m_VideoPlayer->FrameCount()) / m_VideoPlayer->FrameRate();
    // The listener is called last, once texture and duration are set, so it can read them or call
    // Play again without its new state being overwritten.
    Notify(__func__, m_OnStart);
}

void KVNVideoPlayer::OnFinishPlay() {
    // Cleared before the listener runs, so the end is reported once and a Play from the listener
    // starts from a consistent state.
    m_IsInited = false;
    Notify(__func__, m_OnFinish);
}

void KVNVideoPlayer::RegisterType() {
    Reflect::Class<KVNVideoPlayer>().Base<Engine::Component>();
}

} // namespace KVN::UI
