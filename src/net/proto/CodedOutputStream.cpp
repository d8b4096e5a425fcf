/*
 * Gathers encoded bytes in a buffer and passes them to a stream when it fills, or writes them
 * straight into a caller's flat array, which cannot be emptied and so ends in an exception when
 * full. A null m_Output marks the flat-array mode. Position is the flushed count plus the buffered
 * count, and nested blocks rely on it to find their length prefix again once their content is
 * known.
 */
#include "net/proto/CodedOutputStream.h"

#include "base/Exception.h"
#include "base/io/Stream.h"
#include "net/proto/ByteRange.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace KVN {
namespace {

// A block's length is filled in after its content, so it is padded to a fixed width.
constexpr int BlockLengthSize = 5;
using BlockLength = std::array<uint8_t, BlockLengthSize>;

// Each byte takes seven bits, lowest first, and all but the last carry the continuation bit even
// when nothing follows: 300 becomes AC 82 80 80 00.
BlockLength EncodeBlockLength(int64_t length) {
    BlockLength bytes{};
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(length | 0x80);
        length >>= 7;
    }
    bytes.back() &= 0x7F;
    // Five bytes hold 35 bits. A negative length also ends here, because the right shift keeps its
    // sign.
    if (length != 0) {
        throw Base::OverflowException(fmt::format("{}is big than int32", length));
    }
    return bytes;
}

[[noreturn]] void ThrowOutOfSpace() {
    throw Base::IOException("CodedOutputStream was writing to a flat byte array and ran out of space.");
}

} // namespace

CodedOutputStream::CodedOutputStream(Base::Stream& output, bool leaveOpen)
    : CodedOutputStream(output, DefaultBufferSize, leaveOpen) {}

CodedOutputStream::CodedOutputStream(Base::Stream& output, size_t bufferSize, bool leaveOpen) : m_Storage(bufferSize) {
    Reset(output, leaveOpen);
}

CodedOutputStream::CodedOutputStream(std::span<uint8_t> flatArray, int offset, int length)
    : m_Buffer(Detail::ByteRange(flatArray, offset, length)) {}

void CodedOutputStream::Reset(Base::Stream& output, bool leaveOpen) {
    // A buffer of size zero would never gain room from a flush, so it gets the default size
    // instead.
    if (m_Storage.empty()) {
        m_Storage.resize(DefaultBufferSize);
    }
    m_Buffer = m_Storage;
    m_Used = 0;
    m_Flushed = 0;
    m_Output = &output;
    m_LeaveOpen = leaveOpen;
}

void CodedOutputStream::Flush() {
    if (m_Output == nullptr || m_Used == 0) {
        return;
    }
    m_Output->Write(m_Buffer.first(m_Used));
    // Must come before m_Used is cleared, since Position adds the two.
    m_Flushed = Position();
    m_Used = 0;
}

void CodedOutputStream::Dispose() {
    Flush();
    if (m_Output != nullptr && !m_LeaveOpen) {
        m_Output->Close();
    }
}

size_t CodedOutputStream::SpaceLeft() const {
    if (m_Output != nullptr) {
        throw Base::InvalidOperationException(
            "SpaceLeft can only be called on CodedOutputStreams that are writing to a flat array.");
    }
    return m_Buffer.size() - m_Used;
}

void CodedOutputStream::CheckNoSpaceLeft() const {
    if (SpaceLeft() != 0) {
        throw Base::InvalidOperationException("Did not write as much data as expected.");
    }
}

void CodedOutputStream::WriteBytes(Base::ByteView value) {
    WriteLength(value.size());
    WriteRawBytes(value);
}

void CodedOutputStream::WriteRawLittleEndian32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        WriteRawByte(static_cast<uint8_t>(value >> shift));
    }
}

void CodedOutputStream::WriteRawLittleEndian64(uint64_t value) {
    WriteRawLittleEndian32(static_cast<uint32_t>(value));
    WriteRawLittleEndian32(static_cast<uint32_t>(value >> 32));
}

void CodedOutputStream::WriteRawBytes(Base::ByteView value) {
    // A value larger than the buffer goes out in pieces. In a flat array, the part that fits is
    // already written when MakeRoom throws.
    while (!value.empty()) {
        if (m_Used == m_Buffer.size()) {
            MakeRoom();
        }
        const size_t count = std::min(value.size(), m_Buffer.size() - m_Used);
        std::copy_n(value.data(), count, m_Buffer.data() + m_Used);
        m_Used += count;
        value = value.subspan(count);
    }
}

void CodedOutputStream::MakeRoom() {
    if (m_Output == nullptr) {
        ThrowOutOfSpace();
    }
    Flush();
}

int64_t CodedOutputStream::BeginBlock() {
    if (m_Output == nullptr) {
        ThrowOutOfSpace();
    }
    const int64_t start = Position();
    WriteRawBytes(EncodeBlockLength(0));
    return start;
}

void CodedOutputStream::EndBlock(int64_t start) {
    const BlockLength length = EncodeBlockLength(Position() - start - BlockLengthSize);
    // A flush empties the whole buffer, so a start at or past m_Flushed means that all five prefix
    // bytes are still in memory.
    if (start >= m_Flushed) {
        std::ranges::copy(length, m_Buffer.data() + (start - m_Flushed));
        return;
    }
    Flush();
    const int64_t end = m_Output->Position();
    // Counts back from the stream's end because the stream need not have begun at zero: with start
    // 10, 5000 bytes flushed and the end at 5100, the prefix is at 110.
    m_Output->SetPosition(end - (m_Flushed - start));
    m_Output->Write(length);
    m_Output->SetPosition(end);
}

} // namespace KVN
