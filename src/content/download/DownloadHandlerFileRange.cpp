#include "content/download/DownloadHandlerFileRange.h"

#include "base/text/Parse.h"
#include "content/ErrorLog.h"
#include "content/download/DownloadUtil.h"
#include "platform/engine/Time.h"

namespace KVN::ResourceManagement {
namespace {

constexpr float SpeedWindow = 1;

void LogUnreadableLength(const Engine::WebResponse& response) {
    const std::string header = response.Header("Content-Length").value_or("");
    try {
        if (!header.empty()) {
            static_cast<void>(Base::Parse<uint64_t>(header));
        }
    } catch (const Base::Exception&) {
        LogCaught("获取文件长度失败,contentLengthStr:" + header + ", ", "\r\n");
    }
}

} // namespace

DownloadHandlerFileRange::DownloadHandlerFileRange(std::string path, Engine::WebRequest& request,
                                                   std::span<uint8_t> downloadBuffer)
    : ScriptedReceiver(downloadBuffer.size()), LocalPath(std::move(path)),
      m_FileStream(std::in_place, LocalPath, Base::FileMode::Append),
      m_CurFileSize(static_cast<uint64_t>(m_FileStream->Length())), m_StartTime(Engine::Time::RealTime()),
      m_LastTime(m_StartTime) {
    request.SetHeader("Range", Base::Format("bytes={0}-", m_CurFileSize));
}

float DownloadHandlerFileRange::GetProgress() const noexcept {
    return FileSize == 0 ? 0 : static_cast<float>(m_CurFileSize) / static_cast<float>(FileSize);
}

float DownloadHandlerFileRange::Speed() const noexcept {
    return DownloadUtil::RoundSpeedInKbs(m_DownloadSpeed);
}

float DownloadHandlerFileRange::SpeedAvg() const noexcept {
    return DownloadTime > 0 ? DownloadUtil::RoundSpeedInKbs(static_cast<float>(m_CurFileSize) / DownloadTime) : 0;
}

void DownloadHandlerFileRange::Clean() noexcept {
    m_DownloadSpeed = 0;
    m_FileStream.reset();
}

void DownloadHandlerFileRange::Begin(const Engine::WebResponse& response) {
    using Action = Engine::FileReceiver::Action;
    m_ResponseCode = response.Status;
    const Action action = Engine::FileReceiver::Resume(response, m_CurFileSize);
    m_CarriesTheFile = action != Action::Discard;
    if (action == Action::Restart && m_FileStream) {
        m_FileStream->SetLength(0);
        m_CurFileSize = 0;
    }
    LogUnreadableLength(response);
    ScriptedReceiver::Begin(response);
}

void DownloadHandlerFileRange::ReceiveContentLengthHeader(uint64_t contentLength) {
    FileSize = contentLength + m_CurFileSize;
    ContentHeaderReceived = true;
    m_LastDataSize = m_CurFileSize;
    DownloadTime += Engine::Time::RealTime() - m_LastTime;
    StartDownloadEvent.Raise();
}

bool DownloadHandlerFileRange::ReceiveData(Base::ByteView bytes) {
    if (bytes.empty() || !m_CarriesTheFile || !m_FileStream) {
        D::Error("Receive data error, length: {0} response code: {1}", bytes.size(), m_ResponseCode);
        return false;
    }
    try {
        m_FileStream->Write(bytes);
    } catch (const Base::IOException& error) {
        ErrorCode = error.Code();
        return false;
    }
    m_CurFileSize += bytes.size();
    const float now = Engine::Time::RealTime();
    DownloadTime = now - m_StartTime;
    SampleSpeed(now);
    DownloadedSizeUpdateEvent.Raise(m_CurFileSize);
    return true;
}

void DownloadHandlerFileRange::SampleSpeed(float now) {
    const float elapsed = now - m_LastTime;
    if (elapsed < SpeedWindow && m_CurFileSize < FileSize) {
        return;
    }
    m_DownloadSpeed = elapsed > 0 ? static_cast<float>(m_CurFileSize - m_LastDataSize) / elapsed : 0;
    KVN_LOG_IN("ReceiveData", "download speed = {0} KB/S", Speed());
    if (elapsed >= SpeedWindow) {
        m_LastTime = now;
        m_LastDataSize = m_CurFileSize;
    }
}

} // namespace KVN::ResourceManagement
