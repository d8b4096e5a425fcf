#pragma once

#include <string>

namespace Testing {

inline constexpr int ClipFrameRate = 10;
inline constexpr int ClipWidth = 48;
inline constexpr int ClipHeight = 32;

/// Encodes an MP4 of up to 30 frames. Its upper half is white; its lower half is a grey that tells the frame.
void WriteClip(const std::string& path, int frames);
/// The frame whose lower half has this grey.
[[nodiscard]] int ClipFrameOf(int grey);

} // namespace Testing
