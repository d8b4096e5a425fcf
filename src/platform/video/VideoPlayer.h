#pragma once

#include "base/Event.h"
#include "platform/engine/Component.h"
#include "platform/video/VideoDecoder.h"

#include <optional>

namespace Engine {

class AudioSource;
class Texture;

/// Plays a video into a texture, on unscaled time. Opening and decoding happen on background threads; pictures that
/// are not ready in time are skipped. Disabling it stops it.
class VideoPlayer final : public Component {
public:
    bool PlayOnStart = true;
    bool Loop = false;
    /// Its transport follows the player's.
    Ref<AudioSource> Audio;

    Base::Event<VideoPlayer&> Prepared;
    /// Playback has reached the end, and has stopped there unless it loops.
    Base::Event<VideoPlayer&> EndReached;
    /// The source could not be opened or decoded. The message has been logged and the player has stopped.
    Base::Event<VideoPlayer&, const std::string&> Failed;

    [[nodiscard]] const std::string& Url() const noexcept { return m_Url; }
    /// Stops what was playing.
    void SetUrl(std::string url);

    /// Opens the source and decodes its first picture, unless that is done or under way.
    void Prepare();
    /// Prepares first if need be. After the end it begins again.
    void Play();
    void Pause();
    /// Closes the source. The texture keeps its last picture.
    void Stop();
    [[nodiscard]] bool IsPrepared() const noexcept { return m_Info.has_value(); }
    [[nodiscard]] bool IsPlaying() const noexcept { return IsPrepared() && m_Transport == Transport::Playing; }
    [[nodiscard]] bool IsPaused() const noexcept { return IsPrepared() && m_Transport == Transport::Paused; }

    /// Seconds. Seeks stay within the video and are ignored until it is prepared.
    [[nodiscard]] double Position() const noexcept { return m_Position; }
    void Seek(double seconds) noexcept;
    void SeekToFrame(uint64_t frame) noexcept;

    /// These three are zero until it is prepared.
    [[nodiscard]] uint64_t FrameCount() const noexcept { return m_Info ? m_Info->FrameCount : 0; }
    [[nodiscard]] float FrameRate() const noexcept { return m_Info ? m_Info->FrameRate : 0; }
    [[nodiscard]] double Length() const noexcept;
    /// Null until a source has been prepared; the same texture from then on.
    [[nodiscard]] const Ref<Texture>& GetTexture() const noexcept { return m_Texture; }

    static void RegisterType();

private:
    enum class Transport { Stopped, Playing, Paused };
    struct Stream;

    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override;

    void Advance();
    void RequestFrame(uint64_t frame);
    void TakeResult();
    void ShowPicture(const VideoInfo& info);
    void SetTransport(Transport transport);

    std::string m_Url;
    std::shared_ptr<Stream> m_Stream;
    std::optional<VideoInfo> m_Info;
    Transport m_Transport = Transport::Stopped;
    double m_Position = 0;
    uint64_t m_RequestedFrame = 0;
    bool m_AwaitsResult = false;
    Ref<Texture> m_Texture;
};

} // namespace Engine
