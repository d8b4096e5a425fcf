/*
 * Decodes protocol-buffers data from a byte view, or from a stream through a reused buffer.
 * Reading moves m_Next towards m_End, which is the nearer of the buffer's end and the current
 * limit, so one comparison tells when to stop or refill. Limits are absolute positions, counted
 * from the start of the data, and m_Retired converts them to buffer indexes. Callers read a tag
 * and then its value, or skip it with SkipLastField. Nested blocks run between EnterBlock and
 * LeaveBlock, which save and restore the limit and the depth; an exception skips that restoring.
 */
#include "net/proto/CodedInputStream.h"

#include "base/io/Stream.h"
#include "net/proto/ByteRange.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace KVN {
namespace {

using WireFormat::WireType;

constexpr auto Truncated =
    "While parsing a protocol message, the input ended unexpectedly in the middle of a field.  This could mean either "
    "that the input has been truncated or that an embedded message misreported its own length.";
constexpr auto NegativeSize =
    "CodedInputStream encountered an embedded string or message which claimed to have negative size.";
constexpr auto MalformedVarint = "CodedInputStream encountered a malformed varint.";
constexpr auto InvalidTag = "Protocol message contained an invalid tag (zero).";
constexpr auto TooDeep = "Protocol message had too many levels of nesting.  May be malicious.  Use "
                         "CodedInputStream.SetRecursionLimit() to increase the depth limit.";
constexpr auto TooLarge = "Protocol message was too large.  May be malicious.  Use CodedInputStream.SetSizeLimit() to "
                          "increase the size limit.";
constexpr auto MoreData = "Completed reading a message while more data was available in the stream.";
constexpr auto StrayEndGroup =
    "SkipLastField called on an end-group tag, indicating that the corresponding start-group was missing";

// Being noreturn, it lets ReadVarintTail and the end-group case finish without a return.
[[noreturn]] void Reject(const char* reason) {
    throw InvalidProtocolBufferException(reason);
}

} // namespace

CodedInputStream CodedInputStream::CreateWithLimits(Base::Stream& input, int sizeLimit, int recursionLimit) {
    if (sizeLimit <= 0 || recursionLimit <= 0) {
        throw Base::ArgumentOutOfRangeException("The size limit and the recursion limit must be positive.");
    }
    CodedInputStream reader(input);
    // Set after construction, because the constructor's Reset puts the default limits back.
    reader.m_SizeLimit = sizeLimit;
    reader.m_RecursionLimit = recursionLimit;
    return reader;
}

void CodedInputStream::Reset(Base::ByteView buffer) noexcept {
    // The storage is carried across the assignment, so its allocation serves the next stream.
    Base::Bytes storage = std::move(m_Storage);
    *this = CodedInputStream();
    m_Storage = std::move(storage);
    m_Buffer = buffer;
    m_End = buffer.size();
}

void CodedInputStream::Reset(Base::ByteView buffer, int offset, int length) {
    Reset(Detail::ByteRange(buffer, offset, length));
}

void CodedInputStream::Reset(Base::Stream& input, bool leaveOpen) {
    // Leaves an empty buffer with m_Next equal to m_End, so the first read goes to Refill.
    Reset(Base::ByteView());
    m_Storage.resize(BufferSize);
    m_Input = &input;
    m_LeaveOpen = leaveOpen;
}

void CodedInputStream::Dispose() {
    if (m_Input != nullptr && !m_LeaveOpen) {
        m_Input->Close();
    }
}

uint32_t CodedInputStream::ReadTag() {
    if (m_PeekedTag) {
        return m_LastTag = *std::exchange(m_PeekedTag, std::nullopt);
    }
    if (IsAtEnd()) {
        return m_LastTag = 0;
    }
    m_LastTag = ReadRawVarint32();
    if (m_LastTag == 0) {
        Reject(InvalidTag);
    }
    return m_LastTag;
}

uint32_t CodedInputStream::PeekTag() {
    // ReadTag overwrites the last tag, so it is put back and SkipLastField still acts on the field
    // before. Peeking twice is harmless, as ReadTag then hands out the stored tag.
    const uint32_t last = m_LastTag;
    m_PeekedTag = ReadTag();
    m_LastTag = last;
    return *m_PeekedTag;
}

bool CodedInputStream::MaybeConsumeTag(uint32_t tag) {
    if (PeekTag() != tag) {
        return false;
    }
    // The position is already past the tag, so dropping the stored copy consumes it. LastTag keeps
    // its earlier value.
    m_PeekedTag.reset();
    return true;
}

void CodedInputStream::CheckReadEndOfStreamTag() const {
    if (m_LastTag != 0) {
        Reject(MoreData);
    }
}

void CodedInputStream::SkipLastField() {
    if (m_LastTag == 0) {
        throw Base::InvalidOperationException("SkipLastField cannot be called at the end of a stream");
    }
    switch (WireFormat::GetTagWireType(m_LastTag)) {
    case WireType::Varint:
        ReadRawVarint64();
        return;
    case WireType::Fixed64:
        return SkipRawBytes(sizeof(uint64_t));
    case WireType::LengthDelimited:
        return SkipRawBytes(ReadLength());
    case WireType::StartGroup:
        return SkipGroup(m_LastTag);
    case WireType::EndGroup:
        Reject(StrayEndGroup);
    case WireType::Fixed32:
        return SkipRawBytes(sizeof(uint32_t));
    }
}

// A nested group comes back here through SkipLastField, so each level counts against the recursion
// limit.
void CodedInputStream::SkipGroup(uint32_t startTag) {
    Descend();
    while (WireFormat::GetTagWireType(ReadTag()) != WireType::EndGroup) {
        // Tag 0 has the wire type of a varint, so the end of the data enters the loop and has to
        // be caught here.
        if (m_LastTag == 0) {
            Reject(Truncated);
        }
        SkipLastField();
    }
    const int started = WireFormat::GetTagFieldNumber(startTag);
    const int ended = WireFormat::GetTagFieldNumber(m_LastTag);
    if (started != ended) {
        throw InvalidProtocolBufferException(
            fmt::format("Mismatched end-group tag. Started with field {}; ended with field {}", started, ended));
    }
    --m_Depth;
}

// Hands the bytes over as they come, so that a length the data does not honour reserves nothing.
template <class Sink>
void CodedInputStream::Consume(int size, Sink sink) {
    CheckLength(size);
    for (auto left = static_cast<size_t>(size); left != 0;) {
        if (m_Next == m_End) {
            RefillOrThrow();
        }
        const size_t count = std::min(left, m_End - m_Next);
        // The piece is a view into the buffer that the next refill overwrites, so a sink has to
        // copy what it keeps.
        sink(m_Buffer.subspan(m_Next, count));
        m_Next += count;
        left -= count;
    }
}

std::string CodedInputStream::ReadString() {
    std::string value;
    ReadString(value);
    return value;
}

void CodedInputStream::ReadString(std::string& value) {
    value.clear();
    Consume(ReadLength(), [&](Base::ByteView piece) { value += Base::AsText(piece); });
}

Base::Bytes CodedInputStream::ReadRawBytes(int size) {
    Base::Bytes value;
    Consume(size, [&](Base::ByteView piece) { value.insert(value.end(), piece.begin(), piece.end()); });
    return value;
}

void CodedInputStream::SkipRawBytes(int size) {
    Consume(size, [](Base::ByteView) {});
}

uint64_t CodedInputStream::ReadVarintTail(uint8_t first) {
    uint64_t value = first & 0x7Fu;
    // Seven bits per byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300. The shift ends at 63,
    // so a tenth byte that still has its top bit set is malformed.
    for (int shift = 7; shift < 64; shift += 7) {
        const uint8_t byte = ReadRawByte();
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80) {
            return value;
        }
    }
    Reject(MalformedVarint);
}

uint32_t CodedInputStream::ReadRawLittleEndian32() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= uint32_t{ReadRawByte()} << shift;
    }
    return value;
}

uint64_t CodedInputStream::ReadRawLittleEndian64() {
    // Read in a statement of its own, because the operands of | have no fixed order of evaluation.
    const uint64_t low = ReadRawLittleEndian32();
    return low | uint64_t{ReadRawLittleEndian32()} << 32;
}

int64_t CodedInputStream::PushLimit(int byteLimit) {
    // Also keeps an inner block from reaching beyond the outer one.
    CheckLength(byteLimit);
    const int64_t outer = std::exchange(m_Limit, Position() + byteLimit);
    ApplyLimit();
    return outer;
}

void CodedInputStream::PopLimit(int64_t oldLimit) noexcept {
    m_Limit = oldLimit;
    ApplyLimit();
}

// Turns the absolute limit into a buffer index: with 4096 bytes retired and a limit of 4100, m_End
// is 4. Needed after each change of the limit or the buffer.
void CodedInputStream::ApplyLimit() noexcept {
    m_End = static_cast<size_t>(std::min(m_Limit - m_Retired, static_cast<int64_t>(m_Buffer.size())));
}

bool CodedInputStream::Refill() {
    // At the end of a block the buffer may still hold the bytes that follow it, and a refill would
    // overwrite them.
    if (m_Input == nullptr || ReachedLimit()) {
        return false;
    }
    const size_t count = m_Input->Read(m_Storage);
    // Position still counts with the old m_Next, so this has to come before m_Next is cleared.
    m_Retired = Position();
    m_Next = 0;
    m_Buffer = Base::ByteView(m_Storage).first(count);
    ApplyLimit();
    // Counts all bytes read from the stream, including those not yet consumed.
    if (m_Retired + static_cast<int64_t>(count) > m_SizeLimit) {
        Reject(TooLarge);
    }
    return count != 0;
}

void CodedInputStream::RefillOrThrow() {
    if (!Refill()) {
        Reject(Truncated);
    }
}

void CodedInputStream::CheckLength(int length) const {
    if (length < 0) {
        Reject(NegativeSize);
    }
    // Summed in 64 bits, so a large length cannot wrap. With a byte view a length past the end
    // fails at once; with a stream that shows only when a refill brings nothing.
    const int64_t end = Position() + length;
    if (end > m_Limit || (m_Input == nullptr && end > static_cast<int64_t>(m_Buffer.size()))) {
        Reject(Truncated);
    }
    if (m_Input != nullptr && end > m_SizeLimit) {
        Reject(TooLarge);
    }
}

void CodedInputStream::CheckReachedLimit() const {
    // IsAtEnd is also true when the data runs out, and this tells that case from a block read to
    // its full length.
    if (!ReachedLimit()) {
        Reject(Truncated);
    }
}

void CodedInputStream::Descend() {
    if (m_Depth >= m_RecursionLimit) {
        Reject(TooDeep);
    }
    ++m_Depth;
}

std::optional<int64_t> CodedInputStream::EnterBlock() {
    const int length = ReadLength();
    // Depth and limit are still untouched here, so an empty block needs no LeaveBlock.
    if (length == 0) {
        return std::nullopt;
    }
    Descend();
    return PushLimit(length);
}

void CodedInputStream::LeaveBlock(int64_t outerLimit) noexcept {
    PopLimit(outerLimit);
    --m_Depth;
}

} // namespace KVN
