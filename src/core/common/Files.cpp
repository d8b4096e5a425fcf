/*
 * Copies streams, reads and writes text files, compares folder trees and cuts paths, on top of the
 * Base file classes. Paths are handled as plain strings, so the results depend on how the caller
 * spells a folder. Bad arguments are reported by exceptions before any data moves.
 */
#include "core/common/Files.h"

#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"

#include <map>

namespace KVN::Common {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

void CheckCopy(const Base::Stream& source, const Base::Stream* destination) {
    const std::string closed = "CopyTo() : ObjectDisposed_StreamClosed";
    if (destination == nullptr) {
        throw Base::ArgumentNullException("Value cannot be null.\nParameter name: destination");
    }
    // A stream that can neither read nor write counts as closed. This has to be asked before the
    // one-way tests below, or a closed stream would be reported as merely unsupported.
    if (!source.CanRead() && !source.CanWrite()) {
        throw Base::ObjectDisposedException(closed);
    }
    if (!destination->CanRead() && !destination->CanWrite()) {
        throw Base::ObjectDisposedException(closed + "\nObject name: 'destination'.");
    }
    if (!source.CanRead()) {
        throw Base::NotSupportedException("CopyTo() : NotSupported_UnreadableStream");
    }
    if (!destination->CanWrite()) {
        throw Base::NotSupportedException("CopyTo() : NotSupported_UnwritableStream");
    }
}

// The keys are relative to the folder, so that trees under different roots can be compared:
// "a/b/c/d.txt" below "a/b" is stored as "c/d.txt".
std::map<std::string, int64_t> LengthsBelow(const std::string& folder) {
    std::map<std::string, int64_t> lengths;
    for (const std::string& file : Base::Directory::Files(folder, "*", Base::Directory::Depth::Recursive)) {
        lengths.emplace(Base::TrimStart(std::string_view(file).substr(folder.size()), "/"), Base::File::Size(file));
    }
    return lengths;
}

} // namespace

void CopyTo(Base::Stream& source, Base::Stream* destination, int bufferSize) {
    CheckCopy(source, destination);
    if (bufferSize < 1) {
        throw Base::ArgumentOutOfRangeException("CopyTo() needs a buffer of at least one byte.");
    }
    Base::Bytes buffer(static_cast<size_t>(bufferSize));
    // A read of zero bytes ends the copy. A read may fill only part of the buffer, so just the
    // bytes that arrived are written.
    while (const size_t count = source.Read(buffer)) {
        destination->Write({buffer.data(), count});
    }
}

Base::MemoryStream String2Stream(std::string_view content) {
    return Base::MemoryStream(Base::ToBytes(content));
}

void Write(const std::string& path, std::string_view content) {
    Base::File::WriteAtomic(path, std::string(ByteOrderMark).append(content));
}

std::string ReadText(const std::string& path) {
    return Base::File::ReadText(path);
}

std::vector<std::string> GetSubDirectoryNames(const std::string& path) {
    std::vector<std::string> names = Base::Directory::Directories(path);
    for (std::string& name : names) {
        name = Base::Path::FileName(name);
    }
    return names;
}

bool CompareFileDirectory(const std::string& pathA, const std::string& pathB) {
    const bool exists = Base::Directory::Exists(pathA);
    if (exists != Base::Directory::Exists(pathB)) {
        return false;
    }
    return !exists || LengthsBelow(pathA) == LengthsBelow(pathB);
}

std::string GetRelativePath(std::string_view filePath, std::string_view folder, std::string_view separator) {
    // The separator belongs to the prefix, so that "a/bc/d" is not taken to lie in "a/b". With it,
    // "a/b/c.txt" under "a/b" gives "c.txt", while the bare path "a/b" throws.
    const std::string prefix = std::string(folder).append(folder.ends_with(separator) ? "" : separator);
    if (!filePath.starts_with(prefix)) {
        throw Base::ArgumentException(Base::Format("{0} not contain {1}", filePath, folder));
    }
    return std::string(filePath.substr(prefix.size()));
}

} // namespace KVN::Common
