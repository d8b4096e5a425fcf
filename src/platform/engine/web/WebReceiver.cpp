/*
 * Three ways to take a response body: into memory, into a file, or through overridable methods.
 * Begin judges the response before a byte is kept, Write takes each piece, and End closes the file
 * or reports completion. Refusal is by exception throughout. The two storing receivers check the
 * limit twice, on the announced length and again on the bytes themselves, because a body may
 * announce no length or bring more than it said.
 */
#include "platform/engine/web/WebReceiver.h"

#include "base/Exception.h"
#include "base/io/File.h"

#include <fmt/format.h>

#include <algorithm>
#include <unistd.h>

namespace Engine {
namespace {

// A server's word on the length is trusted only so far.
constexpr uint64_t MaxReserve = 16 << 20;

} // namespace

void MemoryReceiver::Begin(const WebResponse& response) {
    const uint64_t announced = response.ContentLength().value_or(0);
    if (announced > m_Limit) {
        Refuse();
    }
    // A body that announces 1 GiB under a larger limit reserves 16 MiB; the rest grows as bytes
    // really come.
    m_Data.reserve(static_cast<size_t>(std::min(announced, MaxReserve)));
}

void MemoryReceiver::Write(Base::ByteView bytes) {
    // The data never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, 2 more fit and 3 are refused.
    if (bytes.size() > m_Limit - m_Data.size()) {
        Refuse();
    }
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
}

void MemoryReceiver::Refuse() {
    // The swap gives the memory back at once, where clear() would keep the capacity.
    Base::Bytes().swap(m_Data);
    throw Base::OverflowException(
        fmt::format("The body is longer than the {} bytes that may be kept in memory.", m_Limit));
}

FileReceiver::Action FileReceiver::Resume(const WebResponse& response, uint64_t fileLength) {
    if (response.Status != HttpStatus::PartialContent) {
        return response.Status == HttpStatus::Ok ? Action::Restart : Action::Discard;
    }
    // A missing or malformed range is an empty optional, which equals no length, so it is refused
    // too.
    if (response.RangeStart() != fileLength) {
        throw Base::InvalidDataException("The server sent a range that does not continue the file.");
    }
    return Action::Append;
}

FileReceiver::FileReceiver(std::filesystem::path path, Policy policy, uint64_t limit)
    : m_Path(std::move(path)), m_Policy(std::move(policy)), m_Limit(limit) {
    // Append mode creates a missing file and keeps an existing one, whose length becomes the
    // offset.
    Open("abe");
}

void FileReceiver::Open(const char* mode) {
    m_File.reset();
    m_File.reset(std::fopen(m_Path.c_str(), mode));
    if (!m_File || fseeko(m_File.get(), 0, SEEK_END) != 0) {
        Fail();
    }
    // Unbuffered, so that a full disk shows at the write that meets it.
    std::setvbuf(m_File.get(), nullptr, _IONBF, 0);
    m_Offset = m_Length = static_cast<uint64_t>(ftello(m_File.get()));
}

void FileReceiver::Refuse(uint64_t length) const {
    throw Base::OverflowException(fmt::format(
        "The body would make {} {} bytes long, more than the {} that it may hold.", m_Path.string(), length, m_Limit));
}

void FileReceiver::Fail() const {
    Base::ThrowFileError(errno, m_Path);
}

void FileReceiver::Begin(const WebResponse& response) {
    const Action action = m_Policy(response, m_Offset);
    // Refused before a byte is written, and before a restart empties what is there.
    if (const std::optional<uint64_t> length = response.ContentLength(); length && action != Action::Discard) {
        const uint64_t start = action == Action::Append ? m_Offset.load() : 0;
        if (*length > m_Limit || start > m_Limit - *length) {
            // With a limit of 100, 60 bytes in the file and 50 announced, 60 > 100 - 50 refuses
            // and reports 110. The min keeps the reported sum from wrapping.
            Refuse(start + std::min(*length, UINT64_MAX - start));
        }
    }
    if (action == Action::Discard) {
        // Without a file, Write and End do nothing, so the body runs through unused.
        m_File.reset();
    } else if (action == Action::Restart && m_Offset > 0) {
        // Write mode empties the file, and Open then sets both offset and length to 0.
        Open("wbe");
    }
}

void FileReceiver::Write(Base::ByteView bytes) {
    if (!m_File) {
        return;
    }
    // A file that was already longer than the limit takes nothing more.
    if (m_Length > m_Limit || bytes.size() > m_Limit - m_Length) {
        // What came of this body is not the file: the next transfer resumes from what was there before it.
        if (ftruncate(fileno(m_File.get()), static_cast<off_t>(m_Offset.load())) != 0) {
            Fail();
        }
        Refuse(m_Length + bytes.size());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_File.get()) != bytes.size()) {
        Fail();
    }
    // Only the length grows; the offset stays as the point that a refused body is cut back to.
    m_Length += bytes.size();
}

void FileReceiver::End(bool) {
    // Released first, because fclose ends the stream even when it fails, and the deleter must not
    // close it again.
    if (m_File && std::fclose(m_File.release()) != 0) {
        Fail();
    }
}

ScriptedReceiver::ScriptedReceiver(size_t chunkSize) : m_ChunkSize(chunkSize > 0 ? chunkSize : DefaultChunkSize) {}

void ScriptedReceiver::Begin(const WebResponse& response) {
    if (const std::optional<uint64_t> length = response.ContentLength()) {
        ReceiveContentLengthHeader(*length);
    }
}

void ScriptedReceiver::Write(Base::ByteView bytes) {
    if (!ReceiveData(bytes)) {
        throw Base::IOException("The receiver stopped the transfer.");
    }
}

void ScriptedReceiver::End(bool complete) {
    if (complete) {
        CompleteContent();
    }
}

} // namespace Engine
