#pragma once

#include "base/Bytes.h"
#include "platform/engine/web/WebResponse.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace Engine {

/// Takes the body of one response. It is called by one thread at a time: a transfer thread, which it must not keep
/// waiting, unless it asks for the main thread. What it throws ends the request as a ReceiverError.
class WebReceiver {
public:
    WebReceiver() = default;
    WebReceiver(const WebReceiver&) = delete;
    WebReceiver& operator=(const WebReceiver&) = delete;
    virtual ~WebReceiver() = default;

    [[nodiscard]] virtual bool NeedsMainThread() const noexcept { return false; }
    /// The most that one Write is given.
    [[nodiscard]] virtual size_t ChunkSize() const noexcept { return SIZE_MAX; }

    /// Before any byte, whatever the status.
    virtual void Begin(const WebResponse&) {}
    virtual void Write(Base::ByteView bytes) = 0;
    /// Once, before the request is done. `complete` says that the whole body came; if it did not, this is called on
    /// whichever thread ended the request.
    virtual void End([[maybe_unused]] bool complete) {}
};

/// Collects the body, to be read once the request is done. A body longer than its limit ends the request as a
/// ReceiverError, with nothing kept: whatever a server sends, it takes no more memory than that.
class MemoryReceiver : public WebReceiver {
public:
    /// More than any service's answer needs.
    static constexpr uint64_t DefaultLimit = 4 << 20;

    explicit MemoryReceiver(uint64_t limit = DefaultLimit) noexcept : m_Limit(limit) {}

    [[nodiscard]] const Base::Bytes& Data() const noexcept { return m_Data; }

    /// Throws OverflowException for a body that announces more than the limit.
    void Begin(const WebResponse& response) override;
    /// Throws OverflowException once the body passes the limit.
    void Write(Base::ByteView bytes) override;

private:
    [[noreturn]] void Refuse();

    uint64_t m_Limit;
    Base::Bytes m_Data;
};

/// Appends the body to a file, which is closed by the time the request is done.
class FileReceiver : public WebReceiver {
public:
    enum class Action { Append, Restart, Discard };
    /// Says, before any byte is written, what to do with a body; throwing refuses it and ends the request.
    using Policy = std::function<Action(const WebResponse& response, uint64_t fileLength)>;

    /// Appends a 206 that starts at the file's end and refuses any other, restarts on 200, and discards the rest.
    static Action Resume(const WebResponse& response, uint64_t fileLength);

    /// Opens or creates the file; throws IOException. The file never grows past `limit`: a body that announces more,
    /// or brings more, ends the request with OverflowException and leaves the file as it was before the body.
    explicit FileReceiver(std::filesystem::path path, Policy policy = Resume, uint64_t limit = UINT64_MAX);

    /// The bytes that the body follows: the file's length when it was opened, or 0 once it has been restarted.
    [[nodiscard]] uint64_t Offset() const noexcept { return m_Offset; }

    void Begin(const WebResponse& response) override;
    void Write(Base::ByteView bytes) override;
    void End(bool complete) override;

private:
    void Open(const char* mode);
    [[noreturn]] void Fail() const;
    [[noreturn]] void Refuse(uint64_t length) const;

    std::filesystem::path m_Path;
    Policy m_Policy;
    uint64_t m_Limit;
    /// What the file holds, as far as this receiver has written it.
    uint64_t m_Length = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> m_File{nullptr, std::fclose};
    std::atomic<uint64_t> m_Offset = 0;
};

/// Hands the body to overridable methods on the main thread, between frames or while it waits for the request.
/// The transfer pauses when the main thread falls a few megabytes behind.
class ScriptedReceiver : public WebReceiver {
public:
    static constexpr size_t DefaultChunkSize = 1 << 20;

    explicit ScriptedReceiver(size_t chunkSize = DefaultChunkSize);

    [[nodiscard]] bool NeedsMainThread() const noexcept final { return true; }
    [[nodiscard]] size_t ChunkSize() const noexcept final { return m_ChunkSize; }
    void Begin(const WebResponse& response) override;
    void Write(Base::ByteView bytes) final;
    void End(bool complete) final;

protected:
    /// Only when the server gives the length.
    virtual void ReceiveContentLengthHeader([[maybe_unused]] uint64_t contentLength) {}
    /// At least one byte and at most the chunk size. False stops the transfer.
    virtual bool ReceiveData(Base::ByteView bytes) = 0;
    /// The whole body has been received.
    virtual void CompleteContent() {}

private:
    size_t m_ChunkSize;
};

} // namespace Engine
