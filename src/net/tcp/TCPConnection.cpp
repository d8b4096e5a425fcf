/*
 * Runs one keyed connection. Received bytes are split into frames, decoded and handed to the
 * handler, while Send encodes frames under the send lock and queues them for a thread that writes
 * them. Initialize starts both directions, and Close ends them once, from whichever thread comes
 * first. The state lock guards the life cycle and the handler. Connections that share a SendBudget
 * also change each other's counts under its mutex, so one connection's Send may close another.
 */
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

// Stays within 0 to SequenceIndexCount - 1: the index after the last is 0 again. Each direction
// steps its own once per frame.
int NextIndex(int index) {
    return (index + 1) % SequenceIndexCount;
}

} // namespace

size_t SendBudget::Bytes() const {
    const std::lock_guard lock(m_Mutex);
    return m_Bytes;
}

void IConnection::Send(Base::ByteView buffer, int offset, int length) {
    Send(KVN::Detail::ByteRange(buffer, offset, length));
}

TCPConnection::TCPConnection(SocketPtr socket, HandlerPtr handler, std::shared_ptr<IPack> pack, CloseCallback close,
                             Base::ByteView kiv, uint8_t cccFlag)
    : m_Socket(std::move(socket)), m_Pack(std::move(pack)), m_CCCFlag(cccFlag), m_Handler(std::move(handler)),
      m_Close(std::move(close)), m_AesEncryptor(kiv, kiv), m_AesDecryptor(kiv, kiv) {
    // Tests the members, since the parameters have been moved from by now.
    if (!m_Socket || !m_Handler || !m_Pack) {
        throw Base::ArgumentNullException("A connection needs a socket, a handler and a frame codec.");
    }
}

void TCPConnection::SetIdleClock(IdleClock clock) noexcept {
    m_IdleClock = clock;
    // Restarts the idle time by the new clock, as times taken from two different clocks cannot be
    // compared.
    m_LastFrame = clock();
}

TCPConnection::~TCPConnection() {
    // The budget lists this connection by raw pointer, which must go before the memory does. Close
    // cannot be called here, because shared_from_this throws once the last owner has gone.
    LeaveBudget();
}

// Returns a copy, which keeps the handler alive while the caller uses it even if the connection
// closes meanwhile. Null once the close has taken the handler out.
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
    // A second call does nothing, nor does one after Close: a connection closed before its start
    // never starts.
    if (m_Initialized || m_Closed) {
        return;
    }
    m_Initialized = true;
    // Joins before m_Running is set, since Admit drops the frames of a connection that is not a
    // member.
    if (m_Budget) {
        const std::lock_guard budgetLock(m_Budget->m_Mutex);
        m_Budget->m_Members.emplace_back(this, weak_from_this());
        m_InBudget = true;
    }
    m_Running = true;
    m_StartingThread = std::this_thread::get_id();
    const HandlerPtr handler = m_Handler;
    // The handler may call Close or Handler, which take this same lock.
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

    // Pairs with the end of Close: under this lock either Close finds the start over and tells the
    // handler itself, or it has left the flag for this thread to act on.
    lock.lock();
    m_StartingThread = {};
    if (m_CloseAwaitsStart) {
        lock.unlock();
        TellHandlerOfClose();
    }
}

// Running is asked again before each step because the handler may close the connection in the one
// before. What it sends meanwhile waits in the queue until the send thread starts.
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
    // Kept apart from m_Running, which CloseAfter clears before it calls Close and which is also
    // false before the start.
    if (std::exchange(m_Closed, true)) {
        return;
    }
    m_Running = false;
    const CloseCallback closed = std::exchange(m_Close, nullptr);
    lock.unlock();

    m_Socket->Close();
    m_SendDataPool.Close();
    m_SendDataPool.Clear();
    LeaveBudget();
    if (closed) {
        Engine::LogExceptions([&] { closed(self); });
    }

    // The handler must not hear of the end while another thread is still telling it of the start.
    lock.lock();
    // A handler that closes from within its own HandleInitialize is told at once, as waiting for
    // its own thread would gain nothing. A close from any other thread during the start is
    // reported by Initialize.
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
            // Cleared while the send lock is still held, so that a Send waiting for the lock
            // returns instead of queuing a frame after the last one.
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
    // A handler whose connection was never initialized is let go without a word, since it heard of
    // no start.
    const bool started = m_Initialized;
    lock.unlock();
    if (started) {
        Engine::LogExceptions([&] { handler->HandleDisconnected(); });
        Engine::LogExceptions([&] { handler->HandleClose(); });
    }
}

void TCPConnection::Send(Base::ByteView message) {
    size_t refused = 0;
    bool overBudget = false;
    std::vector<std::pair<std::shared_ptr<TCPConnection>, size_t>> makingRoom;
    try {
        // Frames must be queued in the order in which they took their keystream and index.
        const std::lock_guard lock(m_SendLock);
        if (!Running()) {
            return;
        }
        PooledStreamPtr frame = MemoryStreamPool::Get();
        m_Pack->Encode(message, *frame, m_AesEncryptor, m_SendIdx, m_CCCFlag);
        // The frame has now used up its index, so one that is refused below cannot just be
        // skipped: the connection has to close.
        m_SendIdx = NextIndex(m_SendIdx);
        const size_t size = frame->Data().size();
        const size_t waiting = m_QueuedBytes;
        // With a limit of 1000, 900 waiting and a frame of 100 are taken, but a frame of 200 makes
        // 1100 and is refused. A frame of 5000 is taken when nothing waits.
        if (waiting > 0 && waiting + size > m_MaxQueuedBytes) {
            refused = waiting + size;
        } else {
            switch (Admit(size, makingRoom)) {
            case Admission::Taken:
                // Admit has counted the frame already. Were it queued first, the send thread could
                // write it and subtract its size before it was added, and the unsigned count would
                // wrap.
                m_SendDataPool.Push(std::move(frame));
                break;
            case Admission::Dropped:
                break;
            case Admission::OverBudget:
                refused = waiting + size;
                overBudget = true;
                break;
            }
        }
    } catch (const std::exception& error) {
        // The send lock was released as the exception left the block, so the close may lead the
        // handler back into Send.
        Fail(error);
        refused = 0;
    }
    // Closed outside the lock: the handler hears of it, and may send again.
    for (const auto& [other, waited] : makingRoom) {
        NotePeer(other->m_Logs.get(), &PeerLogs::NotReading, Engine::LogType::Error, [&] {
            return fmt::format("{}:{} does not read what is sent to it: {} bytes wait for it, the most of any "
                               "connection, and what waits for them all would pass the limit of {}; closing the "
                               "connection",
                               other->EndPoint().Address.ToString(), other->EndPoint().Port, waited,
                               m_Budget->MaxBytes());
        });
        other->Close();
    }
    // Another thread, or a handler told of a close just above, may have closed this connection
    // already.
    if (refused > 0 && Running()) {
        const std::string why =
            overBudget
                ? fmt::format("{}:{} does not read what is sent to it: {} bytes would wait for it, the most of any "
                              "connection, and what waits for them all would pass the limit of {}; closing the "
                              "connection",
                              EndPoint().Address.ToString(), EndPoint().Port, refused, m_Budget->MaxBytes())
                : fmt::format("{}:{} does not read what is sent to it: {} bytes would wait, above the limit of "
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
            // A frame of 450 bytes goes out as slices of 200, 200 and 50.
            for (size_t sent = 0; sent < bytes.size(); sent += SendSliceSize) {
                m_Socket->Send(bytes.subspan(sent, std::min(SendSliceSize, bytes.size() - sent)));
            }
            // Subtracted only after the last slice, so a count of zero means that no frame is
            // queued or half written, which CloseAfter relies on.
            Written(bytes.size());
        }
    } catch (const std::exception& error) {
        Fail(error);
    }
}

// Makes room by dropping members, the one with the most waiting first. With a limit of 100, 60
// waiting for A and 30 for B, a frame of 20 from C would make 110: A leaves, and 30 + 20 fits. Had
// A sent it, A would have the most with 80 and be over budget itself.
TCPConnection::Admission TCPConnection::Admit(size_t size,
                                              std::vector<std::pair<std::shared_ptr<TCPConnection>, size_t>>& closing) {
    if (!m_Budget) {
        m_QueuedBytes += size;
        return Admission::Taken;
    }
    SendBudget& budget = *m_Budget;
    const std::lock_guard lock(budget.m_Mutex);
    // It has closed, or another connection's Admit has put it out and is about to close it.
    if (!m_InBudget) {
        return Admission::Dropped;
    }
    // An empty budget takes one frame of any size, so a frame larger than the whole limit can
    // still be sent.
    while (budget.m_Bytes > 0 && budget.m_Bytes + size > budget.m_MaxBytes) {
        // This one, with the frame, unless another has more waiting.
        auto most = budget.m_Members.end();
        size_t mostBytes = m_QueuedBytes + size;
        for (auto member = budget.m_Members.begin(); member != budget.m_Members.end(); ++member) {
            // On a tie the sender is the one to leave, not the other.
            if (member->first != this && member->first->m_QueuedBytes > mostBytes) {
                most = member;
                mostBytes = member->first->m_QueuedBytes;
            }
        }
        // The raw pointer holds good while the budget's mutex is held, since a destructor must
        // take that mutex in LeaveBudget before the object goes.
        TCPConnection& leaving = most == budget.m_Members.end() ? *this : *most->first;
        // One that is being destroyed leaves as well, and is closed already.
        if (&leaving != this) {
            if (auto alive = most->second.lock()) {
                // Only noted here, for Send to close later: Close takes the budget's mutex, which
                // this thread holds.
                closing.emplace_back(std::move(alive), mostBytes);
            }
        }
        budget.m_Bytes -= leaving.m_QueuedBytes;
        leaving.m_QueuedBytes = 0;
        // Keeps its later Written and LeaveBudget from subtracting the same bytes from the total
        // again.
        leaving.m_InBudget = false;
        std::erase_if(budget.m_Members, [&](const auto& member) { return member.first == &leaving; });
        if (&leaving == this) {
            return Admission::OverBudget;
        }
    }
    budget.m_Bytes += size;
    m_QueuedBytes += size;
    return Admission::Taken;
}

void TCPConnection::Written(size_t size) {
    if (!m_Budget) {
        m_QueuedBytes -= size;
        return;
    }
    const std::lock_guard lock(m_Budget->m_Mutex);
    // Once it has left, what waited for it counts nowhere.
    if (m_InBudget) {
        m_Budget->m_Bytes -= size;
        m_QueuedBytes -= size;
    }
}

void TCPConnection::LeaveBudget() noexcept {
    if (!m_Budget) {
        return;
    }
    const std::lock_guard lock(m_Budget->m_Mutex);
    // Close and the destructor both come here, and only the first to find it a member gives its
    // bytes back.
    if (std::exchange(m_InBudget, false)) {
        m_Budget->m_Bytes -= m_QueuedBytes;
        m_QueuedBytes = 0;
        std::erase_if(m_Budget->m_Members, [&](const auto& member) { return member.first == this; });
    }
}

void TCPConnection::Fail(const std::exception& error) {
    // Once the connection is closing, errors from its closed socket are expected and go
    // unreported.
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
    // Frames may still follow in the same read after one has led to a close; they are dropped.
    if (!Running()) {
        return;
    }
    PooledStreamPtr message = MemoryStreamPool::Get();
    m_Pack->Decode(body, *message, m_AesDecryptor, m_RecvIdx, m_MaxFrameSize);
    m_RecvIdx = NextIndex(m_RecvIdx);
    ++m_RecvCount;
    // Set only after a frame has decoded, so a peer that trickles bytes without completing one
    // does not put off the idle limit.
    m_LastFrame = m_IdleClock();
    // Null when another thread has closed the connection since the check above; the message is
    // then dropped.
    if (const HandlerPtr handler = Handler()) {
        handler->Handle(std::move(message));
    }
}

} // namespace Net::Common
