#pragma once

#include "base/Bytes.h"
#include "base/Exception.h"
#include "net/proto/WireFormat.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace Base {
class Stream;
}

namespace KVN {

struct InvalidProtocolBufferException : Base::IOException {
    using IOException::IOException;
};

/// Reads protocol-buffers data from bytes or from a stream, either of which must outlive its use. Bad data throws
/// InvalidProtocolBufferException, after which the reader needs a Reset; no length in it is trusted.
class CodedInputStream {
public:
    static constexpr int DefaultRecursionLimit = 64;
    static constexpr int DefaultSizeLimit = 64 << 20;
    static constexpr size_t BufferSize = 4096;

    /// A reader at the end of no data, to be Reset.
    CodedInputStream() noexcept = default;
    explicit CodedInputStream(Base::ByteView buffer) noexcept { Reset(buffer); }
    CodedInputStream(Base::ByteView buffer, int offset, int length) { Reset(buffer, offset, length); }
    explicit CodedInputStream(Base::Stream& input, bool leaveOpen = false) { Reset(input, leaveOpen); }
    CodedInputStream(CodedInputStream&&) noexcept = default;
    CodedInputStream& operator=(CodedInputStream&&) noexcept = default;

    [[nodiscard]] static CodedInputStream CreateWithLimits(Base::Stream& input, int sizeLimit, int recursionLimit);

    /// Each starts over as a new reader would, default limits included.
    void Reset(Base::Stream& input, bool leaveOpen);
    void Reset(Base::ByteView buffer) noexcept;
    void Reset(Base::ByteView buffer, int offset, int length);
    /// Closes the stream unless it is to be left open.
    void Dispose();

    [[nodiscard]] int SizeLimit() const noexcept { return m_SizeLimit; }
    [[nodiscard]] int RecursionLimit() const noexcept { return m_RecursionLimit; }
    /// Bytes consumed so far.
    [[nodiscard]] int64_t Position() const noexcept { return m_Retired + static_cast<int64_t>(m_Next); }
    [[nodiscard]] uint32_t LastTag() const noexcept { return m_LastTag; }
    /// At the end of the data or of the current block.
    [[nodiscard]] bool IsAtEnd() { return m_Next == m_End && !Refill(); }

    /// The next tag, or 0 at the end of the data or of the current block.
    uint32_t ReadTag();
    uint32_t PeekTag();
    bool MaybeConsumeTag(uint32_t tag);
    void CheckReadEndOfStreamTag() const;
    void SkipLastField();

    int32_t ReadInt32() { return static_cast<int32_t>(ReadRawVarint32()); }
    int64_t ReadInt64() { return static_cast<int64_t>(ReadRawVarint64()); }
    uint32_t ReadUInt32() { return ReadRawVarint32(); }
    uint64_t ReadUInt64() { return ReadRawVarint64(); }
    int32_t ReadSInt32() { return static_cast<int32_t>(UndoZigZag(ReadRawVarint32())); }
    int64_t ReadSInt64() { return UndoZigZag(ReadRawVarint64()); }
    int32_t ReadEnum() { return ReadInt32(); }
    bool ReadBool() { return ReadRawVarint64() != 0; }
    uint32_t ReadFixed32() { return ReadRawLittleEndian32(); }
    uint64_t ReadFixed64() { return ReadRawLittleEndian64(); }
    int32_t ReadSFixed32() { return static_cast<int32_t>(ReadFixed32()); }
    int64_t ReadSFixed64() { return static_cast<int64_t>(ReadFixed64()); }
    float ReadFloat() { return std::bit_cast<float>(ReadFixed32()); }
    double ReadDouble() { return std::bit_cast<double>(ReadFixed64()); }
    std::string ReadString();
    /// Reads into a string whose room is reused.
    void ReadString(std::string& value);
    Base::Bytes ReadBytes() { return ReadRawBytes(ReadLength()); }
    int ReadLength() { return ReadInt32(); }

    /// One block, which a single `decoder(*this)` must read to its end. An empty block calls no decoder, here and
    /// below.
    template <std::invocable<CodedInputStream&> Decoder>
    void ReadMessage(Decoder&& decoder) {
        if (const std::optional<int64_t> outer = EnterBlock()) {
            decoder(*this);
            CheckReadEndOfStreamTag();
            CheckReachedLimit();
            LeaveBlock(*outer);
        }
    }

    /// One block of elements, each read by a call of the decoder.
    template <std::invocable<CodedInputStream&> Decoder>
    void ReadRepeated(Decoder&& decoder) {
        if (const std::optional<int64_t> outer = EnterBlock()) {
            while (!IsAtEnd()) {
                decoder(*this);
            }
            CheckReachedLimit();
            LeaveBlock(*outer);
        }
    }

    /// One map entry, read by a single call of the decoder.
    template <std::invocable<CodedInputStream&> Decoder>
    void ReadMapItor(Decoder&& decoder) {
        if (const std::optional<int64_t> outer = EnterBlock()) {
            decoder(*this);
            if (IsAtEnd()) {
                CheckReachedLimit();
            }
            LeaveBlock(*outer);
        }
    }

    /// Ends the data `byteLimit` bytes from here, and answers what PopLimit needs to undo that.
    [[nodiscard]] int64_t PushLimit(int byteLimit);
    void PopLimit(int64_t oldLimit) noexcept;
    [[nodiscard]] bool ReachedLimit() const noexcept { return Position() >= m_Limit; }

    uint32_t ReadRawVarint32() { return static_cast<uint32_t>(ReadRawVarint64()); }
    uint64_t ReadRawVarint64() {
        const uint8_t first = ReadRawByte();
        return first < 0x80 ? first : ReadVarintTail(first);
    }
    uint32_t ReadRawLittleEndian32();
    uint64_t ReadRawLittleEndian64();
    uint8_t ReadRawByte() {
        if (m_Next == m_End) [[unlikely]] {
            RefillOrThrow();
        }
        return m_Buffer[m_Next++];
    }
    Base::Bytes ReadRawBytes(int size);
    void SkipRawBytes(int size);

private:
    static constexpr int64_t NoLimit = std::numeric_limits<int64_t>::max();

    static int64_t UndoZigZag(uint64_t value) noexcept { return static_cast<int64_t>(value >> 1 ^ (0 - (value & 1))); }

    uint64_t ReadVarintTail(uint8_t first);
    bool Refill();
    void RefillOrThrow();
    void ApplyLimit() noexcept;
    void CheckLength(int length) const;
    void CheckReachedLimit() const;
    void Descend();
    std::optional<int64_t> EnterBlock();
    void LeaveBlock(int64_t outerLimit) noexcept;
    void SkipGroup(uint32_t startTag);
    template <class Sink>
    void Consume(int size, Sink sink);

    Base::Bytes m_Storage;
    Base::ByteView m_Buffer;
    size_t m_Next = 0;
    size_t m_End = 0; // The buffer's end or the current block's, whichever comes first.
    int64_t m_Retired = 0;
    int64_t m_Limit = NoLimit;
    Base::Stream* m_Input = nullptr;
    bool m_LeaveOpen = true;
    uint32_t m_LastTag = 0;
    std::optional<uint32_t> m_PeekedTag;
    int m_Depth = 0;
    int m_RecursionLimit = DefaultRecursionLimit;
    int m_SizeLimit = DefaultSizeLimit;
};

} // namespace KVN
