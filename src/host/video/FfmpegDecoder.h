#pragma once

namespace Host {

/// Lets video players decode with FFmpeg.
void InstallFfmpegDecoder();

} // namespace Host
