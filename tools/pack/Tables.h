// Turns readable sources into the files that the client reads; docs/config.md describes both. Each function throws for
// a source that it cannot use, and names the place.
#pragma once

#include "base/Bytes.h"
#include "base/Value.h"
#include "pack/Audio.h"

#include <array>
#include <string_view>

namespace KVN::Pack {

/// From `{"fields": {...}, "rows": [...]}`.
[[nodiscard]] Base::Bytes BuildTable(const Base::Value& source);
/// From an object of texts by key.
[[nodiscard]] Base::Bytes BuildLanguage(const Base::Value& source);

struct Compiler {
    std::string_view Extension;
    Base::Bytes (*Build)(const Base::Value& source);
};

inline constexpr std::array<Compiler, 3> Compilers{
    {{".table", &BuildTable}, {".lang", &BuildLanguage}, {".audio", &BuildAudioManifest}}};
/// The extension that a compiled source has as an asset.
inline constexpr std::string_view CompiledExtension = ".bytes";

/// Builds the source file with the compiler of its extension.
[[nodiscard]] Base::Bytes CompileFile(const std::string& path);

} // namespace KVN::Pack
