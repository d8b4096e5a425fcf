#include "devtools/remote/Agent.h"

#include "base/Immortal.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Utf.h"
#include "platform/engine/Log.h"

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

struct Waiting {
    size_t Count = 0;
    size_t Bytes = 0;
};

struct Queue {
    std::recursive_mutex Mutex;
    std::deque<Request> Items;
    /// By client id. An entry goes when its client has nothing waiting, so the map stays as small as the queue.
    std::unordered_map<std::string, Waiting> PerClient;
    size_t Bytes = 0;
};

Queue& Requests() {
    static Base::Immortal<Queue> s_Queue;
    return *s_Queue;
}

} // namespace

std::recursive_mutex& RequestQueue::Lock() {
    return Requests().Mutex;
}

const std::deque<Request>& RequestQueue::Items() {
    return Requests().Items;
}

Admission RequestQueue::Enqueue(Request request, bool ownBound) {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    Waiting& client = queue.PerClient[request.agentID];
    const size_t bytes = request.text.size();
    if (ownBound && (client.Count >= MaxPerClient || client.Bytes + bytes > MaxBytesPerClient)) {
        if (client.Count == 0) {
            queue.PerClient.erase(request.agentID);
        }
        return Admission::Overflow;
    }
    Admission admission = Admission::Queued;
    if (queue.Items.size() >= MaxInAll || queue.Bytes + bytes > MaxBytesInAll) {
        request.text.clear();
        request.Refused = true;
        admission = Admission::Refused;
    }
    ++client.Count;
    client.Bytes += request.text.size();
    queue.Bytes += request.text.size();
    queue.Items.push_back(std::move(request));
    return admission;
}

std::optional<Request> RequestQueue::Take() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    if (queue.Items.empty()) {
        return std::nullopt;
    }
    Request request = std::move(queue.Items.front());
    queue.Items.pop_front();
    queue.Bytes -= request.text.size();
    if (const auto found = queue.PerClient.find(request.agentID); found != queue.PerClient.end()) {
        found->second.Bytes -= request.text.size();
        if (--found->second.Count == 0) {
            queue.PerClient.erase(found);
        }
    }
    return request;
}

void RequestQueue::Drop(const std::string& agentID) {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    std::erase_if(queue.Items, [&](const Request& request) {
        if (request.agentID != agentID) {
            return false;
        }
        queue.Bytes -= request.text.size();
        return true;
    });
    queue.PerClient.erase(agentID);
}

size_t RequestQueue::QueuedBytes() {
    Queue& queue = Requests();
    const std::lock_guard lock(queue.Mutex);
    return queue.Bytes;
}

void Agent::HandleInitialize(const Net::Common::ConnectionPtr& connection) {
    const auto& remote = connection->EndPoint();
    std::string id = Base::Format("{0}:{1}", remote.Address.ToString(), remote.Port);
    {
        const std::lock_guard lock(m_Mutex);
        m_Connection = connection;
        m_ID = id;
    }
    auto& clients = Clients();
    const std::lock_guard lock(clients.Mutex);
    clients.Agents[std::move(id)] = shared_from_this();
}

void Agent::HandleConnected(bool connected) {
    if (connected) {
        Engine::Log::Info(ID() + " connected");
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
            Engine::Log::Info("New msg pack supported: " + ID());
            Send(std::string_view("true"));
            return;
        }
    }
    if (RequestQueue::Enqueue({ID(), std::move(text), tooLong}) == Admission::Overflow) {
        Engine::Log::Warning(ID() + " sends faster than it reads its answers: closing it");
        // Its answers would go nowhere, and would keep the other clients waiting.
        RequestQueue::Drop(ID());
        if (const auto connection = Connection()) {
            connection->Close();
        }
    }
}

void Agent::HandleClose() {
    // The closed connection is of no more use; the agent stays for its address.
    const std::lock_guard lock(m_Mutex);
    m_Connection = nullptr;
}

void Agent::Send(const std::string& id, const Reply& reply) {
    std::shared_ptr<Agent> agent;
    if (TryGetAgent(id, agent)) {
        agent->Send(reply);
    }
}

void Agent::Send(const Reply& reply) {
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
