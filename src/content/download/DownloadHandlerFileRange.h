#pragma once

#include "base/Event.h"
#include "base/io/Stream.h"
#include "platform/engine/web/WebRequest.h"

#include <optional>
#include <span>

namespace KVN::ResourceManagement {

/// Continues a file with the body of an engine request and measures the speed, for callers that drive the request
/// themselves. A server that ignores the range restarts the file; an error page is never written. Main thread.
///
///     request->Options().Receiver = std::make_shared<DownloadHandlerFileRange>(path, *request);
class DownloadHandlerFileRange final : public Engine::ScriptedReceiver {
public:
    static constexpr int ErrorRangeNotSatisfiable = Engine::HttpStatus::RangeNotSatisfiable;

    /// The length is known.
    Base::Event<> StartDownloadEvent;
    /// After every chunk, with the file's length.
    Base::Event<uint64_t> DownloadedSizeUpdateEvent;
    const std::string LocalPath;
    float DownloadTime = 0;
    /// What the file's length will be.
    uint64_t FileSize = 0;
    /// The result code of the last failed write.
    uint32_t ErrorCode = 0;
    bool ContentHeaderReceived = false;

    /// Opens or creates the file and sets the request's "Range". Chunks are at most as long as `downloadBuffer`.
    DownloadHandlerFileRange(std::string path, Engine::WebRequest& request, std::span<uint8_t> downloadBuffer = {});

    [[nodiscard]] float GetProgress() const noexcept;
    [[nodiscard]] float DownloadProgress() const noexcept { return GetProgress(); }
    /// In KB/s: over the last second, and over all, counting the bytes that were there before.
    [[nodiscard]] float Speed() const noexcept;
    [[nodiscard]] float SpeedAvg() const noexcept;
    /// The data is in the file.
    [[nodiscard]] std::optional<Base::Bytes> GetData() const noexcept { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> GetText() const noexcept { return std::nullopt; }

    /// Close the file; further data stops the transfer.
    void Clean() noexcept;
    void Dispose() noexcept { Clean(); }
    void ManualDispose() noexcept { Clean(); }

    void Begin(const Engine::WebResponse& response) override;
    void ReceiveContentLengthHeader(uint64_t contentLength) override;
    bool ReceiveData(Base::ByteView bytes) override;
    void CompleteContent() override { Clean(); }

private:
    void SampleSpeed(float now);

    std::optional<Base::FileStream> m_FileStream;
    int m_ResponseCode = 0;
    bool m_CarriesTheFile = false;
    uint64_t m_CurFileSize = 0;
    uint64_t m_LastDataSize = 0;
    float m_StartTime;
    float m_LastTime;
    float m_DownloadSpeed = 0;
};

} // namespace KVN::ResourceManagement
