/*
 * Reads and writes bytes through one interface, over a growing array or an open file descriptor.
 * The base helpers loop over the virtual Read until it returns 0, so each backend must keep 0 for
 * the end. The memory stream tracks its own offset, while the file stream leaves it to the kernel.
 * System calls that can fail mostly go through Checked, which turns errno into an exception naming
 * the path.
 */
#include "base/io/Stream.h"

#include "base/Numeric.h"
#include "base/io/File.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Base {
namespace {

size_t ToOffset(int64_t value) {
    if (const std::optional<size_t> offset = TryCast<size_t>(value)) {
        return *offset;
    }
    throw IOException("The position lies outside the stream.");
}

/// Repeats a system call that a signal interrupted, and throws for any other failure.
template <class Call>
auto Checked(const std::string& path, Call call) {
    // The call may run several times, so it must be repeatable. errno is read straight after the
    // failure, before anything can overwrite it.
    for (;;) {
        if (const auto result = call(); result >= 0) {
            return result;
        }
        if (errno != EINTR) {
            ThrowFileError(errno, path);
        }
    }
}

int OpenFlags(FileMode mode) {
    switch (mode) {
    case FileMode::Create:
        return O_RDWR | O_CREAT | O_TRUNC;
    // O_EXCL makes the existence check and the creation one atomic step.
    case FileMode::CreateNew:
        return O_RDWR | O_CREAT | O_EXCL;
    case FileMode::OpenOrCreate:
        return O_RDWR | O_CREAT;
    case FileMode::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    default:
        return O_RDONLY;
    }
}

} // namespace

void Stream::ReadExactly(std::span<uint8_t> buffer) {
    // On an early end the bytes already read stay in the buffer and the position has moved past
    // them.
    while (!buffer.empty()) {
        const size_t count = Read(buffer);
        if (count == 0) {
            throw EndOfStreamException();
        }
        buffer = buffer.subspan(count);
    }
}

Bytes Stream::ReadToEnd() {
    // The length is only a hint: a file may grow, and some report none.
    constexpr size_t Slack = 512;
    Bytes bytes(SaturatingCast<size_t>(Length() - Position()) + Slack);
    size_t size = 0;
    while (const size_t count = Read(std::span(bytes).subspan(size))) {
        size += count;
        // Doubling a full buffer, say 512 to 1024, keeps the next span from being empty; a Read
        // into an empty span returns 0 and would pass for the end.
        bytes.resize(size == bytes.size() ? size * 2 : bytes.size());
    }
    bytes.resize(size);
    return bytes;
}

void Stream::CopyTo(Stream& destination) {
    std::array<uint8_t, 32 * 1024> buffer;
    while (const size_t count = Read(buffer)) {
        destination.Write(ByteView(buffer).first(count));
    }
}

size_t MemoryStream::Read(std::span<uint8_t> buffer) {
    // The position may lie past the end, where subspan would be out of range. Position 10 in 4
    // bytes gives an empty rest and a count of 0.
    const ByteView rest = ByteView(m_Bytes).subspan(std::min(m_Position, m_Bytes.size()));
    const size_t count = std::min(rest.size(), buffer.size());
    std::copy_n(rest.begin(), count, buffer.begin());
    m_Position += count;
    return count;
}

void MemoryStream::Write(ByteView bytes) {
    // Overwriting the middle keeps the tail: 3 bytes at position 2 of 10 leave 10. At position 10
    // of 4 the size becomes 13.
    m_Bytes.resize(std::max(m_Bytes.size(), m_Position + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), m_Bytes.data() + m_Position);
    m_Position += bytes.size();
}

void MemoryStream::SetPosition(int64_t position) {
    m_Position = ToOffset(position);
}

void MemoryStream::SetLength(int64_t length) {
    m_Bytes.resize(ToOffset(length));
    m_Position = std::min(m_Position, m_Bytes.size());
}

FileStream::FileStream(std::string path, FileMode mode, FileRights rights) : m_Path(std::move(path)) {
    // c_str() would end at the null, so a shorter path than the one given would be opened.
    if (m_Path.find('\0') != std::string::npos) {
        throw ArgumentException("Illegal characters in path.");
    }
    const mode_t made = rights == FileRights::OwnerOnly ? S_IRUSR | S_IWUSR : 0666;
    m_Descriptor = Checked(m_Path, [&] { return open64(m_Path.c_str(), OpenFlags(mode) | O_CLOEXEC, made); });
    // Opening a directory read-only succeeds, so it is refused here. The destructor does not run
    // when a constructor throws, hence the close by hand.
    if (struct stat64 status; fstat64(m_Descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(m_Descriptor);
        ThrowFileError(EISDIR, m_Path);
    }
    // A file that was there keeps its rights through open, and a mask may take the owner's own.
    if (rights == FileRights::OwnerOnly && fchmod(m_Descriptor, made) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        close(m_Descriptor);
        ThrowFileError(error, m_Path);
    }
    if (mode == FileMode::Append) {
        // O_APPEND moves the offset only on a write; this makes Position report the end from the
        // start.
        lseek64(m_Descriptor, 0, SEEK_END);
    }
}

bool FileStream::CanRead() const noexcept {
    return m_Descriptor >= 0 && (fcntl(m_Descriptor, F_GETFL) & O_ACCMODE) != O_WRONLY;
}

bool FileStream::CanWrite() const noexcept {
    return m_Descriptor >= 0 && (fcntl(m_Descriptor, F_GETFL) & O_ACCMODE) != O_RDONLY;
}

FileStream::~FileStream() {
    Close();
}

void FileStream::Close() {
    if (m_Descriptor >= 0) {
        // The field is cleared as the descriptor closes, so a second Close or the destructor
        // cannot close a number since reused.
        close(std::exchange(m_Descriptor, -1));
    }
}

size_t FileStream::Read(std::span<uint8_t> buffer) {
    return Checked(m_Path, [&] { return read(m_Descriptor, buffer.data(), buffer.size()); });
}

void FileStream::Write(ByteView bytes) {
    while (!bytes.empty()) {
        // write may accept only part of the bytes, so the rest is offered again.
        bytes = bytes.subspan(Checked(m_Path, [&] { return write(m_Descriptor, bytes.data(), bytes.size()); }));
    }
}

int64_t FileStream::Length() const {
    struct stat64 status;
    Checked(m_Path, [&] { return fstat64(m_Descriptor, &status); });
    return status.st_size;
}

int64_t FileStream::Position() const {
    return Checked(m_Path, [&] { return lseek64(m_Descriptor, 0, SEEK_CUR); });
}

void FileStream::SetPosition(int64_t position) {
    Checked(m_Path, [&] { return lseek64(m_Descriptor, position, SEEK_SET); });
}

void FileStream::SetLength(int64_t length) {
    Checked(m_Path, [&] { return ftruncate64(m_Descriptor, length); });
    // Truncating leaves the offset alone: at 100, a cut to 40 moves it to 40, while growth keeps
    // it.
    SetPosition(std::min(Position(), length));
}

void FileStream::Sync() {
    Checked(m_Path, [&] { return fdatasync(m_Descriptor); });
}

} // namespace Base
