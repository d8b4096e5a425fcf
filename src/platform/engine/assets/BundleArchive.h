#pragma once

#include "platform/engine/assets/SharedBytes.h"

#include <map>
#include <optional>
#include <string>

namespace Engine {

/// The bundle file: source files by asset path, stored plain so that they can be read in place. Any thread.
///
///     "KVNB"  version  count  { path length, path, size, bytes }...  Checksum of all that; numbers are 32-bit LE
class BundleArchive {
public:
    using FileTable = std::map<std::string, Base::ByteView, std::less<>>;

    [[nodiscard]] static uint32_t Checksum(Base::ByteView body) noexcept;
    /// Equal files give equal bytes.
    [[nodiscard]] static Base::Bytes Write(const FileTable& files);

    /// Throws InvalidDataException for anything but a whole, undamaged bundle.
    explicit BundleArchive(SharedBytes bytes);

    [[nodiscard]] const FileTable& Files() const noexcept { return m_Files; }
    [[nodiscard]] std::optional<SharedBytes> Find(std::string_view path) const;

private:
    SharedBytes m_Bytes;
    FileTable m_Files;
};

} // namespace Engine
