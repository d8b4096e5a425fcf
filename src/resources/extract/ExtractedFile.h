#pragma once

#include "base/Bytes.h"

#include <string>
#include <string_view>

namespace KVN::ResourceManagement::ExtractedFile {

inline constexpr std::string_view TemporarySuffix = ".tmp";

/// Replaces the file in one step, from any thread. The temporary file is named after its target, so that what a kill
/// leaves of a large asset is replaced by the next attempt instead of piling up: whatever stands there, a folder or a
/// link among them, is cleared first.
void Write(const std::string& path, Base::ByteView bytes);

} // namespace KVN::ResourceManagement::ExtractedFile
