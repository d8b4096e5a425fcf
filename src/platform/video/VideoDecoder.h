#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

struct VideoInfo {
    int Width = 0;
    int Height = 0;
    uint64_t FrameCount = 0;
    float FrameRate = 0;
};

/// The pictures of one video, from the host's driver. Calls may block; they come from any thread, one at a time.
class VideoDecoder {
public:
    using Opener = std::function<std::unique_ptr<VideoDecoder>(const std::string& url)>;

    static void InstallDriver(Opener opener);
    /// From a path, a "file://" URL or an HTTP one. Throws when there is no driver or no readable video.
    [[nodiscard]] static std::unique_ptr<VideoDecoder> Open(const std::string& url);

    virtual ~VideoDecoder() = default;

    /// Every figure is above zero.
    [[nodiscard]] virtual VideoInfo Info() const = 0;
    /// Fills `pixels` with the picture shown at that frame, or the last one: RGBA rows from the bottom up.
    /// Throws InvalidDataException.
    virtual void Decode(uint64_t frame, Base::Bytes& pixels) = 0;
};

} // namespace Engine
