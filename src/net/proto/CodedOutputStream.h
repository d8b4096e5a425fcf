#pragma once

#include "base/Bytes.h"
#include "net/proto/WireFormat.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>

namespace Base {
class Stream;
}

namespace KVN {

/// Writes protocol-buffers data to a stream or into a flat array, either of which must outlive its use.
/// Nothing is flushed or closed on destruction: call Flush or Dispose.
class CodedOutputStream {
public:
    static constexpr size_t DefaultBufferSize = 4096;

    /// A writer with no room, to be Reset onto a stream.
    CodedOutputStream() noexcept = default;
    explicit CodedOutputStream(Base::Stream& output, bool leaveOpen = false);
    CodedOutputStream(Base::Stream& output, size_t bufferSize, bool leaveOpen);
    explicit CodedOutputStream(std::span<uint8_t> flatArray) noexcept : m_Buffer(flatArray) {}
    CodedOutputStream(std::span<uint8_t> flatArray, int offset, int length);
    CodedOutputStream(const CodedOutputStream&) = delete;
    CodedOutputStream& operator=(const CodedOutputStream&) = delete;

    /// Starts over on another stream, dropping what was not flushed.
    void Reset(Base::Stream& output, bool leaveOpen);
    void Flush();
    /// Flushes, then closes the stream unless it is to be left open.
    void Dispose();

    /// Bytes written so far.
    [[nodiscard]] int64_t Position() const noexcept { return m_Flushed + static_cast<int64_t>(m_Used); }
    /// Both are for flat arrays only.
    [[nodiscard]] size_t SpaceLeft() const;
    void CheckNoSpaceLeft() const;

    void WriteTag(uint32_t tag) { WriteRawVarint32(tag); }
    void WriteTag(int fieldNumber, WireFormat::WireType type) { WriteTag(WireFormat::MakeTag(fieldNumber, type)); }

    void WriteInt32(int32_t value) { WriteInt64(value); }
    void WriteInt64(int64_t value) { WriteRawVarint64(static_cast<uint64_t>(value)); }
    void WriteUInt32(uint32_t value) { WriteRawVarint32(value); }
    void WriteUInt64(uint64_t value) { WriteRawVarint64(value); }
    void WriteSInt32(int32_t value) { WriteSInt64(value); }
    void WriteSInt64(int64_t value) {
        WriteRawVarint64(static_cast<uint64_t>(value) << 1 ^ static_cast<uint64_t>(value >> 63));
    }
    void WriteEnum(int32_t value) { WriteInt32(value); }
    void WriteBool(bool value) { WriteRawByte(value ? 1 : 0); }
    void WriteFixed32(uint32_t value) { WriteRawLittleEndian32(value); }
    void WriteFixed64(uint64_t value) { WriteRawLittleEndian64(value); }
    void WriteSFixed32(int32_t value) { WriteFixed32(static_cast<uint32_t>(value)); }
    void WriteSFixed64(int64_t value) { WriteFixed64(static_cast<uint64_t>(value)); }
    void WriteFloat(float value) { WriteFixed32(std::bit_cast<uint32_t>(value)); }
    void WriteDouble(double value) { WriteFixed64(std::bit_cast<uint64_t>(value)); }
    void WriteString(std::string_view value) { WriteBytes(Base::AsBytes(value)); }
    void WriteBytes(Base::ByteView value);

    /// One block behind a five-byte length, its content written by `encoder(*this)`. Needs a seekable stream.
    template <std::invocable<CodedOutputStream&> Encoder>
    void WriteMessage(Encoder&& encoder) {
        const int64_t start = BeginBlock();
        encoder(*this);
        EndBlock(start);
    }
    template <std::invocable<CodedOutputStream&> Encoder>
    void WriteRepeated(Encoder&& encoder) {
        WriteMessage(encoder);
    }
    template <std::invocable<CodedOutputStream&> Encoder>
    void WriteMapItor(Encoder&& encoder) {
        WriteMessage(encoder);
    }

    void WriteLength(size_t length) { WriteRawVarint64(length); }
    void WriteRawVarint32(uint32_t value) { WriteRawVarint64(value); }
    void WriteRawVarint64(uint64_t value) {
        for (; value >= 0x80; value >>= 7) {
            WriteRawByte(static_cast<uint8_t>(value | 0x80));
        }
        WriteRawByte(static_cast<uint8_t>(value));
    }
    void WriteRawLittleEndian32(uint32_t value);
    void WriteRawLittleEndian64(uint64_t value);
    void WriteRawByte(uint8_t value) {
        if (m_Used == m_Buffer.size()) [[unlikely]] {
            MakeRoom();
        }
        m_Buffer[m_Used++] = value;
    }
    void WriteRawBytes(Base::ByteView value);
    /// A tag that is already encoded, one to five bytes.
    template <std::integral... Byte>
        requires(sizeof...(Byte) >= 1 && sizeof...(Byte) <= 5)
    void WriteRawTag(Byte... bytes) {
        (WriteRawByte(static_cast<uint8_t>(bytes)), ...);
    }

private:
    void MakeRoom();
    int64_t BeginBlock();
    void EndBlock(int64_t start);

    Base::Bytes m_Storage;
    std::span<uint8_t> m_Buffer;
    size_t m_Used = 0;
    int64_t m_Flushed = 0;
    Base::Stream* m_Output = nullptr;
    bool m_LeaveOpen = true;
};

} // namespace KVN
