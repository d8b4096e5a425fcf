#pragma once

#include "base/async/BlockingQueue.h"
#include "net/tcp/Cipher.h"
#include "net/tcp/IConnection.h"
#include "net/tcp/IOCPConn.h"
#include "net/tcp/Packs.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Net::Common {

/// One keyed connection, on either side, with a thread for each direction. Make it with make_shared.
class TCPConnection final : public IConnection, public IIOCP, public std::enable_shared_from_this<TCPConnection> {
public:
    /// `kiv` is both the key and the first counter of each direction's keystream.
    TCPConnection(SocketPtr socket, HandlerPtr handler, std::shared_ptr<IPack> pack, CloseCallback close,
                  Base::ByteView kiv, uint8_t cccFlag);

    /// Closes the connection once no whole frame has arrived for that long. Takes effect when reading starts, so the
    /// handler may still change it in its HandleInitialize.
    void SetIdleLimit(std::chrono::milliseconds limit) noexcept { m_IdleLimit = limit; }
    [[nodiscard]] std::chrono::milliseconds IdleLimit() const noexcept { return m_IdleLimit; }
    /// What the idle limit is counted by; the steady clock unless set before reading starts.
    void SetIdleClock(IdleClock clock) noexcept;
    /// When the last whole frame came, or the connection was made, by the idle clock.
    [[nodiscard]] std::chrono::nanoseconds LastFrameTime() const noexcept { return m_LastFrame; }
    /// The most a frame from the peer may hold, before and after unpacking; a larger one closes the connection before
    /// it is read or unpacked. Set before reading starts.
    void SetMaxFrameSize(size_t bytes) noexcept { m_MaxFrameSize = bytes; }
    /// The most that may wait to be sent, frames packed; a send that would queue more closes the connection, since
    /// its peer has stopped reading. One frame is always taken while nothing waits, whatever its size.
    void SetMaxQueuedBytes(size_t bytes) noexcept { m_MaxQueuedBytes = bytes; }
    /// The packed bytes that wait to be sent, the frame being written included.
    [[nodiscard]] size_t QueuedBytes() const noexcept { return m_QueuedBytes; }
    /// A server's connection counts its failures there, as its peer's, rather than logging each as an error. Set
    /// before reading starts.
    void SetPeerLogs(std::shared_ptr<PeerLogs> logs) noexcept { m_Logs = std::move(logs); }
    [[nodiscard]] PeerLogs* Logs() const noexcept override { return m_Logs.get(); }
    /// The same, for a handler that notes its own lines in them, even as the connection closes or once it has.
    [[nodiscard]] std::shared_ptr<PeerLogs> SharedLogs() const noexcept { return m_Logs; }
    /// Why the peer's bytes were refused as no frame of this protocol, once they were: the connection closed then.
    [[nodiscard]] std::optional<std::string> Refused() const;

    void Close() override;
    /// Closes after sending `last` as the final frame, when nothing else waits to be sent and the system takes it
    /// at once: a peer that does not read loses that frame, and never holds the close up.
    void CloseAfter(Base::ByteView last);
    void Initialize() override;
    void Send(Base::ByteView message) override;
    using IConnection::Send;

    [[nodiscard]] HandlerPtr Handler() const override;
    [[nodiscard]] bool Running() const override { return m_Running; }
    [[nodiscard]] const IPEndPoint& EndPoint() const override { return m_Socket->RemoteEndPoint(); }
    [[nodiscard]] const std::shared_ptr<IPack>& Pack() const override { return m_Pack; }

    [[nodiscard]] const SocketPtr& Socket() const override { return m_Socket; }
    void IOCPInitialize(ReadContext&) override {}
    bool IOCPReceived(size_t length, ReadContext& context) override;
    void IOCPClose() override { Close(); }
    void IOCPRefused(const Base::InvalidDataException& error) override;
    [[nodiscard]] uint64_t MessagesCompleted() const noexcept override { return m_RecvCount; }

private:
    void Start(IHandlerMessage& handler);
    void TellHandlerOfClose();
    void SendLoop();
    void Fail(const std::exception& error);
    void PushPack(Base::ByteView body);

    const SocketPtr m_Socket;
    const std::shared_ptr<IPack> m_Pack;
    const uint8_t m_CCCFlag;
    std::atomic<std::chrono::milliseconds> m_IdleLimit = NoIdleLimit;
    IdleClock m_IdleClock = SteadyTime;
    std::atomic<std::chrono::nanoseconds> m_LastFrame = SteadyTime();
    size_t m_MaxFrameSize = MaxFrameSize;
    size_t m_MaxQueuedBytes = DefaultMaxQueuedBytes;
    std::atomic<size_t> m_QueuedBytes = 0;
    std::atomic<bool> m_Running = false;
    std::shared_ptr<PeerLogs> m_Logs;

    mutable std::mutex m_StateLock;
    HandlerPtr m_Handler;
    CloseCallback m_Close;
    bool m_Initialized = false;
    bool m_Closed = false;
    std::thread::id m_StartingThread;
    bool m_CloseAwaitsStart = false;
    std::optional<std::string> m_Refused;

    std::mutex m_SendLock;
    AesEncryptor m_AesEncryptor;
    int m_SendIdx = 0;
    Base::BlockingQueue<PooledStreamPtr> m_SendDataPool;

    // The receive thread's own.
    AesDecryptor m_AesDecryptor;
    int m_RecvIdx = 0;
    uint64_t m_RecvCount = 0;
};

} // namespace Net::Common
