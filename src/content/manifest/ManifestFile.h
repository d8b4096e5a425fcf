#pragma once

#include "base/Bytes.h"

/// The container that manifests and source lists share: a zip archive of one entry.
namespace KVN::ResourceManagement::ManifestFile {

/// Many times the largest real manifest, and still safe to hold in a phone's memory.
inline constexpr size_t MaxContentSize = size_t{128} << 20;

[[nodiscard]] Base::Bytes Wrap(Base::Bytes content);
/// The first entry, whatever its name. Throws InvalidDataException.
[[nodiscard]] Base::Bytes Unwrap(Base::ByteView file);

} // namespace KVN::ResourceManagement::ManifestFile
