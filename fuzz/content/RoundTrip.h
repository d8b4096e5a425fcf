#pragma once

#include "content/manifest/ManifestFile.h"
#include "platform/engine/Log.h"

#include <cstdlib>

namespace Fuzz {

/// Reads the input as a whole file, or else as a file's content, which the archive's checksum would keep out of a
/// fuzzer's reach. Whatever is accepted must come back unchanged from being written.
template <class File>
std::shared_ptr<File> ReadAndRoundTrip(Base::ByteView input) {
    Engine::Log::SetConsoleEnabled(false);
    const bool isArchive = Base::AsText(input).starts_with("PK");
    const Base::Bytes bytes(input.begin(), input.end());
    const auto read = File::Deserialize(isArchive ? bytes : KVN::ResourceManagement::ManifestFile::Wrap(bytes));
    if (!read) {
        return nullptr;
    }
    const Base::Bytes written = File::Serialize(*read);
    const auto again = File::Deserialize(written);
    if (!again || File::Serialize(*again) != written) {
        std::abort();
    }
    return read;
}

} // namespace Fuzz
