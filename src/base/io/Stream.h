#pragma once

#include "base/Bytes.h"

#include <string>

namespace Base {

/// A sequence of bytes with a position. Failures are IOExceptions.
class Stream {
public:
    virtual ~Stream() = default;

    /// The number of bytes read, which is 0 only at the end.
    virtual size_t Read(std::span<uint8_t> buffer) = 0;
    virtual void Write(ByteView bytes) = 0;
    [[nodiscard]] virtual int64_t Length() const = 0;
    [[nodiscard]] virtual int64_t Position() const = 0;
    /// May lie past the end; a write there fills the gap with zeros.
    virtual void SetPosition(int64_t position) = 0;
    virtual void SetLength(int64_t length) = 0;
    /// Gives up, ahead of destruction, what it holds outside memory; using that afterwards fails.
    virtual void Close() {}

    /// A closed stream can do neither.
    [[nodiscard]] virtual bool CanRead() const noexcept { return true; }
    [[nodiscard]] virtual bool CanWrite() const noexcept { return true; }

    /// Fills the buffer or throws EndOfStreamException.
    void ReadExactly(std::span<uint8_t> buffer);
    [[nodiscard]] Bytes ReadToEnd();
    void CopyTo(Stream& destination);
};

class MemoryStream final : public Stream {
public:
    explicit MemoryStream(Bytes bytes = {}) noexcept : m_Bytes(std::move(bytes)) {}

    size_t Read(std::span<uint8_t> buffer) override;
    void Write(ByteView bytes) override;
    [[nodiscard]] int64_t Length() const override { return static_cast<int64_t>(m_Bytes.size()); }
    [[nodiscard]] int64_t Position() const override { return static_cast<int64_t>(m_Position); }
    void SetPosition(int64_t position) override;
    void SetLength(int64_t length) override;

    [[nodiscard]] const Bytes& Data() const noexcept { return m_Bytes; }
    [[nodiscard]] std::span<uint8_t> MutableData() noexcept { return m_Bytes; }

private:
    Bytes m_Bytes;
    size_t m_Position = 0;
};

enum class FileMode {
    Read,
    /// Reads and writes, starting from an empty file.
    Create,
    /// As Create, but fails when the file exists.
    CreateNew,
    /// Reads and writes, keeping what is there.
    OpenOrCreate,
    /// Every write goes to the end.
    Append,
};

/// Who may read and write a file that is opened.
enum class FileRights {
    /// As the process's file-creation mask leaves them, for a file that is made; those of a file that is there stay.
    Usual,
    /// Its owner alone, set before any byte can be written and whether the file was made or was there: for a secret.
    OwnerOnly,
};

/// An open file. It has no buffer: what Write accepted survives a crash of the process.
class FileStream final : public Stream {
public:
    FileStream(std::string path, FileMode mode, FileRights rights = FileRights::Usual);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() override;

    size_t Read(std::span<uint8_t> buffer) override;
    void Write(ByteView bytes) override;
    [[nodiscard]] int64_t Length() const override;
    [[nodiscard]] int64_t Position() const override;
    void SetPosition(int64_t position) override;
    void SetLength(int64_t length) override;
    void Close() override;

    [[nodiscard]] bool CanRead() const noexcept override;
    [[nodiscard]] bool CanWrite() const noexcept override;

    /// Waits until what was written would survive a loss of power.
    void Sync();

private:
    std::string m_Path;
    int m_Descriptor = -1;
};

} // namespace Base
