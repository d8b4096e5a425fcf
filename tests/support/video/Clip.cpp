/*
 * Encodes a small MPEG-4 clip in which each frame carries its own number as a shade of grey, and
 * turns a grey seen in playback back into that number. Painting and reading share the same luma
 * constants, so they must change together. FFmpeg's error codes become exceptions on the way.
 */
#include "support/video/Clip.h"

#include "base/Exception.h"
#include "base/ScopeExit.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace Testing {
namespace {

// Frame n has luma 16 + 7n, so frame 31 (233) is the last one below white.
constexpr int BlackLuma = 16, WhiteLuma = 235, LumaStep = 7, NoChroma = 128;

void Require(int result) {
    if (result < 0) {
        throw Base::InvalidOperationException("The test clip could not be encoded.");
    }
}

void Paint(AVFrame& picture, int frame) {
    // The encoder may still hold the buffer of the frame sent before; painting into it would
    // change that frame.
    Require(av_frame_make_writable(&picture));
    for (int y = 0; y < ClipHeight; ++y) {
        // The white upper half tells which way up the picture is shown.
        const int luma = y < ClipHeight / 2 ? WhiteLuma : BlackLuma + LumaStep * frame;
        std::memset(picture.data[0] + y * picture.linesize[0], luma, ClipWidth);
        for (int plane : {1, 2}) {
            // Chroma planes have half the width and height, so rows y and y + 1 fill the same
            // line.
            std::memset(picture.data[plane] + y / 2 * picture.linesize[plane], NoChroma, ClipWidth / 2);
        }
    }
    picture.pts = frame;
}

} // namespace

void WriteClip(const std::string& path, int frames) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* file = nullptr;
    Require(avformat_alloc_output_context2(&file, nullptr, "mp4", nullptr));
    AVCodecContext* encoder = avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_MPEG4));
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Runs on a throw too. It reads `file`, so it comes after the context is known to exist.
    const Base::ScopeExit release([&] {
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&encoder);
        avio_closep(&file->pb);
        avformat_free_context(file);
    });

    picture->width = encoder->width = ClipWidth;
    picture->height = encoder->height = ClipHeight;
    picture->format = encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, which lets Paint use the frame number as the time stamp.
    encoder->time_base = {1, ClipFrameRate};
    encoder->gop_size = 8;
    // A low quantiser limit keeps the decoded greys close to the painted ones.
    encoder->qmax = 2;
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Require(avcodec_open2(encoder, nullptr, nullptr));
    Require(av_frame_get_buffer(picture, 0));
    AVStream* track = avformat_new_stream(file, nullptr);
    Require(avcodec_parameters_from_context(track->codecpar, encoder));
    Require(avio_open(&file->pb, path.c_str(), AVIO_FLAG_WRITE));
    Require(avformat_write_header(file, nullptr));

    // The extra last turn sends null, which makes the encoder hand out the packets it still holds.
    for (int frame = 0; frame <= frames; ++frame) {
        Paint(*picture, frame);
        Require(avcodec_send_frame(encoder, frame < frames ? picture : nullptr));
        while (avcodec_receive_packet(encoder, packet) == 0) {
            packet->duration = 1;
            // Writing the header may have changed the track's time base.
            av_packet_rescale_ts(packet, encoder->time_base, track->time_base);
            Require(av_interleaved_write_frame(file, packet));
        }
    }
    Require(av_write_trailer(file));
}

int ClipFrameOf(int grey) {
    // Frame 3 has luma 37, shown as grey 24; 24 / 255 * 219 / 7 is 2.94, which rounds to 3.
    return static_cast<int>(std::lround(grey / 255.0 * (WhiteLuma - BlackLuma) / LumaStep));
}

} // namespace Testing
