#pragma once

#include "base/io/Stream.h"

#include <string>
#include <string_view>
#include <vector>

namespace KVN::Common {

/// Copies the rest of `source`. Throws ObjectDisposedException for a closed stream and NotSupportedException for one
/// that goes the wrong way.
void CopyTo(Base::Stream& source, Base::Stream* destination, int bufferSize = 81920);
[[nodiscard]] Base::MemoryStream String2Stream(std::string_view content);

/// Replaces the file, in one step, with UTF-8 behind a byte-order mark.
void Write(const std::string& path, std::string_view content);
/// UTF-8 unless a byte-order mark says otherwise.
[[nodiscard]] std::string ReadText(const std::string& path);

[[nodiscard]] std::vector<std::string> GetSubDirectoryNames(const std::string& path);
/// Whether both folders hold files of the same paths and lengths; contents are not read. Two missing ones are equal.
[[nodiscard]] bool CompareFileDirectory(const std::string& pathA, const std::string& pathB);
/// What follows `folder` and its separator. Throws ArgumentException unless the path begins with them.
[[nodiscard]] std::string GetRelativePath(std::string_view filePath, std::string_view folder,
                                          std::string_view separator = "/");

} // namespace KVN::Common
