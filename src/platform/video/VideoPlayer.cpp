/*
 * Plays a video by keeping a position in seconds and asking the thread pool for the picture due
 * there, one request at a time. Each update moves the position, takes a finished picture into the
 * texture and asks for another if a different frame is due. Player and job share the stream, so
 * stopping can drop it while a decode still runs.
 */
#include "platform/video/VideoPlayer.h"

#include "base/async/Threads.h"
#include "base/reflect/Class.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Engine {

/// Belongs to a background job while Busy, and to the player otherwise.
struct VideoPlayer::Stream {
    // Hands the other fields over: the player reads them only after it has seen false here.
    std::atomic<bool> Busy = false;
    std::string Url;
    std::unique_ptr<VideoDecoder> Decoder;
    Base::Bytes Pixels;
    std::optional<std::string> Error;

    void Decode(uint64_t frame) {
        try {
            if (!Decoder) {
                Decoder = VideoDecoder::Open(Url);
            }
            Decoder->Decode(frame, Pixels);
        } catch (const std::exception& error) {
            Error = error.what();
        }
        // Comes last, because from here on the player may read the result or post the next job.
        Busy = false;
    }
};

void VideoPlayer::SetUrl(std::string url) {
    Stop();
    m_Url = std::move(url);
}

void VideoPlayer::Prepare() {
    if (!m_Stream) {
        m_Stream = std::make_shared<Stream>();
        m_Stream->Url = m_Url;
        RequestFrame(0);
    }
}

void VideoPlayer::Play() {
    Prepare();
    // After a stop at the end the position equals the length, so play begins again; a seek back to
    // second 4 in between is kept.
    if (m_Transport == Transport::Stopped && m_Position >= Length()) {
        m_Position = 0;
    }
    SetTransport(Transport::Playing);
}

void VideoPlayer::Pause() {
    if (m_Transport == Transport::Playing) {
        SetTransport(Transport::Paused);
    }
}

void VideoPlayer::Stop() {
    SetTransport(Transport::Stopped);
    // A running job holds its own pointer, so the stream lives until that job ends, and its result
    // is dropped.
    m_Stream.reset();
    m_Info.reset();
    m_Position = 0;
    m_AwaitsResult = false;
}

void VideoPlayer::SetTransport(Transport transport) {
    const Transport previous = std::exchange(m_Transport, transport);
    // Without a change the audio is left alone, so a second Play does not restart the sound.
    if (!Audio || previous == transport) {
        return;
    }
    if (transport == Transport::Playing) {
        previous == Transport::Paused ? Audio->Resume() : Audio->Play();
    } else {
        transport == Transport::Paused ? Audio->Pause() : Audio->Stop();
    }
}

void VideoPlayer::Seek(double seconds) noexcept {
    // Before the video is prepared the length is 0, so each seek gives 0.
    m_Position = seconds > 0 ? std::min(seconds, Length()) : 0;
}

void VideoPlayer::SeekToFrame(uint64_t frame) noexcept {
    if (m_Info) {
        Seek(static_cast<double>(frame) / m_Info->FrameRate);
    }
}

double VideoPlayer::Length() const noexcept {
    // 300 frames at 30 a second make 10 seconds.
    return m_Info ? static_cast<double>(m_Info->FrameCount) / m_Info->FrameRate : 0;
}

void VideoPlayer::OnStart() {
    if (PlayOnStart && !m_Url.empty()) {
        Play();
    }
}

void VideoPlayer::OnUpdate() {
    if (IsPlaying()) {
        Advance();
    }
    // Stop clears this flag along with the stream, so a handler of EndReached may stop the player
    // without leaving a null stream to read here.
    if (m_AwaitsResult && !m_Stream->Busy) {
        TakeResult();
    }
    if (!m_Info || m_AwaitsResult) {
        return;
    }
    // The slack keeps a seek to a frame from rounding down to the one before.
    constexpr double Slack = 1e-6;
    // At the very end of 300 frames the product is 300, which the cap turns into 299, the last
    // frame.
    const auto due = std::min(static_cast<uint64_t>(m_Position * m_Info->FrameRate + Slack), m_Info->FrameCount - 1);
    if (due != m_RequestedFrame) {
        RequestFrame(due);
    }
}

void VideoPlayer::OnDestroy() {
    Destroy(m_Texture);
}

void VideoPlayer::Advance() {
    // Capped, so that time spent in the background does not count as watched.
    m_Position += std::min(Time::UnscaledDeltaTime(), Time::MaximumDeltaTime());
    if (m_Position < Length()) {
        return;
    }
    // When looping, 10.02 seconds into a 10 second video becomes 0.02, so no time is lost.
    m_Position = Loop ? std::fmod(m_Position, Length()) : Length();
    if (!Loop) {
        SetTransport(Transport::Stopped);
    }
    EndReached.Raise(*this);
}

void VideoPlayer::RequestFrame(uint64_t frame) {
    m_RequestedFrame = frame;
    m_AwaitsResult = true;
    // Set before the post: set after it, this could overwrite the job's own false, and the result
    // would never be taken.
    m_Stream->Busy = true;
    Base::ThreadPool::Post([stream = m_Stream, frame] { stream->Decode(frame); });
}

void VideoPlayer::TakeResult() {
    m_AwaitsResult = false;
    // A copy, since Stop drops the stream that holds the message.
    if (const std::optional<std::string> error = m_Stream->Error) {
        Log::Error("The video of \"" + Name() + "\" cannot be played: " + *error);
        Stop();
        Failed.Raise(*this, *error);
        return;
    }
    const VideoInfo info = m_Stream->Decoder->Info();
    ShowPicture(info);
    // The old value is empty only for the first picture after opening, so Prepared is raised once,
    // with the picture already in the texture.
    if (!std::exchange(m_Info, info)) {
        Prepared.Raise(*this);
    }
}

void VideoPlayer::ShowPicture(const VideoInfo& info) {
    if (!m_Texture) {
        m_Texture = Texture::Create(info.Width, info.Height);
    } else if (m_Texture->Width() != info.Width || m_Texture->Height() != info.Height) {
        m_Texture->Resize(info.Width, info.Height);
    }
    const std::span<uint8_t> target = m_Texture->EditRawPixels();
    std::copy_n(m_Stream->Pixels.begin(), std::min(target.size(), m_Stream->Pixels.size()), target.begin());
}

void VideoPlayer::RegisterType() {
    Reflect::Class<VideoPlayer>()
        .Base<Component>()
        .Field("Url", &VideoPlayer::m_Url)
        .Field("PlayOnStart", &VideoPlayer::PlayOnStart)
        .Field("Loop", &VideoPlayer::Loop)
        .Field("Audio", &VideoPlayer::Audio);
}

} // namespace Engine
