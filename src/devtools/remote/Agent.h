#pragma once

#include "devtools/remote/Reply.h"
#include "net/tcp/IConnection.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace Vexar {

/// One expression that a client sent, waiting for its turn.
struct Request {
    std::string agentID;
    std::string text;
    /// The text was over the length limit and has been dropped; the answer is an error.
    bool TooLong = false;
    /// The queue was full and the text has been dropped; the answer says the service is busy.
    bool Refused = false;
};

/// What became of a request offered to the queue.
enum class Admission {
    Queued,
    /// Its text was dropped, and an error answer takes its turn, so that its client's answers stay in order.
    Refused,
    /// Nothing was queued: its client has more waiting than any tool that reads its answers would have.
    Overflow,
};

/// The expressions of every client, first come first served. The service evaluates and answers while it holds the
/// lock, which is recursive so that an expression may itself reach the service. What waits is bounded for each
/// client and in all, so that a client that sends without reading can neither fill the memory nor keep the others
/// waiting long: one evaluation a frame empties a full queue in seconds.
class RequestQueue {
public:
    /// For one client: past these its connection is closed and what it has waiting is dropped.
    static constexpr size_t MaxPerClient = 8;
    static constexpr size_t MaxBytesPerClient = 256 * 1024;
    /// For all clients together: past these a request is answered as refused.
    static constexpr size_t MaxInAll = 256;
    static constexpr size_t MaxBytesInAll = 4 * 1024 * 1024;

    static std::recursive_mutex& Lock();
    /// Guarded by Lock. Read it freely; take from it with Take only, which keeps the counts.
    static const std::deque<Request>& Items();
    /// `ownBound` off for the process's own requests, which only the bounds in all apply to.
    static Admission Enqueue(Request request, bool ownBound = true);
    /// The oldest request; nothing when none waits.
    static std::optional<Request> Take();
    /// Forgets every request of that client.
    static void Drop(const std::string& agentID);
    /// The bytes of text that wait, in all.
    [[nodiscard]] static size_t QueuedBytes();
    /// How many requests of that client wait.
    [[nodiscard]] static size_t Waiting(const std::string& agentID);
};

/// A remote evaluation client, one per connection, registered by its address and port. It decides the reply form from
/// the client's first message and queues every expression. An agent stays registered after its connection closes
/// while answers are still owed to it, so that a client that reconnects from the same address and port gets them;
/// once none are owed it goes, so that clients that come and go do not fill the registry.
class Agent final : public Net::Common::IHandlerMessage, public std::enable_shared_from_this<Agent> {
public:
    /// Longer expressions are answered with an error and never evaluated.
    static constexpr size_t MaxExpressionBytes = 64 * 1024;
    /// A little above the longest expression, so that a somewhat longer one still hears why it is refused; a larger
    /// frame closes its connection before it is read or unpacked, so that no client makes the game hold more.
    static constexpr size_t MaxFrameBytes = MaxExpressionBytes + 4 * 1024;

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override;
    void HandleConnected(bool connected) override;
    void Handle(Net::Common::PooledStreamPtr message) override;
    void HandleDisconnected() override {}
    void HandleClose() override;

    /// Answers through the agent registered under `id`; drops the answer when there is none.
    static void Send(const std::string& id, const Reply& reply);
    void Send(const Reply& reply);
    void Send(std::string_view text);
    static bool TryGetAgent(const std::string& id, std::shared_ptr<Agent>& agent);
    /// How many agents the registry holds.
    [[nodiscard]] static size_t RegisteredCount();

    [[nodiscard]] std::string ID() const;
    /// Unset until the first message, then fixed.
    [[nodiscard]] std::optional<bool> NewMsgPackSupported() const;

private:
    [[nodiscard]] Net::Common::ConnectionPtr Connection() const;
    /// Leaves the registry if its connection has closed and nothing is owed to it.
    void ForgetIfDone();

    mutable std::mutex m_Mutex;
    std::string m_ID;
    Net::Common::ConnectionPtr m_Connection;
    /// -1 unset, 0 text, 1 binary. Written once by the receiving thread.
    std::atomic<int> m_Form = -1;
};

} // namespace Vexar
