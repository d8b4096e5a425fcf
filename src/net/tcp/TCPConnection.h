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
#include <utility>
#include <vector>

namespace Net::Common {

class TCPConnection;

/// What the connections that share it may have waiting to be sent together, frames packed, so that many peers that do
/// not read cannot each hold their own connection's bound of the process's memory. A send that would pass it closes
/// the connection with the most waiting, as one that does not read, until it fits: the connection sending, when that
/// is the one; a send while nothing waits in all is always taken.
class SendBudget {
public:
    explicit SendBudget(size_t maxBytes) noexcept : m_MaxBytes(maxBytes) {}
    SendBudget(const SendBudget&) = delete;
    SendBudget& operator=(const SendBudget&) = delete;

    [[nodiscard]] size_t MaxBytes() const noexcept { return m_MaxBytes; }
    /// What waits, in all.
    [[nodiscard]] size_t Bytes() const;

private:
    friend class TCPConnection;

    const size_t m_MaxBytes;
    mutable std::mutex m_Mutex;
    size_t m_Bytes = 0;
    /// The connections that count here, while they run; each leaves as it closes or goes.
    std::vector<std::pair<TCPConnection*, std::weak_ptr<TCPConnection>>> m_Members;
};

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
    /// Counts what waits to be sent with the other connections of that budget too. Set before reading starts.
    void SetSendBudget(std::shared_ptr<SendBudget> budget) noexcept { m_Budget = std::move(budget); }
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

    ~TCPConnection() override;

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
    /// What became of a frame offered to the queue.
    enum class Admission {
        Taken,
        /// The connection has left its budget, as it closes: the frame goes nowhere.
        Dropped,
        /// It would pass the budget, and this connection has the most waiting.
        OverBudget,
    };
    /// Takes a frame of that size into the queue's count, and its budget's when there is one. `closing` gets the
    /// other connections that leave the budget to make room, each with what waited for it, to be closed.
    Admission Admit(size_t size, std::vector<std::pair<std::shared_ptr<TCPConnection>, size_t>>& closing);
    /// A frame of that size has been written.
    void Written(size_t size);
    /// Leaves its budget, what waits for it no longer counted there, as it closes.
    void LeaveBudget() noexcept;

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
    std::shared_ptr<SendBudget> m_Budget;
    /// It counts in its budget: guarded by the budget's lock.
    bool m_InBudget = false;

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
