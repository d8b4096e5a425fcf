/*
 * Opens a video by its URL and gives the picture of a wanted frame as RGBA rows, the bottom row
 * first. The constructor opens the container, then the codec, then reads the size, rate and
 * length, each step using what the one before left. Decode keeps its place between calls: it seeks
 * only on a step back or a long jump, then pulls packets through the codec until the picture's
 * index reaches the wanted one, and converts that picture. Failures are thrown as exceptions.
 */
#include "base/Exception.h"
#include "base/Numeric.h"
#include "platform/render/Texture.h"
#include "platform/video/VideoDecoder.h"

#include <cmath>
#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace Host {
namespace {

constexpr int BytesPerPixel = 4;
/// A jump further ahead than this seeks, instead of decoding all that lies between.
constexpr double SeekAheadSeconds = 2;

// FFmpeg's free functions come in two shapes: some take the object, others the address of a
// pointer to it, which they null. The plain shape must be tried first, because av_free takes a
// void*, to which a T** would convert as well.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* object) const noexcept {
        if constexpr (std::invocable<decltype(Free), T*>) {
            Free(object);
        } else {
            Free(&object);
        }
    }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// Passes a result that is not negative through, so a call can be checked where its value is used.
// AVERROR(EAGAIN) and AVERROR_EOF are negative too, so a caller that expects them must handle them
// before it gets here. `step` completes the sentence "Could not ...".
int Check(int result, std::string_view step) {
    if (result < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE];
        av_strerror(result, reason, sizeof reason);
        throw Base::InvalidDataException(fmt::format("Could not {}: {}.", step, reason));
    }
    return result;
}

class FfmpegDecoder final : public Engine::VideoDecoder {
public:
    explicit FfmpegDecoder(const std::string& url) {
        OpenContainer(url);
        OpenCodec();
        ReadInfo();
    }

    Engine::VideoInfo Info() const override { return m_Info; }

    void Decode(uint64_t frame, Base::Bytes& pixels) override {
        const auto wanted = Base::SaturatingCast<int64_t>(static_cast<double>(frame));
        // Measured from the last request, not from m_Index, which may lie past it where timestamps
        // leave a gap; asking for the same frame again then keeps the picture. At 30 frames a
        // second the limit is 60 frames: from 10 to 70 decodes on, from 10 to 71 seeks.
        if (wanted < m_LastWanted || static_cast<double>(wanted - m_LastWanted) > SeekAheadSeconds * m_Info.FrameRate) {
            SeekBefore(wanted);
        }
        m_LastWanted = wanted;
        // Stops at the first picture at or after the wanted frame, or at the end of the source.
        while (m_Index < wanted && NextPicture()) {
        }
        // A newly allocated frame has width 0, so this means that nothing was ever decoded.
        if (m_Picture->width <= 0) {
            throw Base::InvalidDataException("The video has no picture.");
        }
        Convert(pixels);
    }

private:
    void OpenContainer(const std::string& url) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file,http,https,tcp,tls", 0);
        // No playlist formats: a downloaded one could name files of the device.
        av_dict_set(&options, "format_whitelist", "mov,matroska,avi,ogg,mpegts,yuv4mpegpipe", 0);
        av_dict_set(&options, "tls_verify", "1", 0);
        // In microseconds, so a stalled read or write fails after 15 seconds.
        av_dict_set(&options, "rw_timeout", "15000000", 0);
        AVFormatContext* container = nullptr;
        const int result = avformat_open_input(&container, url.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary. It is freed before the first
        // check, which may throw.
        av_dict_free(&options);
        m_Container.reset(container);
        Check(result, "open the source");
        // Some formats carry no full header, so FFmpeg reads ahead here to learn the size, rate
        // and length that ReadInfo needs.
        Check(avformat_find_stream_info(container, nullptr), "read the source");
    }

    void OpenCodec() {
        const AVCodec* codec = nullptr;
        const int track = av_find_best_stream(m_Container.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        // The result is the track's index or an error, so it is checked before it indexes the
        // streams.
        m_Track = m_Container->streams[Check(track, "find a video track")];
        m_Codec.reset(avcodec_alloc_context3(codec));
        // The packet and both frames are allocated by their member initializers, which cannot
        // check them, so they are checked here, before first use.
        if (!m_Codec || !m_Packet || !m_Picture || !m_Incoming) {
            throw std::bad_alloc();
        }
        Check(avcodec_parameters_to_context(m_Codec.get(), m_Track->codecpar), "set the decoder up");
        Check(avcodec_open2(m_Codec.get(), codec, nullptr), "start the decoder");
    }

    void ReadInfo() {
        const double rate = av_q2d(av_guess_frame_rate(m_Container.get(), m_Track, nullptr));
        // The track counts its length in its own ticks, the container in units of AV_TIME_BASE. An
        // unknown length is a negative value, so it falls through to the container's, and if that
        // is unknown too the check below refuses the video.
        const double seconds = m_Track->duration > 0 ? static_cast<double>(m_Track->duration) * TickSeconds()
                                                     : static_cast<double>(m_Container->duration) / AV_TIME_BASE;
        // Rounded, since length and rate seldom multiply to a whole number: 10 seconds at 29.97
        // give 299.7, so 300 frames.
        const auto frames = Base::SaturatingCast<int64_t>(std::round(seconds * rate));
        const auto fits = [](int side) { return side > 0 && side <= Engine::Texture::MaxSize; };
        // Written as a negation so that a rate that is not a number is refused too.
        if (!(rate > 0) || frames <= 0 || !fits(m_Codec->width) || !fits(m_Codec->height)) {
            throw Base::InvalidDataException("The video has no usable size, frame rate or length.");
        }
        m_Info = {m_Codec->width, m_Codec->height, static_cast<uint64_t>(frames), static_cast<float>(rate)};
        // Timestamps need not begin at 0. SeekBefore adds this offset and NextPicture takes it
        // off, so that frame 0 is the track's first.
        m_FirstTick = m_Track->start_time != AV_NOPTS_VALUE ? static_cast<double>(m_Track->start_time) : 0;
    }

    double TickSeconds() const { return av_q2d(m_Track->time_base); }

    void SeekBefore(int64_t frame) {
        // With 90,000 ticks a second, 30 frames a second and a first tick of 3000, frame 60 lies
        // at 3000 + 60 / 30 * 90,000 = 183,000.
        const double tick = m_FirstTick + static_cast<double>(frame) / m_Info.FrameRate / TickSeconds();
        // A source that cannot seek goes on from where it is.
        if (av_seek_frame(m_Container.get(), m_Track->index, Base::SaturatingCast<int64_t>(std::round(tick)),
                          AVSEEK_FLAG_BACKWARD) >= 0) {
            // Without the flush the codec would still give pictures from before the seek, or stay
            // at its end. An index of -1 makes Decode fetch a picture even for frame 0, and the
            // seek may land on an earlier key frame, from which Decode works forward.
            avcodec_flush_buffers(m_Codec.get());
            m_Index = -1;
        }
    }

    /// False at the end, where the last picture stays.
    bool NextPicture() {
        int result = 0;
        // The codec may need several packets before it gives a picture, and Feed may skip one of
        // another track, so this repeats.
        while ((result = avcodec_receive_frame(m_Codec.get(), m_Incoming.get())) == AVERROR(EAGAIN)) {
            Feed();
        }
        if (result == AVERROR_EOF) {
            return false;
        }
        Check(result, "decode a picture");
        // Receiving clears the frame it is given, even when no picture comes. Decoding into
        // m_Incoming and swapping on success keeps the last picture intact at the end.
        std::swap(m_Picture, m_Incoming);
        const int64_t tick = m_Picture->best_effort_timestamp;
        const double seconds = (static_cast<double>(tick) - m_FirstTick) * TickSeconds();
        // The reverse of SeekBefore: tick 183,000 after a first tick of 3000 is 2 seconds, so
        // frame 60 at 30 a second. A picture without a timestamp counts as the next one.
        m_Index = tick == AV_NOPTS_VALUE ? m_Index + 1
                                         : Base::SaturatingCast<int64_t>(std::round(seconds * m_Info.FrameRate));
        return true;
    }

    void Feed() {
        // av_read_frame does not release what the packet held before.
        av_packet_unref(m_Packet.get());
        const int result = av_read_frame(m_Container.get(), m_Packet.get());
        if (result == AVERROR_EOF) {
            // A null packet tells the codec that no more input comes. It then gives the pictures
            // it still holds, and AVERROR_EOF after them.
            Check(avcodec_send_packet(m_Codec.get(), nullptr), "finish decoding");
            return;
        }
        Check(result, "read the source");
        if (m_Packet->stream_index == m_Track->index) {
            Check(avcodec_send_packet(m_Codec.get(), m_Packet.get()), "decode a picture");
        }
    }

    void Convert(Base::Bytes& pixels) {
        // FFmpeg reuses the old context if nothing changed, and otherwise frees it and makes
        // another, so ownership is released to it first. The target is the size in m_Info, so a
        // picture whose size changes midway is scaled to fit.
        m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), m_Picture->width, m_Picture->height,
                                            static_cast<AVPixelFormat>(m_Picture->format), m_Info.Width, m_Info.Height,
                                            AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_Scaler) {
            throw Base::InvalidDataException("The video's pixel format is not supported.");
        }
        // The scaler writes in wide strokes that overshoot a row, so it gets padded rows of its own.
        constexpr int Padding = 128;
        const int rowBytes = m_Info.Width * BytesPerPixel;
        // Leaves more than 128 spare bytes in each row: a width of 100 has 400 bytes, and (400 /
        // 128 + 2) * 128 = 640.
        const int strides[4] = {(rowBytes / Padding + 2) * Padding};
        // Its vector stores also need the rows aligned more strictly than the C library's allocator promises on
        // every processor (8 bytes on 32-bit ARM), so the buffer comes from FFmpeg's own allocator.
        const size_t size = static_cast<size_t>(strides[0]) * (m_Info.Height + 1);
        if (m_PaddedSize < size) {
            m_Padded.reset(static_cast<uint8_t*>(av_malloc(size)));
            m_PaddedSize = m_Padded ? size : 0;
            if (!m_Padded) {
                throw std::bad_alloc();
            }
        }
        uint8_t* const planes[4] = {m_Padded.get()};
        Check(sws_scale(m_Scaler.get(), m_Picture->data, m_Picture->linesize, 0, m_Picture->height, planes, strides),
              "convert a picture");

        pixels.clear();
        // Copies the rows from last to first and leaves out their padding, so `pixels` holds
        // exactly width * height * 4 bytes.
        for (int y = m_Info.Height - 1; y >= 0; --y) {
            const uint8_t* row = planes[0] + static_cast<size_t>(y) * strides[0];
            pixels.insert(pixels.end(), row, row + rowBytes);
        }
    }

    Owned<AVFormatContext, avformat_close_input> m_Container;
    Owned<AVCodecContext, avcodec_free_context> m_Codec;
    Owned<AVPacket, av_packet_free> m_Packet{av_packet_alloc()};
    Owned<AVFrame, av_frame_free> m_Picture{av_frame_alloc()};
    Owned<AVFrame, av_frame_free> m_Incoming{av_frame_alloc()};
    Owned<SwsContext, sws_freeContext> m_Scaler;
    // Belongs to m_Container.
    AVStream* m_Track = nullptr;
    Engine::VideoInfo m_Info;
    Owned<uint8_t, av_free> m_Padded;
    size_t m_PaddedSize = 0;
    double m_FirstTick = 0;
    /// The frame that m_Picture holds.
    int64_t m_Index = -1;
    int64_t m_LastWanted = 0;
};

} // namespace
} // namespace Host

/// The module's one entry point, which the client's video driver looks up by name when the first video opens.
/// Throws as the decoder's constructor does.
extern "C" [[gnu::visibility("default")]] void KvnOpenFfmpegVideo(const std::string& url,
                                                                  std::unique_ptr<Engine::VideoDecoder>& decoder) {
    // Failures reach the engine's log as exceptions.
    av_log_set_level(AV_LOG_QUIET);
    // Assigned only once the constructor has succeeded; if it throws, the caller's pointer is
    // unchanged.
    decoder = std::make_unique<Host::FfmpegDecoder>(url);
}
