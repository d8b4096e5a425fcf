#pragma once

namespace Host {

/// Lets video players decode with FFmpeg, which loads when the first video opens.
void InstallFfmpegDecoder();

} // namespace Host
