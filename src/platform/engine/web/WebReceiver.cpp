#include "platform/engine/web/WebReceiver.h"

#include "base/Exception.h"
#include "base/io/File.h"

#include <fmt/format.h>

#include <algorithm>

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
    m_Data.reserve(static_cast<size_t>(std::min(announced, MaxReserve)));
}

void MemoryReceiver::Write(Base::ByteView bytes) {
    if (bytes.size() > m_Limit - m_Data.size()) {
        Refuse();
    }
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
}

void MemoryReceiver::Refuse() {
    Base::Bytes().swap(m_Data);
    throw Base::OverflowException(
        fmt::format("The body is longer than the {} bytes that may be kept in memory.", m_Limit));
}

FileReceiver::Action FileReceiver::Resume(const WebResponse& response, uint64_t fileLength) {
    if (response.Status != HttpStatus::PartialContent) {
        return response.Status == HttpStatus::Ok ? Action::Restart : Action::Discard;
    }
    if (response.RangeStart() != fileLength) {
        throw Base::InvalidDataException("The server sent a range that does not continue the file.");
    }
    return Action::Append;
}

FileReceiver::FileReceiver(std::filesystem::path path, Policy policy)
    : m_Path(std::move(path)), m_Policy(std::move(policy)) {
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
    m_Offset = static_cast<uint64_t>(ftello(m_File.get()));
}

void FileReceiver::Fail() const {
    Base::ThrowFileError(errno, m_Path);
}

void FileReceiver::Begin(const WebResponse& response) {
    const Action action = m_Policy(response, m_Offset);
    if (action == Action::Discard) {
        m_File.reset();
    } else if (action == Action::Restart && m_Offset > 0) {
        Open("wbe");
    }
}

void FileReceiver::Write(Base::ByteView bytes) {
    if (m_File && std::fwrite(bytes.data(), 1, bytes.size(), m_File.get()) != bytes.size()) {
        Fail();
    }
}

void FileReceiver::End(bool) {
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
