#pragma once

#include "base/Bytes.h"

#include <string>

namespace Base {

struct ZipEntry {
    /// As the archive gives it: put it through Path::SafeJoin before it touches the disk.
    std::string Name;
    Bytes Data;

    friend bool operator==(const ZipEntry&, const ZipEntry&) = default;
};

/// The files of an archive in their stored order, without its folder entries. Throws InvalidDataException when it is
/// damaged or unpacks to more than `maxTotalSize` bytes.
[[nodiscard]] std::vector<ZipEntry> ReadZip(ByteView archive, size_t maxTotalSize);

/// A deflated archive; the same entries always give the same bytes. Throws InvalidDataException for a repeated name.
[[nodiscard]] Bytes WriteZip(const std::vector<ZipEntry>& entries);

} // namespace Base
