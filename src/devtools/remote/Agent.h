#pragma once

#include "devtools/remote/Reply.h"
#include "net/tcp/IConnection.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Net::Common {
struct PeerLogs;
}

namespace Vexar {

/// One expression that a client sent, waiting for its turn.
struct Request {
    std::string agentID;
    std::string text;
    /// The text was over the length limit and has been dropped; the answer is an error.
    bool TooLong = false;
    /// The queue was full and the text has been dropped; the answer says the service is busy.
    bool Refused = false;
    /// The connection that sent it, 0 for the process's own. Its answer goes to that connection only: once it has
    /// closed, what it had waiting is dropped, and a later connection from the same address and port gets none of it.
    uint64_t Connection = 0;

    /// Whether it is answered without being evaluated.
    [[nodiscard]] bool Unevaluated() const noexcept { return TooLong || Refused; }
};

/// The answer to a request that is not evaluated: too long, or refused.
[[nodiscard]] Reply UnevaluatedReply(const Request& request);

/// What became of a request offered to the queue.
enum class Admission {
    Queued,
    /// It is not evaluated, and nothing of its client waits ahead of it: answer it at once.
    AnswerNow,
    /// Nothing was queued: its client has more waiting than any tool that reads its answers would have.
    Overflow,
};

/// The expressions of every client. They are taken in turn across the clients' addresses, and across the connections
/// of one address, so that no host, however many connections it opens or however often it reconnects, makes another
/// wait for more than a turn of each; each connection's own come in the order it sent them. What waits is bounded for
/// each connection and in all, and what is refused or too long is answered at once, or right after the answers its
/// connection is owed ahead of it, never in a turn of its own. The service evaluates without the lock, so that a
/// client's frames, and its close, never wait for an evaluation, and answers while it holds it; the lock is recursive
/// since an answer may close its connection, which drops what the connection has waiting.
class RequestQueue {
public:
    /// For one connection: past these it is closed and what it has waiting is dropped.
    static constexpr size_t MaxPerClient = 8;
    static constexpr size_t MaxBytesPerClient = 256 * 1024;
    /// For all clients together: past these a request is refused, unless its connection has nothing waiting, so that
    /// a client that waits for each answer is always heard. A connection's first adds at most one longest expression.
    static constexpr size_t MaxInAll = 256;
    static constexpr size_t MaxBytesInAll = 4 * 1024 * 1024;

    /// The request whose turn it is, and the unevaluated ones of its connection that directly follow it, to be
    /// answered right after it.
    struct Turn {
        Request Next;
        std::vector<Request> AnsweredAfter;
    };

    static std::recursive_mutex& Lock();
    /// `ownBound` off for the process's own requests, which only the bounds in all apply to.
    static Admission Enqueue(Request request, bool ownBound = true);
    /// Nothing when none waits. The request is then being evaluated until Finish.
    static std::optional<Turn> Take();
    /// What its client was refused, or sent too long, while the request taken last was evaluated, with nothing else
    /// of it waiting: to be answered right after it.
    static std::vector<Request> Finish();
    /// Forgets every request of that connection.
    static void Drop(uint64_t connection);
    /// The requests that wait to be evaluated, in all.
    [[nodiscard]] static size_t Count();
    /// The bytes of text that wait, in all.
    [[nodiscard]] static size_t QueuedBytes();
    /// How many requests of that connection wait, unevaluated ones included.
    [[nodiscard]] static size_t Waiting(uint64_t connection);
    /// The number of the service that takes requests now, or that starts next: a connection keeps the one it keyed
    /// under, and its lines are queued only while that service runs.
    [[nodiscard]] static uint64_t Service();
    /// The service of that number has stopped, if it is the one that runs: what waits is dropped unanswered, and the
    /// lines of its connections still closing on their own threads never reach a later service.
    static void EndService(uint64_t service);
};

/// A remote evaluation client, one per connection, registered by its address and port until its connection closes. It
/// decides the reply form from the client's first message and queues every expression.
class Agent final : public Net::Common::IHandlerMessage, public std::enable_shared_from_this<Agent> {
public:
    /// Made for the service of that number (RequestQueue::Service() while it runs) as its client has keyed: its lines
    /// are queued only while that service runs, however late it is told of its connection.
    explicit Agent(uint64_t service);

    /// Longer expressions are answered with an error and never evaluated.
    static constexpr size_t MaxExpressionBytes = Vexar::MaxExpressionBytes;
    /// A little above the longest expression, so that a somewhat longer one still hears why it is refused; a larger
    /// frame closes its connection before it is read or unpacked, so that no client makes the game hold more.
    static constexpr size_t MaxFrameBytes = MaxExpressionBytes + 4 * 1024;

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override;
    void HandleConnected(bool connected) override;
    void Handle(Net::Common::PooledStreamPtr message) override;
    void HandleDisconnected() override {}
    void HandleClose() override;
    /// No request of this client waits or is being evaluated, and none has for a break or since it keyed: a client
    /// that sends its next line as soon as the last is answered is never idle.
    [[nodiscard]] bool OwesNothing() const override;
    /// How long a newcomer keeps its slot while it waits for its first answer, at most: however many busy clients of
    /// its address come after it, it is heard.
    static constexpr std::chrono::milliseconds Promise{std::chrono::seconds(10)};
    /// The stretch over which a connection's busy time is counted, so that pausing now and then does not make a busy
    /// connection's record new again.
    static constexpr std::chrono::milliseconds ShareWindow{std::chrono::seconds(30)};
    /// The least time owed nothing that counts as a break, not as busy time: a client that sends its next line as soon
    /// as the last is answered is busy throughout, however often it is answered. A connection that follows one of its
    /// address that closed less than a break before takes over that one's record, so that reconnecting does not
    /// make it new either.
    static constexpr std::chrono::milliseconds Break{std::chrono::seconds(1)};
    /// How long before a connection of its address closes a newcomer may have come to take over its record as the
    /// same client's next connection, opened before it closed the last: such a client closes the last once the next is
    /// heard, within a few frames. One that came longer before is taken for another client, such as a developer who
    /// came as a flood of its address reconnects, which a flood's record would make as busy as the flood.
    static constexpr std::chrono::milliseconds HandOver{250};
    /// An evaluation has been answered.
    [[nodiscard]] bool Answered() const override { return m_Answered.load(); }
    /// Not answered yet, and keyed less than a break ago or owed its first answer within Promise, by the engine's
    /// clock: once heard, a newcomer keeps its slot as any other connection does.
    [[nodiscard]] bool Promised() const override;
    /// Busy time within the last ShareWindow by the engine's clock, its address's reconnects included.
    [[nodiscard]] std::optional<std::chrono::milliseconds> BusyLately() const override;
    /// The busy time of the record that the service's next connection from that address would take over, none when
    /// there is none to take: as its server asks before the newcomer's agent is made.
    [[nodiscard]] static std::optional<std::chrono::milliseconds> BusyLatelyOf(uint64_t service,
                                                                               const std::string& address);
    /// TakenOverNotice in this connection's form, of the kind its server took it for.
    [[nodiscard]] Base::Bytes GivenUpNotice(Net::Common::GivenUp kind) const override;
    /// Leaves its record now, for its own next connection rather than for the newcomer that takes its place.
    void GivingWay() override;
    /// The newcomer takes none of the record that `given` left as it gave way.
    void TakesPlaceOf(const Net::Common::IHandlerMessage& given) override;

    /// How long a connection has kept the service busy, in the engine's real milliseconds.
    struct BusyRecord {
        /// When the latest busy stretch began; none before the first request.
        std::optional<int64_t> Since;
        /// When the requests owed last went to none.
        int64_t OwedNothingSince = std::numeric_limits<int64_t>::min() / 2;
        /// The busy stretches that ended, from and to, those that may still reach into ShareWindow: as a break parts
        /// two of them, they are few.
        std::deque<std::pair<int64_t, int64_t>> Ended;
    };

    /// Answers through the agent registered under `id`; drops the answer when there is none.
    static void Send(const std::string& id, const Reply& reply);
    /// Answers the request through the connection that sent it, if it is still registered.
    static void Answer(const Request& request, const Reply& reply);
    void Send(const Reply& reply);
    void Send(std::string_view text);
    static bool TryGetAgent(const std::string& id, std::shared_ptr<Agent>& agent);
    /// How many agents the registry holds.
    [[nodiscard]] static size_t RegisteredCount();

    [[nodiscard]] std::string ID() const;
    /// Unset until the first message, then fixed.
    [[nodiscard]] std::optional<bool> NewMsgPackSupported() const;

    /// This connection's number in the process, from 1; 0 before HandleInitialize.
    [[nodiscard]] uint64_t Serial() const noexcept { return m_Serial; }

private:
    [[nodiscard]] Net::Common::ConnectionPtr Connection() const;
    /// Its server's logs of its peers, null for a connection of another kind.
    [[nodiscard]] std::shared_ptr<Net::Common::PeerLogs> Logs() const;

    mutable std::mutex m_Mutex;
    std::atomic<uint64_t> m_Serial = 0;
    std::string m_ID;
    Net::Common::ConnectionPtr m_Connection;
    /// Kept from HandleInitialize on, not dropped with the connection at its close: a line that a reader notes as the
    /// connection closes on another thread is counted with the rest.
    std::shared_ptr<Net::Common::PeerLogs> m_Logs;
    /// -1 unset, 0 text, 1 binary. Written once by the receiving thread.
    std::atomic<int> m_Form = -1;
    /// The requests queued and not yet answered; written under m_ShareMutex, read anywhere.
    std::atomic<int64_t> m_Owed = 0;
    /// Guards the busy record, which the reading thread and the answering one both change.
    mutable std::mutex m_ShareMutex;
    BusyRecord m_Share;
    /// When it was made, as its client keyed, in the engine's real milliseconds: a connection is promised from then,
    /// before its server has told it of its connection.
    std::atomic<int64_t> m_KeyedAt;
    /// An evaluation has been answered.
    std::atomic<bool> m_Answered = false;
    /// Its record has been left for the connections that follow.
    std::atomic<bool> m_Left = false;
    /// Leaves its record for the next connection of its address, once: `closing` hands it to one that came already.
    void Leave(bool closing);
    /// Takes over the record of a connection of its address that closed after it came, unless it holds one already.
    bool Inherit(BusyRecord record);
    /// The serial of the connection whose slot it took, 0 for none: its record is that one's own.
    std::atomic<uint64_t> m_TakingFrom = 0;
    /// It has taken over a record of its address, or been handed one. Guarded by m_ShareMutex.
    bool m_Inherited = false;
    /// One request more is owed.
    void Owe();
    /// One request fewer is owed.
    void Settle();
    /// Set by HandleClose, under the queue's lock: nothing of this connection is queued after it.
    bool m_Closed = false;
    /// The service it keyed under; none of its lines is queued once that one has stopped.
    const uint64_t m_Service;
};

} // namespace Vexar
