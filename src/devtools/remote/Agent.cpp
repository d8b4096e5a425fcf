#include "devtools/remote/Agent.h"

#include "base/Immortal.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Utf.h"
#include "net/tcp/PeerLog.h"
#include "net/tcp/TCPConnection.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

#include <unordered_map>

namespace Vexar {
namespace {

struct Registry {
    std::mutex Mutex;
    std::unordered_map<std::string, std::shared_ptr<Agent>> Agents;
};

Registry& Clients() {
    static Base::Immortal<Registry> s_Registry;
    return *s_Registry;
}

/// The most busy records one address leaves for the connections that follow, as many as it may hold.
constexpr size_t MaxLeftPerAddress = 8;

/// One connection's waiting requests, in the order it sent them; the first is always one to evaluate.
struct Line {
    std::string Address;
    std::deque<Request> Items;
    size_t Bytes = 0;
};

struct Queue {
    std::recursive_mutex Mutex;
    /// By the key of their client.
    std::unordered_map<std::string, Line> Lines;
    /// The addresses with something waiting, the next first, and for each its clients in turn.
    std::deque<std::string> Turns;
    std::unordered_map<std::string, std::deque<std::string>> ClientsOf;
    size_t Count = 0;
    size_t Bytes = 0;
    /// The client whose request is being evaluated, outside the lock, and what of it was refused or too long
    /// meanwhile with nothing else of it waiting: answered right after that request.
    std::optional<std::string> Evaluating;
    std::vector<Request> AfterEvaluating;
    /// The number of the service that runs, or starts next.
    uint64_t Service = 1;
};

/// The busy records of connections that closed within the last break, by address, for the next connection of that
/// address to take over; older ones are dropped as the store is used, so it stays small.
struct LeftRecord {
    int64_t LeftAt = 0;
    /// The serial of the connection that left it, and the service it belonged to: a connection that closes late, as
    /// its service stops, leaves nothing for the next service's clients.
    uint64_t From = 0;
    uint64_t Service = 0;
    Agent::BusyRecord Record;
};

struct LeftRecords {
    std::mutex Mutex;
    /// Each address's, the oldest first.
    std::unordered_map<std::string, std::deque<LeftRecord>> ByAddress;
    /// When each record was left, and by which address, the oldest first: what has to be looked at as they age, so
    /// that a connect or a close costs the same however many addresses left records.
    std::deque<std::pair<int64_t, std::string>> Ages;

    void Add(const std::string& address, LeftRecord left) {
        Prune(left.LeftAt);
        Ages.emplace_back(left.LeftAt, address);
        auto& records = ByAddress[address];
        records.push_back(std::move(left));
        if (records.size() > MaxLeftPerAddress) {
            records.pop_front();
        }
    }

    /// That address's records, none left a break or more before `now`; null when it has none.
    std::deque<LeftRecord>* Of(const std::string& address, int64_t now) {
        Prune(now);
        const auto found = ByAddress.find(address);
        return found == ByAddress.end() ? nullptr : &found->second;
    }

    void Clear() {
        ByAddress.clear();
        Ages.clear();
    }

private:
    static bool Aged(int64_t leftAt, int64_t now) { return std::chrono::milliseconds(now - leftAt) >= Agent::Break; }

    /// Drops what was left a break or more before `now`, looking only at the addresses whose records have aged.
    void Prune(int64_t now) {
        while (!Ages.empty() && Aged(Ages.front().first, now)) {
            const std::string address = std::move(Ages.front().second);
            Ages.pop_front();
            const auto found = ByAddress.find(address);
            if (found == ByAddress.end()) {
                continue;
            }
            auto& left = found->second;
            while (!left.empty() && Aged(left.front().LeftAt, now)) {
                left.pop_front();
            }
            if (left.empty()) {
                ByAddress.erase(found);
            }
        }
    }
};

LeftRecords& Left() {
    static Base::Immortal<LeftRecords> s_Left;
    return *s_Left;
}

Queue& Requests() {
    static Base::Immortal<Queue> s_Queue;
    return *s_Queue;
}

/// The busy time of a record within the last ShareWindow before `now`; `owed` when its connection owes an answer now.
std::chrono::milliseconds BusyWithin(const Agent::BusyRecord& record, bool owed, int64_t now) {
    if (!record.Since) {
        return std::chrono::milliseconds(0);
    }
    const int64_t from = now - Agent::ShareWindow.count();
    const int64_t until = owed ? now : record.OwedNothingSince;
    int64_t busy = std::max<int64_t>(0, until - std::max(*record.Since, from));
    for (const auto& [began, ended] : record.Ended) {
        busy += std::max<int64_t>(0, ended - std::max(began, from));
    }
    return std::chrono::milliseconds(busy);
}

std::string KeyOf(uint64_t connection, const std::string& agentID) {
    return connection != 0 ? "#" + std::to_string(connection) : "id " + agentID;
}

/// The host part of "address:port"; the whole text for an id of another form.
std::string AddressOf(const std::string& agentID) {
    const size_t colon = agentID.rfind(':');
    return colon == std::string::npos ? agentID : agentID.substr(0, colon);
}

/// Takes the line out of the turns, and forgets it.
void Forget(Queue& queue, const std::string& key) {
    const auto line = queue.Lines.find(key);
    if (line == queue.Lines.end()) {
        return;
    }
    for (const Request& request : line->second.Items) {
        queue.Count -= request.Unevaluated() ? 0 : 1;
    }
    queue.Bytes -= line->second.Bytes;
    const std::string address = line->second.Address;
    queue.Lines.erase(line);
    auto& clients = queue.ClientsOf[address];
    std::erase(clients, key);
    if (clients.empty()) {
        queue.ClientsOf.erase(address);
        std::erase(queue.Turns, address);
    }
}

} // namespace

Reply UnevaluatedReply(const Request& request) {
    return {.HasError = true, .Message = request.TooLong ? TooLongMessage() : std::string(BusyText)};
}

std::recursive_mutex& RequestQueue::Lock() {
    return Requests().Mutex;
}

Admission RequestQueue::Enqueue(Request request, bool ownBound) {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    const std::string key = KeyOf(request.Connection, request.agentID);
    const auto found = queue.Lines.find(key);
    const size_t queued = found == queue.Lines.end() ? 0 : found->second.Items.size();
    const bool evaluating = queue.Evaluating == key;
    const size_t waiting = queued + (evaluating ? 1 + queue.AfterEvaluating.size() : 0);
    const size_t waitingBytes = found == queue.Lines.end() ? 0 : found->second.Bytes;
    const size_t bytes = request.text.size();
    if (ownBound && (waiting >= MaxPerClient || waitingBytes + bytes > MaxBytesPerClient)) {
        return Admission::Overflow;
    }
    const bool heardAnyway = ownBound && waiting == 0;
    if (!request.Unevaluated() && !heardAnyway && (queue.Count >= MaxInAll || queue.Bytes + bytes > MaxBytesInAll)) {
        request.Refused = true;
    }
    if (request.Unevaluated()) {
        request.text.clear();
        if (waiting == 0) {
            return Admission::AnswerNow;
        }
        if (queued == 0) {
            queue.AfterEvaluating.push_back(std::move(request));
            return Admission::Queued;
        }
    }
    Line& line = queue.Lines[key];
    if (line.Items.empty()) {
        line.Address = AddressOf(request.agentID);
        auto& clients = queue.ClientsOf[line.Address];
        if (clients.empty()) {
            queue.Turns.push_back(line.Address);
        }
        clients.push_back(key);
    }
    queue.Count += request.Unevaluated() ? 0 : 1;
    queue.Bytes += request.text.size();
    line.Bytes += request.text.size();
    line.Items.push_back(std::move(request));
    return Admission::Queued;
}

std::optional<RequestQueue::Turn> RequestQueue::Take() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    if (queue.Turns.empty()) {
        return std::nullopt;
    }
    const std::string address = queue.Turns.front();
    queue.Turns.pop_front();
    auto& clients = queue.ClientsOf[address];
    const std::string key = clients.front();
    clients.pop_front();
    Line& line = queue.Lines[key];
    Turn turn{std::move(line.Items.front()), {}};
    line.Items.pop_front();
    --queue.Count;
    queue.Bytes -= turn.Next.text.size();
    line.Bytes -= turn.Next.text.size();
    while (!line.Items.empty() && line.Items.front().Unevaluated()) {
        turn.AnsweredAfter.push_back(std::move(line.Items.front()));
        line.Items.pop_front();
    }
    if (line.Items.empty()) {
        queue.Lines.erase(key);
    } else {
        clients.push_back(key);
    }
    if (clients.empty()) {
        queue.ClientsOf.erase(address);
    } else {
        queue.Turns.push_back(address);
    }
    queue.Evaluating = key;
    queue.AfterEvaluating.clear();
    return turn;
}

std::vector<Request> RequestQueue::Finish() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    queue.Evaluating.reset();
    return std::exchange(queue.AfterEvaluating, {});
}

void RequestQueue::Drop(uint64_t connection) {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    const std::string key = KeyOf(connection, {});
    Forget(queue, key);
    if (queue.Evaluating == key) {
        queue.AfterEvaluating.clear();
    }
}

size_t RequestQueue::Count() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    return queue.Count;
}

size_t RequestQueue::Waiting(uint64_t connection) {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    const auto found = queue.Lines.find(KeyOf(connection, {}));
    return found == queue.Lines.end() ? 0 : found->second.Items.size();
}

uint64_t RequestQueue::Service() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    return queue.Service;
}

void RequestQueue::EndService(uint64_t service) {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    if (queue.Service != service) {
        return;
    }
    ++queue.Service;
    {
        // The next service's clients are its own: none takes over the record of a connection of this one.
        auto& left = Left();
        const std::lock_guard leftLock(left.Mutex);
        left.Clear();
    }
    queue.Lines.clear();
    queue.ClientsOf.clear();
    queue.Turns.clear();
    queue.AfterEvaluating.clear();
    queue.Count = 0;
    queue.Bytes = 0;
}

size_t RequestQueue::QueuedBytes() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    return queue.Bytes;
}

Agent::Agent(uint64_t service) : m_KeyedAt(Engine::Time::RealMilliseconds()), m_Service(service) {}

std::optional<std::chrono::milliseconds> Agent::BusyLatelyOf(uint64_t service, const std::string& address) {
    const int64_t now = Engine::Time::RealMilliseconds();
    auto& left = Left();
    const std::lock_guard lock(left.Mutex);
    const auto* records = left.Of(address, now);
    if (!records) {
        return std::nullopt;
    }
    const auto newest = std::find_if(records->rbegin(), records->rend(),
                                     [&](const LeftRecord& record) { return record.Service == service; });
    return newest == records->rend() ? std::nullopt : std::optional(BusyWithin(newest->Record, false, now));
}

void Agent::HandleInitialize(const Net::Common::ConnectionPtr& connection) {
    static std::atomic<uint64_t> s_Serials = 0;
    const auto& remote = connection->EndPoint();
    std::string id = Base::Format("{0}:{1}", remote.Address.ToString(), remote.Port);
    {
        const std::lock_guard lock(m_Mutex);
        m_Connection = connection;
        // Where what clients may do by the thousand each second is counted rather than each logged.
        const auto* tcp = dynamic_cast<const Net::Common::TCPConnection*>(connection.get());
        m_Logs = tcp ? tcp->SharedLogs() : nullptr;
        m_ID = id;
    }
    m_Serial = ++s_Serials;
    const int64_t now = Engine::Time::RealMilliseconds();
    {
        // Taken over from a connection of its address that has just closed: the newest such one, but that of a
        // connection whose slot it takes.
        const uint64_t takingFrom = m_TakingFrom.load();
        auto& left = Left();
        const std::lock_guard leftLock(left.Mutex);
        const std::string address = remote.Address.ToString();
        if (auto* records = left.Of(address, now)) {
            const auto own = std::find_if(records->rbegin(), records->rend(), [&](const LeftRecord& record) {
                return record.From != takingFrom && record.Service == m_Service;
            });
            if (own != records->rend()) {
                const std::lock_guard shareLock(m_ShareMutex);
                m_Share = std::move(own->Record);
                m_Inherited = true;
                records->erase(std::next(own).base());
            }
            if (records->empty()) {
                left.ByAddress.erase(address);
            }
        }
    }
    auto& clients = Clients();
    const std::lock_guard lock(clients.Mutex);
    clients.Agents[std::move(id)] = shared_from_this();
}

void Agent::HandleConnected(bool connected) {
    if (connected) {
        Net::Common::NotePeer(Logs().get(), &Net::Common::PeerLogs::Connected, Engine::LogType::Log,
                              [&] { return ID() + " connected"; });
    }
}

void Agent::Handle(Net::Common::PooledStreamPtr message) {
    const Base::Bytes& bytes = message->Data();
    const bool tooLong = bytes.size() > MaxExpressionBytes;
    std::string text =
        tooLong ? std::string() : Base::SanitizeUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (m_Form.load() < 0) {
        const bool probe = !tooLong && Base::TryParse<int64_t>(text) == BinaryRepliesProbe;
        m_Form.store(probe ? 1 : 0);
        if (probe) {
            Net::Common::NotePeer(Logs().get(), &Net::Common::PeerLogs::FormChosen, Engine::LogType::Log,
                                  [&] { return "New msg pack supported: " + ID(); });
            Send(std::string_view("true"));
            return;
        }
    }
    Request request{.agentID = ID(), .text = std::move(text), .TooLong = tooLong, .Connection = m_Serial};
    // For an answer at once, which is for a request too long or refused.
    const Request unqueued{.agentID = request.agentID, .TooLong = tooLong, .Refused = !tooLong};
    // Counted before it can be taken, so that its answer never finds the count at nought.
    Owe();
    Admission admission = Admission::Overflow;
    {
        // A message read as the connection closes on another thread may come after HandleClose has dropped what
        // waited: under the queue's lock, which the drop takes too, it is queued before the drop or not at all.
        // So is one that a stopped service's connection reads late, as it closes: under the lock that the stop
        // takes, it is queued before the stop drops what waits, or not at all.
        const std::lock_guard lock(RequestQueue::Lock());
        if (m_Closed || m_Service != RequestQueue::Service()) {
            Settle();
            return;
        }
        admission = RequestQueue::Enqueue(std::move(request));
    }
    if (admission != Admission::Queued) {
        Settle();
    }
    switch (admission) {
    case Admission::Queued:
        return;
    case Admission::AnswerNow:
        // Nothing of this client waits, so no answer it is owed can come after this one.
        Send(UnevaluatedReply(unqueued));
        return;
    case Admission::Overflow:
        Net::Common::NotePeer(Logs().get(), &Net::Common::PeerLogs::NotReading, Engine::LogType::Warning,
                              [&] { return ID() + " sends faster than it reads its answers: closing it"; });
        // Its answers would go nowhere, and would keep the other clients waiting.
        RequestQueue::Drop(m_Serial);
        if (const auto connection = Connection()) {
            connection->Close();
        }
        return;
    }
}

void Agent::Owe() {
    const std::lock_guard lock(m_ShareMutex);
    if (m_Owed.fetch_add(1) != 0) {
        return;
    }
    // A pause shorter than a break goes on the stretch: a client that sends its next line as soon as it is answered
    // is as busy as one that keeps lines waiting.
    const int64_t now = Engine::Time::RealMilliseconds();
    if (std::chrono::milliseconds(now - m_Share.OwedNothingSince) < Break && m_Share.Since) {
        return;
    }
    if (m_Share.Since) {
        m_Share.Ended.emplace_back(*m_Share.Since, m_Share.OwedNothingSince);
    }
    m_Share.Since = now;
    while (!m_Share.Ended.empty() && std::chrono::milliseconds(now - m_Share.Ended.front().second) >= ShareWindow) {
        m_Share.Ended.pop_front();
    }
}

void Agent::Settle() {
    const std::lock_guard lock(m_ShareMutex);
    if (m_Owed.fetch_sub(1) == 1) {
        m_Share.OwedNothingSince = Engine::Time::RealMilliseconds();
    }
}

bool Agent::OwesNothing() const {
    const std::lock_guard lock(m_ShareMutex);
    const int64_t now = Engine::Time::RealMilliseconds();
    return m_Owed.load() == 0 &&
           std::chrono::milliseconds(now - std::max(m_Share.OwedNothingSince, m_KeyedAt.load())) >= Break;
}

bool Agent::Promised() const {
    const auto since = std::chrono::milliseconds(Engine::Time::RealMilliseconds() - m_KeyedAt.load());
    return !m_Answered.load() && (since < Break || (since < Promise && m_Owed.load() > 0));
}

std::optional<std::chrono::milliseconds> Agent::BusyLately() const {
    const std::lock_guard lock(m_ShareMutex);
    return BusyWithin(m_Share, m_Owed.load() > 0, Engine::Time::RealMilliseconds());
}

Base::Bytes Agent::GivenUpNotice(Net::Common::GivenUp kind) const {
    return TakenOverNotice(m_Form.load() == 1, kind == Net::Common::GivenUp::Idle ? TakeOver::Idle : TakeOver::Busy);
}

void Agent::GivingWay() {
    Leave(false);
}

void Agent::TakesPlaceOf(const Net::Common::IHandlerMessage& given) {
    if (const auto* agent = dynamic_cast<const Agent*>(&given)) {
        m_TakingFrom = agent->Serial();
    }
}

// Left for a connection of its address that follows at once, as a reconnecting client's does.
void Agent::Leave(bool closing) {
    if (m_Serial == 0 || m_Left.exchange(true)) {
        return;
    }
    const int64_t now = Engine::Time::RealMilliseconds();
    LeftRecord left{.LeftAt = now, .From = m_Serial, .Service = m_Service};
    {
        const std::lock_guard lock(m_ShareMutex);
        left.Record = m_Share;
        if (m_Owed.load() > 0) {
            left.Record.OwedNothingSince = now;
        }
    }
    if (!left.Record.Since) {
        return;
    }
    const std::string address = AddressOf(ID());
    if (closing) {
        // A client that opens its next connection before it closes the last has its newcomer here already, just
        // made, with no record of its own and owed an answer, as a busy client's next connection is: that one takes
        // this record, not whoever comes next. Not one that waits for nothing, such as a developer pausing after its
        // first answer, nor one that came longer before, such as a developer busy from the moment it came as a flood
        // of its address reconnects: the flood's record would make it the busiest.
        std::shared_ptr<Agent> successor;
        {
            auto& clients = Clients();
            const std::lock_guard lock(clients.Mutex);
            for (const auto& [id, agent] : clients.Agents) {
                if (agent.get() != this && agent->m_Service == m_Service && agent->m_Serial > m_Serial &&
                    agent->m_Owed.load() > 0 && std::chrono::milliseconds(now - agent->m_KeyedAt.load()) < HandOver &&
                    AddressOf(id) == address && (!successor || agent->m_Serial > successor->m_Serial)) {
                    successor = agent;
                }
            }
        }
        if (successor && successor->Inherit(left.Record)) {
            return;
        }
    }
    auto& store = Left();
    const std::lock_guard lock(store.Mutex);
    store.Add(address, std::move(left));
}

bool Agent::Inherit(BusyRecord record) {
    const std::lock_guard lock(m_ShareMutex);
    if (m_Inherited || m_Left.load()) {
        return false;
    }
    m_Inherited = true;
    // Its own stretch, which began as it came (it has had no break since), goes on the record's last one unless a
    // break parts them, and ends when either last owed nothing.
    if (m_Share.Since && std::chrono::milliseconds(*m_Share.Since - record.OwedNothingSince) >= Break) {
        record.Ended.emplace_back(*record.Since, record.OwedNothingSince);
        record.Since = m_Share.Since;
    }
    record.OwedNothingSince = std::max(record.OwedNothingSince, m_Share.OwedNothingSince);
    m_Share = std::move(record);
    return true;
}

void Agent::HandleClose() {
    // Its answers would go nowhere, and a later connection from the same address and port is another client.
    {
        const std::lock_guard lock(RequestQueue::Lock());
        m_Closed = true;
        RequestQueue::Drop(m_Serial);
    }
    Leave(true);
    {
        const std::lock_guard lock(m_Mutex);
        m_Connection = nullptr;
    }
    auto& clients = Clients();
    const std::lock_guard lock(clients.Mutex);
    if (const auto found = clients.Agents.find(ID()); found != clients.Agents.end() && found->second.get() == this) {
        clients.Agents.erase(found);
    }
}

void Agent::Send(const std::string& id, const Reply& reply) {
    std::shared_ptr<Agent> agent;
    if (TryGetAgent(id, agent)) {
        agent->Send(reply);
    }
}

void Agent::Answer(const Request& request, const Reply& reply) {
    std::shared_ptr<Agent> agent;
    if (TryGetAgent(request.agentID, agent) && (request.Connection == 0 || agent->Serial() == request.Connection)) {
        agent->Send(reply);
        if (request.Connection != 0) {
            agent->Settle();
        }
    }
}

size_t Agent::RegisteredCount() {
    auto& clients = Clients();
    const std::lock_guard lock(clients.Mutex);
    return clients.Agents.size();
}

void Agent::Send(const Reply& reply) {
    m_Answered = true;
    if (m_Form.load() == 1) {
        if (const auto connection = Connection()) {
            connection->Send(reply.Encode());
        }
    } else {
        Send(std::string_view(reply.ToText()));
    }
}

void Agent::Send(std::string_view text) {
    if (const auto connection = Connection()) {
        connection->Send(Base::AsBytes(text));
    }
}

// Sending may close the connection, which calls back into this agent: the lock is not held then.
Net::Common::ConnectionPtr Agent::Connection() const {
    const std::lock_guard lock(m_Mutex);
    return m_Connection;
}

std::shared_ptr<Net::Common::PeerLogs> Agent::Logs() const {
    const std::lock_guard lock(m_Mutex);
    return m_Logs;
}

bool Agent::TryGetAgent(const std::string& id, std::shared_ptr<Agent>& agent) {
    auto& clients = Clients();
    const std::lock_guard lock(clients.Mutex);
    const auto found = clients.Agents.find(id);
    agent = found == clients.Agents.end() ? nullptr : found->second;
    return agent != nullptr;
}

std::string Agent::ID() const {
    const std::lock_guard lock(m_Mutex);
    return m_ID;
}

std::optional<bool> Agent::NewMsgPackSupported() const {
    const int form = m_Form.load();
    return form < 0 ? std::nullopt : std::optional<bool>(form == 1);
}

} // namespace Vexar
