/*
 * Packs content into a zip archive and takes the first entry out again, under a size limit.
 */
#include "content/manifest/ManifestFile.h"

#include "base/Exception.h"
#include "base/codec/Zip.h"

namespace KVN::ResourceManagement::ManifestFile {

Base::Bytes Wrap(Base::Bytes content) {
    return Base::WriteZip({{"BundleDatas", std::move(content)}});
}

Base::Bytes Unwrap(Base::ByteView file) {
    std::vector<Base::ZipEntry> entries = Base::ReadZip(file, MaxContentSize);
    // An archive can be readable and still empty, and front() needs an entry.
    if (entries.empty()) {
        throw Base::InvalidDataException("The archive has no entry.");
    }
    return std::move(entries.front().Data);
}

} // namespace KVN::ResourceManagement::ManifestFile
