#include "net/tcp/TCPConnection.h"

#include "net/proto/ByteRange.h"
#include "net/tcp/Packs.h"
#include "net/tcp/PeerLog.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace Net::Common {
namespace {

constexpr size_t SendSliceSize = 200;

int NextIndex(int index) {
    return (index + 1) % SequenceIndexCount;
}

} // namespace

void IConnection::Send(Base::ByteView buffer, int offset, int length) {
    Send(KVN::Detail::ByteRange(buffer, offset, length));
}

TCPConnection::TCPConnection(SocketPtr socket, HandlerPtr handler, std::shared_ptr<IPack> pack, CloseCallback close,
                             Base::ByteView kiv, uint8_t cccFlag)
    : m_Socket(std::move(socket)), m_Pack(std::move(pack)), m_CCCFlag(cccFlag), m_Handler(std::move(handler)),
      m_Close(std::move(close)), m_AesEncryptor(kiv, kiv), m_AesDecryptor(kiv, kiv) {
    if (!m_Socket || !m_Handler || !m_Pack) {
        throw Base::ArgumentNullException("A connection needs a socket, a handler and a frame codec.");
    }
}

void TCPConnection::SetIdleClock(IdleClock clock) noexcept {
    m_IdleClock = clock;
    m_LastFrame = clock();
}

HandlerPtr TCPConnection::Handler() const {
    const std::lock_guard lock(m_StateLock);
    return m_Handler;
}

std::optional<std::string> TCPConnection::Refused() const {
    const std::lock_guard lock(m_StateLock);
    return m_Refused;
}

void TCPConnection::IOCPRefused(const Base::InvalidDataException& error) {
    const std::lock_guard lock(m_StateLock);
    m_Refused = error.Message();
}

void TCPConnection::Initialize() {
    const auto self = shared_from_this();
    std::unique_lock lock(m_StateLock);
    if (m_Initialized || m_Closed) {
        return;
    }
    m_Initialized = true;
    m_Running = true;
    m_StartingThread = std::this_thread::get_id();
    const HandlerPtr handler = m_Handler;
    lock.unlock();

    try {
        Start(*handler);
    } catch (const std::system_error& error) {
        // Its threads could not start, as when a flood of peers has taken every thread the system allows: a server
        // counts it with its peers' failures, since each of thousands would be logged otherwise.
        NotePeer(m_Logs.get(), &PeerLogs::ConnectionFailed, Engine::LogType::Error, [&] {
            return fmt::format("No thread for the connection with {}:{}: {}", EndPoint().Address.ToString(),
                               EndPoint().Port, error.what());
        });
        Close();
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
        Close();
    }

    lock.lock();
    m_StartingThread = {};
    if (m_CloseAwaitsStart) {
        lock.unlock();
        TellHandlerOfClose();
    }
}

void TCPConnection::Start(IHandlerMessage& handler) {
    const auto self = shared_from_this();
    handler.HandleInitialize(self);
    if (Running()) {
        handler.HandleConnected(true);
    }
    if (Running()) {
        IOCPConn::Start(self, NoDeadline, m_IdleLimit, m_IdleClock);
        StartNetworkThread("TCPConnection", [self] { self->SendLoop(); });
    }
}

void TCPConnection::Close() {
    const auto self = shared_from_this();
    std::unique_lock lock(m_StateLock);
    if (std::exchange(m_Closed, true)) {
        return;
    }
    m_Running = false;
    const CloseCallback closed = std::exchange(m_Close, nullptr);
    lock.unlock();

    m_Socket->Close();
    m_SendDataPool.Close();
    m_SendDataPool.Clear();
    if (closed) {
        Engine::LogExceptions([&] { closed(self); });
    }

    // The handler must not hear of the end while another thread is still telling it of the start.
    lock.lock();
    m_CloseAwaitsStart = m_StartingThread != std::thread::id() && m_StartingThread != std::this_thread::get_id();
    if (!m_CloseAwaitsStart) {
        lock.unlock();
        TellHandlerOfClose();
    }
}

void TCPConnection::CloseAfter(Base::ByteView last) {
    try {
        // Under the send lock, with nothing queued or being written, no other frame can come before or after it.
        const std::lock_guard lock(m_SendLock);
        if (Running() && m_QueuedBytes == 0 && !last.empty()) {
            PooledStreamPtr frame = MemoryStreamPool::Get();
            m_Pack->Encode(last, *frame, m_AesEncryptor, m_SendIdx, m_CCCFlag);
            m_SendIdx = NextIndex(m_SendIdx);
            static_cast<void>(m_Socket->SendNow(frame->Data()));
            m_Running = false;
        }
    } catch (const std::exception& error) {
        Engine::Log::Warning(fmt::format("The last frame to {}:{} was not sent: {}", EndPoint().Address.ToString(),
                                         EndPoint().Port, error.what()));
    }
    Close();
}

void TCPConnection::TellHandlerOfClose() {
    std::unique_lock lock(m_StateLock);
    const HandlerPtr handler = std::exchange(m_Handler, nullptr);
    const bool started = m_Initialized;
    lock.unlock();
    if (started) {
        Engine::LogExceptions([&] { handler->HandleDisconnected(); });
        Engine::LogExceptions([&] { handler->HandleClose(); });
    }
}

void TCPConnection::Send(Base::ByteView message) {
    size_t refused = 0;
    try {
        // Frames must be queued in the order in which they took their keystream and index.
        const std::lock_guard lock(m_SendLock);
        if (!Running()) {
            return;
        }
        PooledStreamPtr frame = MemoryStreamPool::Get();
        m_Pack->Encode(message, *frame, m_AesEncryptor, m_SendIdx, m_CCCFlag);
        m_SendIdx = NextIndex(m_SendIdx);
        const size_t size = frame->Data().size();
        const size_t waiting = m_QueuedBytes;
        if (waiting > 0 && waiting + size > m_MaxQueuedBytes) {
            refused = waiting + size;
        } else {
            m_QueuedBytes += size;
            m_SendDataPool.Push(std::move(frame));
        }
    } catch (const std::exception& error) {
        Fail(error);
        return;
    }
    // Closed outside the lock: the handler hears of it, and may send again.
    if (refused > 0 && Running()) {
        const std::string why =
            fmt::format("{}:{} does not read what is sent to it: {} bytes would wait, above the limit of "
                        "{}; closing the connection",
                        EndPoint().Address.ToString(), EndPoint().Port, refused, m_MaxQueuedBytes);
        // A server's peer that never reads may reconnect and do it again: counted as its doing, without a stack.
        NotePeer(m_Logs.get(), &PeerLogs::NotReading, Engine::LogType::Error, [&] { return why; });
        Close();
    }
}

void TCPConnection::SendLoop() {
    try {
        while (const std::optional<PooledStreamPtr> frame = m_SendDataPool.Pop()) {
            const Base::ByteView bytes = (*frame)->Data();
            for (size_t sent = 0; sent < bytes.size(); sent += SendSliceSize) {
                m_Socket->Send(bytes.subspan(sent, std::min(SendSliceSize, bytes.size() - sent)));
            }
            m_QueuedBytes -= bytes.size();
        }
    } catch (const std::exception& error) {
        Fail(error);
    }
}

void TCPConnection::Fail(const std::exception& error) {
    if (Running()) {
        NotePeer(m_Logs.get(), &PeerLogs::ConnectionFailed, Engine::LogType::Error, [&] {
            return fmt::format("{} ({}:{})", error.what(), EndPoint().Address.ToString(), EndPoint().Port);
        });
        Close();
    }
}

bool TCPConnection::IOCPReceived(size_t length, ReadContext& context) {
    SplitPack(length, context, [this](Base::ByteView body) { PushPack(body); }, m_MaxFrameSize);
    return true;
}

void TCPConnection::PushPack(Base::ByteView body) {
    if (!Running()) {
        return;
    }
    PooledStreamPtr message = MemoryStreamPool::Get();
    m_Pack->Decode(body, *message, m_AesDecryptor, m_RecvIdx, m_MaxFrameSize);
    m_RecvIdx = NextIndex(m_RecvIdx);
    ++m_RecvCount;
    m_LastFrame = m_IdleClock();
    if (const HandlerPtr handler = Handler()) {
        handler->Handle(std::move(message));
    }
}

} // namespace Net::Common
