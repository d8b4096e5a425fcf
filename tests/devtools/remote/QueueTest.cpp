#include "base/ScopeExit.h"
#include "base/reflect/Class.h"
#include "devtools/remote/Agent.h"
#include "devtools/remote/EvaluationService.h"
#include "devtools/vexar/Builtins.h"
#include "net/tcp/MemoryStreamPool.h"
#include "net/tcp/PeerLog.h"
#include "net/tcp/TCPClient.h"
#include "net/tcp/TCPConnection.h"
#include "support/engine/EngineTest.h"
#include "support/main/Eventually.h"
#include "support/net/RawPeer.h"

#include <arpa/inet.h>
#include <deque>
#include <future>
#include <limits>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace testing;
using namespace Testing;
using Vexar::EvaluationService;

size_t Queued() {
    return Vexar::RequestQueue::Count();
}

using Vexar::Admission;
using Vexar::RequestQueue;

/// The first of the connection numbers that the tests give requests of no agent. Agents are numbered from 1 for the
/// whole process, and one of an earlier test that ends late drops what waits under its number, so these start far
/// beyond any that a run gives.
constexpr uint64_t NoAgents = uint64_t(1) << 40;

/// A remote tool in this process.
struct Tool : Net::Common::IHandlerMessage {
    std::mutex Mutex;
    Net::Common::ConnectionPtr Connection;
    std::vector<Base::Bytes> Received;
    bool Connected = false;
    bool Closed = false;

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override {
        const std::lock_guard lock(Mutex);
        Connection = connection;
    }
    void HandleConnected(bool connected) override {
        const std::lock_guard lock(Mutex);
        Connected = connected;
    }
    void Handle(Net::Common::PooledStreamPtr message) override {
        if (OnMessage) {
            OnMessage();
        }
        const std::lock_guard lock(Mutex);
        Received.push_back(message->Data());
    }
    std::function<void()> OnMessage;
    void HandleDisconnected() override {}
    void HandleClose() override {
        const std::lock_guard lock(Mutex);
        Closed = true;
    }

    size_t Count() {
        const std::lock_guard lock(Mutex);
        return Received.size();
    }
    void Send(std::string_view text) {
        const std::lock_guard lock(Mutex);
        if (Connection) {
            Connection->Send(Base::AsBytes(text));
        }
    }
};

struct Client {
    std::shared_ptr<Tool> Sink = std::make_shared<Tool>();
    std::shared_ptr<Net::Common::TCPClient> Tcp = Net::Common::TCPClient::Create(Sink);

    /// `onMessage` is called on the receiving thread before each message is kept. Unless `mayBeRefused`, it expects
    /// to be connected; else it may be closed instead, as a client of a full service is.
    explicit Client(int port, std::function<void()> onMessage = {}, bool mayBeRefused = false) {
        Sink->OnMessage = std::move(onMessage);
        Tcp->Connect("127.0.0.1", port, 30);
        EXPECT_TRUE(Eventually([&] {
            const std::lock_guard lock(Sink->Mutex);
            return Sink->Connected || (mayBeRefused && Sink->Closed);
        }));
    }
    bool Closed() {
        const std::lock_guard lock(Sink->Mutex);
        return Sink->Closed;
    }
    size_t Count() { return Sink->Count(); }
    std::string Last() {
        const std::lock_guard lock(Sink->Mutex);
        return Sink->Received.empty() ? std::string() : std::string(Base::AsText(Sink->Received.back()));
    }
};

/// A client of 127.0.0.1 that sends `line` again as each answer comes, for as long as `sendNext` says so; it sends
/// nothing first. Unless `mayBeRefused`, it expects to be connected.
std::unique_ptr<Client> Pipelined(int port, std::string line, std::function<bool()> sendNext,
                                  bool mayBeRefused = false) {
    auto self = std::make_shared<std::atomic<Tool*>>(nullptr);
    auto client = std::make_unique<Client>(
        port,
        [self, line = std::move(line), sendNext = std::move(sendNext)] {
            if (sendNext()) {
                (*self).load()->Send(line);
            }
        },
        mayBeRefused);
    *self = client->Sink.get();
    return client;
}

/// The port of that client's end, none once its socket has closed or, with `running`, once its connection has ended.
std::optional<int> LocalPort(Client& client, bool running) {
    std::shared_ptr<Net::Common::TCPConnection> connection;
    {
        const std::lock_guard lock(client.Sink->Mutex);
        connection = std::dynamic_pointer_cast<Net::Common::TCPConnection>(client.Sink->Connection);
    }
    if (!connection || (running && !connection->Running())) {
        return std::nullopt;
    }
    try {
        return connection->Socket()->LocalEndPoint().Port;
    } catch (const Net::SocketException&) {
        return std::nullopt;
    }
}

/// The service's agent of the client of 127.0.0.1 at that port, by its own registry; null when it holds none.
std::shared_ptr<Vexar::Agent> AgentAt(int port) {
    std::shared_ptr<Vexar::Agent> agent;
    return Vexar::Agent::TryGetAgent(fmt::format("127.0.0.1:{}", port), agent) ? agent : nullptr;
}

/// Whether the service has a line of that client waiting; nothing of one closed meanwhile.
bool Owing(Client& client) {
    const std::optional<int> port = LocalPort(client, true);
    const auto agent = port ? AgentAt(*port) : nullptr;
    return agent && RequestQueue::Waiting(agent->Serial()) > 0;
}

class QueueTest : public EngineTest {
protected:
    ~QueueTest() override {
        EvaluationService::Stop();
        EvaluationService::SetOnNetwork(false);
    }
};

/// A game method that takes long on the main thread: each call moves the engine's clock on.
struct Slow {
    static inline int s_Calls = 0;
    static int Work() {
        ++s_Calls;
        EngineTest::AdvanceClock(0.02);
        return 1;
    }
};

void RegisterSlow() {
    [[maybe_unused]] static const bool s_Registered = [] {
        const Reflect::ModuleScope module("Slow");
        Reflect::Class<Slow>("Game.Slow").Method("Work", &Slow::Work);
        return true;
    }();
}

std::string Repeated(std::string_view text, size_t times) {
    std::string repeated;
    for (size_t i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

/// A frame as RawPeer's keyed connections send it, which the service reads as this text: the connection's
/// `index`th, from 0.
Base::Bytes PlainFrame(std::string_view text, uint8_t index = 0) {
    Base::Bytes body{index, 0, 0, 0, 0};
    body.insert(body.end(), text.begin(), text.end());
    return RawPeer::Block(body);
}

/// What a client is answered, stepping frames until it comes, however much else waits.
std::string AskInTurn(Client& client, const std::string& expression) {
    const size_t before = client.Count();
    client.Sink->Send(expression);
    EXPECT_TRUE(Eventually([&] {
        EngineTest::Step();
        return client.Count() > before;
    })) << expression;
    return client.Last();
}

/// What a client is answered when nothing else waits: one frame, once its request has come.
std::string Ask(Client& client, const std::string& expression) {
    const size_t before = client.Count();
    client.Sink->Send(expression);
    EXPECT_TRUE(Eventually([] { return Queued() == 1; })) << expression;
    EngineTest::Step();
    EXPECT_TRUE(Eventually([&] { return client.Count() > before; })) << expression;
    return client.Last();
}

TEST_F(QueueTest, RequestsOfOneFrameAreAnsweredOnePerFrameInArrivalOrder) {
    EXPECT_EQ(EvaluationService::Evaluate("1"), std::nullopt);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Evaluation service has not been initialized"));
    const auto service = EvaluationService::Run(0, false);
    ASSERT_TRUE(EvaluationService::Initialized());
    Client first(service->Port());
    Client second(service->Port());
    Client third(service->Port());
    third.Sink->Send(std::to_string(Vexar::BinaryRepliesProbe));
    ASSERT_TRUE(Eventually([&] { return third.Sink->Count() == 1; }));
    EXPECT_EQ(third.Last(), "true");

    second.Sink->Send("1+1");
    ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
    third.Sink->Send("\"a\" + 1");
    ASSERT_TRUE(Eventually([] { return Queued() == 2; }));
    first.Sink->Send("nothing.here");
    ASSERT_TRUE(Eventually([] { return Queued() == 3; }));

    Step();
    ASSERT_TRUE(Eventually([&] { return second.Sink->Count() == 1; }));
    EXPECT_EQ(second.Last(), "2");
    EXPECT_EQ(Queued(), 2U);
    Step();
    ASSERT_TRUE(Eventually([&] { return third.Sink->Count() == 2; }));
    EXPECT_EQ(Vexar::Reply::Decode(third.Sink->Received.back()), (Vexar::Reply{.WithReturn = true, .Text = "\"a1\""}));
    EXPECT_EQ(first.Sink->Count(), 0U);
    Step();
    ASSERT_TRUE(Eventually([&] { return first.Sink->Count() == 1; }));
    EXPECT_EQ(first.Last(), "$NoReturn");
    EXPECT_EQ(EvaluationService::Evaluate("2+2")->ToString(), "4");
    // What the clients asked and were answered, but not what the process evaluated for itself.
    const auto recent = EvaluationService::Recent();
    ASSERT_EQ(recent.size(), 3U);
    EXPECT_EQ(recent[0].Expression, "1+1");
    EXPECT_EQ(recent[0].Answer.Text, "2");
    EXPECT_EQ(recent[2].Expression, "nothing.here");
    EXPECT_TRUE(recent[2].Answer.HasError);
}

TEST_F(QueueTest, OnlyTheLastEvaluationsAreKeptAndOnlyWhileTheServiceRuns) {
    EvaluationService::Run(0, false);
    for (int i = 0; i < 10; ++i) {
        EvaluationService::EnqueueRequest("127.0.0.1:1", std::to_string(i) + " * 2");
    }
    Step(10);
    const auto recent = EvaluationService::Recent();
    ASSERT_EQ(recent.size(), EvaluationService::RecentCount);
    EXPECT_EQ(recent.front().Expression, "2 * 2");
    EXPECT_EQ(recent.back().Number, recent.front().Number + EvaluationService::RecentCount - 1);
    EXPECT_EQ(recent.back().Answer, (Vexar::Reply{.WithReturn = true, .Text = "18"}));
    EvaluationService::Stop();
    EXPECT_TRUE(EvaluationService::Recent().empty());
}

TEST_F(QueueTest, AStoppedServicesLinesNeverReachALaterService) {
    // A connection of the first service whose thread is held as it closes: its line is read before the service stops,
    // or only after it has stopped and another has started, and it has not closed yet while the later one runs; or
    // its agent, made by the first service's server as its client keyed, is told of its connection only then.
    // None is evaluated by the later service.
    enum class Late { Nothing, Read, Told };
    for (const Late late : {Late::Nothing, Late::Read, Late::Told}) {
        SCOPED_TRACE(late == Late::Nothing ? "read before the stop"
                     : late == Late::Read  ? "read after the stop"
                                           : "told of its connection after the stop");
        const auto first = EvaluationService::Run(0, false);
        Client tool(first->Port());
        const auto agent = std::make_shared<Vexar::Agent>(RequestQueue::Service());
        std::promise<void> keyed;
        std::promise<void> restarted;
        std::promise<void> read;
        std::promise<void> close;
        std::thread connectionThread([&, go = restarted.get_future(), closing = close.get_future()] {
            const auto line = [&] {
                Net::Common::PooledStreamPtr message = Net::Common::MemoryStreamPool::Get();
                message->Write(Base::AsBytes(std::string_view("40 + 2")));
                agent->Handle(std::move(message));
            };
            if (late != Late::Told) {
                agent->HandleInitialize(tool.Sink->Connection);
            }
            if (late == Late::Nothing) {
                line();
            }
            keyed.set_value();
            go.wait();
            if (late == Late::Told) {
                agent->HandleInitialize(tool.Sink->Connection);
            }
            if (late != Late::Nothing) {
                line();
            }
            read.set_value();
            closing.wait();
            agent->HandleClose();
        });
        keyed.get_future().wait();
        EvaluationService::Stop();
        EvaluationService::Run(0, false);
        restarted.set_value();
        read.get_future().wait();
        EXPECT_EQ(Queued(), 0U);
        Step(3);
        EXPECT_TRUE(EvaluationService::Recent().empty());
        close.set_value();
        connectionThread.join();
        EvaluationService::Stop();
    }
}

TEST_F(QueueTest, AClientThatSendsWithoutReadingIsClosedAndTheOthersAreServed) {
    const auto service = EvaluationService::Run(0, false);
    Client patient(service->Port());
    // A tool that pipelines lines of 60 KB without waiting for its answers, far past the bound, and reconnects each
    // time it is closed, for as long as the test runs.
    std::atomic<int> closedFloods = 0;
    std::jthread flooder([&](const std::stop_token& stop) {
        const std::string line = "\"" + std::string(60 * 1000, 'x') + "\"";
        while (!stop.stop_requested()) {
            Client flood(service->Port());
            for (int i = 0; i < 200 && !flood.Closed(); ++i) {
                flood.Sink->Send(line);
            }
            EXPECT_TRUE(Eventually([&] { return flood.Closed(); }));
            // The tool sees the close before the service has let go of what it queued: the next connection waits
            // for that, so that what waits is one connection's at the most.
            EXPECT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 1; }));
            ++closedFloods;
        }
    });
    // The patient client is answered all along, the frames go on, and what waits never holds more than one
    // connection's bound: a closed flood's requests are gone with it.
    size_t mostWaiting = 0;
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(Eventually([&] { return closedFloods > round; })) << round;
        patient.Sink->Send(fmt::format("{}+1", round));
        ASSERT_TRUE(Eventually([&] {
            Step();
            mostWaiting = std::max(mostWaiting, RequestQueue::QueuedBytes());
            return patient.Count() == size_t(round) + 1;
        })) << round;
        EXPECT_EQ(patient.Last(), std::to_string(round + 1));
    }
    flooder.request_stop();
    flooder.join();
    EXPECT_LE(mostWaiting, RequestQueue::MaxBytesPerClient + 8);
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "sends faster than it reads its answers"));
    // Nothing of the floods waits, and no agent of theirs stays.
    EXPECT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 1; }));
    EXPECT_EQ(Queued(), 0U);
    EXPECT_EQ(RequestQueue::QueuedBytes(), 0U);
}

TEST_F(QueueTest, ALongExpressionIsRefusedUnreadAndAHugeFrameClosesItsConnection) {
    const auto service = EvaluationService::Run(0, false);
    Client client(service->Port());
    client.Sink->Send(std::to_string(Vexar::BinaryRepliesProbe));
    client.Sink->Send("\"" + std::string(Vexar::MaxExpressionBytes, 'x') + "\"");
    ASSERT_TRUE(Eventually([&] {
        Step();
        return client.Sink->Count() == 2;
    }));
    EXPECT_EQ(Vexar::Reply::Decode(client.Sink->Received.back()),
              (Vexar::Reply{.HasError = true, .Message = "The expression is longer than 65536 bytes."}));

    client.Sink->Send(std::string(1 << 20, 'x'));
    ASSERT_TRUE(Eventually([&] { return client.Closed(); }));
    EXPECT_EQ(Queued(), 0U);
    EXPECT_TRUE(Logged("above the limit"));
}

TEST_F(QueueTest, AClosedClientsWaitingRequestsAreDroppedWithIt) {
    const auto service = EvaluationService::Run(0, false);
    {
        Client owed(service->Port());
        Client quiet(service->Port());
        owed.Sink->Send("1+1");
        owed.Sink->Send("2+2");
        ASSERT_TRUE(Eventually([] { return Queued() == 2; }));
        // The quiet one's client may hear that it is keyed before the service has registered it.
        ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 2; }));
        owed.Tcp->Close();
        quiet.Tcp->Close();
    }
    // Nothing is evaluated for a client that has gone, and neither stays in the registry.
    ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 0; }));
    EXPECT_EQ(Queued(), 0U);
    EXPECT_EQ(RequestQueue::QueuedBytes(), 0U);
    Step(3);
    EXPECT_TRUE(EvaluationService::Recent().empty());
}

/// A connection that is never on the network: the agent is told of it as the library would.
struct Unconnected final : Net::Common::IConnection {
    Net::IPEndPoint Remote{Net::IPAddress::Loopback(), 4000};
    std::shared_ptr<Net::Common::IPack> Codec;

    void Close() override {}
    void Initialize() override {}
    void Send(Base::ByteView) override {}
    [[nodiscard]] Net::Common::HandlerPtr Handler() const override { return nullptr; }
    [[nodiscard]] bool Running() const override { return false; }
    [[nodiscard]] const Net::IPEndPoint& EndPoint() const override { return Remote; }
    [[nodiscard]] const std::shared_ptr<Net::Common::IPack>& Pack() const override { return Codec; }
};

TEST_F(QueueTest, AMessageReadAsItsConnectionClosesIsNotQueuedAfterTheClose) {
    const auto message = [](std::string_view text) {
        Net::Common::PooledStreamPtr stream = Net::Common::MemoryStreamPool::Get();
        stream->Write(Base::AsBytes(text));
        return stream;
    };
    const auto agent = std::make_shared<Vexar::Agent>(RequestQueue::Service());
    agent->HandleInitialize(std::make_shared<Unconnected>());
    agent->HandleConnected(true);
    agent->Handle(message("1+1"));
    ASSERT_EQ(Queued(), 1U);
    agent->HandleDisconnected();
    agent->HandleClose();
    EXPECT_EQ(Queued(), 0U);
    // The receiving thread had taken the message's handler just before the close, on another thread, told it.
    agent->Handle(message("2+2"));
    EXPECT_EQ(Queued(), 0U);
    EXPECT_EQ(RequestQueue::QueuedBytes(), 0U);
}

TEST_F(QueueTest, AnAgentIsPromisedFromTheMomentItIsMadeBeforeItIsToldOfItsConnection) {
    // Long into a run: its server may weigh it against a newcomer between making it and telling it of its connection.
    AdvanceClock(60);
    const auto agent = std::make_shared<Vexar::Agent>(RequestQueue::Service());
    EXPECT_TRUE(agent->Promised());
    EXPECT_FALSE(agent->OwesNothing());
    AdvanceClock(std::chrono::duration<double>(Vexar::Agent::Break).count());
    EXPECT_FALSE(agent->Promised());
    EXPECT_TRUE(agent->OwesNothing());
}

TEST_F(QueueTest, AConnectionTakesOverTheBusyRecordOfOneOfItsAddressJustClosedOnlyInTheSameService) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after the service restarted" : "in the same service");
        auto service = EvaluationService::Run(0, false);
        {
            // Owed its answer for 3 s, unanswered, and then gone.
            Client busy(service->Port());
            busy.Sink->Send("1+1");
            ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
            AdvanceClock(3);
            busy.Tcp->Close();
            ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 0; }));
        }
        if (restarted) {
            EvaluationService::Stop();
            service = EvaluationService::Run(0, false);
        }
        const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
        Client next(service->Port());
        ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 1; }));
        const auto agent = handler->Connections().front()->Handler();
        ASSERT_TRUE(agent);
        EXPECT_EQ(agent->BusyLately(), restarted ? std::chrono::milliseconds(0) : std::chrono::milliseconds(3000));
        EvaluationService::Stop();
    }
}

TEST_F(QueueTest, OnlyANewcomerMadeJustBeforeABusyConnectionOfItsAddressClosesTakesOverItsRecord) {
    struct Case {
        std::string_view Name;
        /// How long before the busy connection closes the newcomer came, busy from then on.
        double CameBefore;
        bool TakesOver;
    };
    // The first is a client that opens its next connection before it closes the last; the second a developer who came
    // as a flood of its address reconnects, and must not be taken for one of the flood's.
    const Case cases[] = {
        {"opened just before the last closes", 0, true},
        {"come half a break before", std::chrono::duration<double>(Vexar::Agent::Break).count() / 2, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto service = EvaluationService::Run(0, false);
        // Owed its answer for 3 s, unanswered.
        Client busy(service->Port());
        busy.Sink->Send("1+1");
        ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
        AdvanceClock(3);
        Client next(service->Port());
        next.Sink->Send("1+1");
        ASSERT_TRUE(Eventually([] { return Queued() == 2; }));
        AdvanceClock(test.CameBefore);
        const std::optional<int> busyPort = LocalPort(busy, true);
        const std::optional<int> nextPort = LocalPort(next, true);
        ASSERT_TRUE(busyPort && nextPort);
        const auto agent = AgentAt(*nextPort);
        ASSERT_TRUE(agent);
        busy.Tcp->Close();
        ASSERT_TRUE(Eventually([&] { return !AgentAt(*busyPort); }));
        const auto own = std::chrono::milliseconds(std::llround(test.CameBefore * 1000));
        EXPECT_EQ(agent->BusyLately(), test.TakesOver ? own + std::chrono::milliseconds(3000) : own);
        EvaluationService::Stop();
    }
}

TEST_F(QueueTest, PastTheBoundInAllARequestIsRefusedWithoutATurnOfItsOwn) {
    EvaluationService::Run(0, false);
    const std::string big(RequestQueue::MaxBytesPerClient / RequestQueue::MaxPerClient, 'x');
    constexpr uint64_t Clients = 40;
    size_t offered = 0;
    // Many connections, each within its own bound, together past the bound in all.
    for (uint64_t client = NoAgents + 1; client <= NoAgents + Clients; ++client) {
        for (size_t i = 0; i < RequestQueue::MaxPerClient; ++i) {
            ++offered;
            const Admission admission = RequestQueue::Enqueue(
                {.agentID = fmt::format("10.0.0.{}:1", client - NoAgents), .text = big, .Connection = client});
            ASSERT_EQ(admission, Admission::Queued);
            // A connection's first request is heard whatever waits, so what waits grows past the bound by no more
            // than one request of each.
            ASSERT_LE(RequestQueue::QueuedBytes(), RequestQueue::MaxBytesInAll + Clients * big.size());
        }
    }
    size_t held = 0;
    for (uint64_t client = NoAgents + 1; client <= NoAgents + Clients; ++client) {
        held += RequestQueue::Waiting(client);
    }
    EXPECT_EQ(held, offered);
    EXPECT_LT(Queued(), offered);
    // The refused ones are answered right after what their connection is owed ahead of them, taking no frame.
    const size_t evaluations = Queued();
    Step(int(evaluations));
    EXPECT_EQ(Queued(), 0U);
    EXPECT_EQ(RequestQueue::QueuedBytes(), 0U);
    for (uint64_t client = NoAgents + 1; client <= NoAgents + Clients; ++client) {
        EXPECT_EQ(RequestQueue::Waiting(client), 0U) << client;
    }
}

TEST_F(QueueTest, TheProcesssOwnRequestRefusedForAFullQueueIsAnsweredBusy) {
    const auto service = EvaluationService::Run(0, false);
    Client client(service->Port());
    client.Sink->Send(std::to_string(Vexar::BinaryRepliesProbe));
    ASSERT_TRUE(Eventually([&] { return client.Count() == 1; }));
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    ASSERT_EQ(handler->Connections().size(), 1U);
    const std::string id = handler->Connections()[0]->EndPoint().ToString();
    // Other hosts' first requests, each heard whatever waits, fill the queue.
    constexpr uint64_t Others = NoAgents;
    for (uint64_t other = Others; other < Others + RequestQueue::MaxInAll; ++other) {
        ASSERT_EQ(
            RequestQueue::Enqueue({.agentID = fmt::format("10.0.1.1:{}", other), .text = "1", .Connection = other}),
            Admission::Queued);
    }
    EvaluationService::EnqueueRequest(id, "1+1");
    ASSERT_TRUE(Eventually([&] { return client.Count() == 2; }));
    EXPECT_EQ(Vexar::Reply::Decode(client.Sink->Received.back()),
              (Vexar::Reply{.HasError = true, .Message = EvaluationService::Busy}));
    for (uint64_t other = Others; other < Others + RequestQueue::MaxInAll; ++other) {
        RequestQueue::Drop(other);
    }
    EXPECT_EQ(Queued(), 0U);
}

TEST_F(QueueTest, RequestsAreTakenInTurnByAddressSoThatNoHostMakesAnotherWait) {
    const auto service = EvaluationService::Run(0, false);
    Client developer(service->Port());
    Client neighbour(service->Port());
    // A host that keeps reconnecting, each connection within its bound, and another that fills what is left: the count
    // in all is full, and each connection has all it may have waiting.
    uint64_t connection = NoAgents;
    for (int reconnect = 0; reconnect < 200; ++reconnect) {
        ++connection;
        for (size_t i = 0; i < RequestQueue::MaxPerClient; ++i) {
            static_cast<void>(RequestQueue::Enqueue(
                {.agentID = fmt::format("10.0.0.1:{}", connection), .text = "1", .Connection = connection}));
            static_cast<void>(RequestQueue::Enqueue(
                {.agentID = fmt::format("10.0.0.2:{}", connection), .text = "2", .Connection = connection + 5000}));
        }
    }
    ASSERT_GE(Queued(), RequestQueue::MaxInAll);
    // The developer's request waits for one turn of each other host, and of each other connection of its own host,
    // however much they have waiting; and so again and again while they flood.
    uint64_t lastSeen = 0;
    const auto answered = [&](const std::string& expression) {
        for (const auto& evaluation : EvaluationService::Recent()) {
            if (evaluation.Expression == expression && evaluation.Number > lastSeen) {
                return true;
            }
        }
        return false;
    };
    for (int round = 0; round < 5; ++round) {
        const size_t waiting = Queued();
        const size_t before = developer.Count();
        developer.Sink->Send("1+1");
        neighbour.Sink->Send("3");
        ASSERT_TRUE(Eventually([&] { return Queued() == waiting + 2; })) << round;
        int frames = 0;
        while (!(answered("1+1") && answered("3")) && frames < 100) {
            Step();
            ++frames;
        }
        // Three hosts, and two connections on the developer's.
        EXPECT_LE(frames, 6) << round;
        lastSeen = EvaluationService::Recent().back().Number;
        ASSERT_TRUE(Eventually([&] { return developer.Count() > before; })) << round;
        EXPECT_EQ(developer.Last(), "2") << round;
    }
    EXPECT_GT(Queued(), 0U);
    for (uint64_t flooder = NoAgents + 1; flooder <= connection; ++flooder) {
        RequestQueue::Drop(flooder);
        RequestQueue::Drop(flooder + 5000);
    }
    EXPECT_EQ(Queued(), 0U);
}

TEST_F(QueueTest, AnEvaluationPastItsBudgetFailsSaysWhyAndTheFramesGoOn) {
    RegisterSlow();
    Slow::s_Calls = 0;
    const auto service = EvaluationService::Run(0, false);
    Client client(service->Port());
    client.Sink->Send(std::to_string(Vexar::BinaryRepliesProbe));
    ASSERT_TRUE(Eventually([&] { return client.Count() == 1; }));
    const auto ask = [&](const std::string& expression) {
        const size_t before = client.Count();
        client.Sink->Send(expression);
        EXPECT_TRUE(Eventually([] { return Queued() == 1; }));
        Step();
        EXPECT_TRUE(Eventually([&] { return client.Count() > before; }));
        const std::lock_guard lock(client.Sink->Mutex);
        return Vexar::Reply::Decode(client.Sink->Received.back()).value_or(Vexar::Reply{});
    };
    // Each call takes 20 ms of the frame: the third passes the budget, and no fourth is made.
    const Vexar::Reply slow = ask("$\"" + Repeated("{Game.Slow.Work()}", 10) + "\"");
    EXPECT_EQ(slow.Message,
              "The evaluation was stopped: it ran for more than 50 ms, and would hold up the game's frames.");
    EXPECT_EQ(Slow::s_Calls, 3);
    // A short line that would make megabytes of text stops once its text passes the answer's budget.
    const std::string help =
        "$\"" + Repeated("{help()}", 2 * EvaluationService::AnswerBudget / Vexar::BuiltinFunctions::Help().size()) +
        "\"";
    ASSERT_LT(help.size(), Vexar::Agent::MaxExpressionBytes);
    EXPECT_EQ(ask(help).Message, fmt::format("The evaluation was stopped: it made a text of more than {} bytes.",
                                             EvaluationService::AnswerBudget));
    // Within the budgets all is as before, and the same context goes on.
    EXPECT_EQ(ask("x = Game.Slow.Work()"), (Vexar::Reply{.WithReturn = true, .Text = "1"}));
    EXPECT_EQ(ask("x + 1"), (Vexar::Reply{.WithReturn = true, .Text = "2"}));
}

TEST_F(QueueTest, AClientThatNeverReadsItsAnswersIsClosedAtTheBoundOfWhatWaitsForIt) {
    const auto service = EvaluationService::Run(0, false);
    // The stalled client's receiving thread stops in its first answer, so that its socket fills and then the queue.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto blocked = std::make_shared<std::atomic<bool>>(false);
    const Base::ScopeExit releasing([&] { release.set_value(); });
    Client reader(service->Port());
    Client stalled(service->Port(), [blocked, released] {
        *blocked = true;
        released.wait();
    });
    const auto connections = [&] {
        std::vector<std::shared_ptr<Net::Common::TCPConnection>> all;
        for (const auto& connection :
             std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler())->Connections()) {
            all.push_back(std::dynamic_pointer_cast<Net::Common::TCPConnection>(connection));
        }
        return all;
    };
    // Answers just under the budget, asked in turn as a tool that reads would, but never read; beside each, the reader
    // asks too, and is answered in the same frames, until and after the stalled client is closed.
    const size_t helps = EvaluationService::AnswerBudget * 9 / 10 / Vexar::BuiltinFunctions::Help().size();
    const std::string large = "$\"" + Repeated("{help()}", helps) + "\"";
    // The service's side tells when the stalled one is closed: its client, whose receiving thread waits, may not
    // hear it, and a line it sends meanwhile is lost.
    ASSERT_TRUE(Eventually([&] { return connections().size() == 2; }));
    size_t mostQueued = 0;
    int rounds = 0;
    for (bool closed = false; rounds < 200 && !closed; ++rounds) {
        closed = connections().size() < 2;
        if (!closed) {
            stalled.Sink->Send(large);
        }
        reader.Sink->Send(fmt::format("{}+1", rounds));
        ASSERT_TRUE(Eventually([&] { return Queued() == connections().size(); })) << rounds;
        Step(2);
        ASSERT_TRUE(Eventually([&] { return reader.Count() == size_t(rounds) + 1; })) << rounds;
        EXPECT_EQ(reader.Last(), std::to_string(rounds + 1));
        for (const auto& connection : connections()) {
            mostQueued = std::max(mostQueued, connection->QueuedBytes());
        }
    }
    EXPECT_TRUE(*blocked);
    EXPECT_LT(rounds, 200);
    EXPECT_LE(mostQueued, EvaluationService::MaxQueuedAnswerBytes);
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "does not read what is sent to it"));
}

TEST_F(QueueTest, ClientsThatNeverReadHoldNoMoreThanTheBoundInAllAndADeveloperIsAnswered) {
    const auto service = EvaluationService::Run(0, false);
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    const auto waitingInAll = [&] {
        size_t waiting = 0;
        for (const auto& connection : handler->Connections()) {
            waiting += std::dynamic_pointer_cast<Net::Common::TCPConnection>(connection)->QueuedBytes();
        }
        return waiting;
    };
    // Every slot of two addresses, each asking for answers just under the budget, more than may wait for one.
    const size_t helps = EvaluationService::AnswerBudget * 9 / 10 / Vexar::BuiltinFunctions::Help().size();
    const std::string large = "$\"" + Repeated("{help()}", helps) + "\"";
    constexpr int PerAddress = Net::Common::TCPServer::DefaultMaxConnectionsPerAddress;
    constexpr uint8_t Asked = 8;
    std::vector<std::unique_ptr<RawPeer>> stalled;
    for (const char* address : {"127.0.0.1", "127.0.0.2"}) {
        for (int i = 0; i < PerAddress; ++i) {
            stalled.push_back(std::make_unique<RawPeer>());
            stalled.back()->ConnectKeyed(service->Port(), address, 4096);
            for (uint8_t n = 0; n < Asked; ++n) {
                stalled.back()->Write(PlainFrame(large, n));
            }
        }
    }
    ASSERT_TRUE(Eventually([&] { return Queued() == stalled.size() * Asked; }));
    RawPeer developer;
    developer.ConnectKeyed(service->Port(), "127.0.0.3");
    developer.Write(PlainFrame("1+1"));
    ASSERT_TRUE(Eventually([&] { return Queued() == stalled.size() * Asked + 1; }));
    size_t mostWaiting = 0;
    std::optional<std::string> developersAnswer;
    for (int frame = 0; Queued() > 0 && frame < 1000; ++frame) {
        Step();
        mostWaiting = std::max(mostWaiting, waitingInAll());
        if (!EvaluationService::Recent().empty() && EvaluationService::Recent().back().Expression == "1+1") {
            developersAnswer = EvaluationService::Recent().back().Answer.Text;
        }
    }
    EXPECT_EQ(Queued(), 0U);
    EXPECT_LE(mostWaiting, EvaluationService::MaxQueuedAnswerBytesInAll);
    // Its answer was sent, and reached it: the frame's payload may be enciphered, which this peer does not undo.
    EXPECT_EQ(developersAnswer, "2");
    EXPECT_FALSE(developer.ReadBlock().empty());
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "what waits for them all would pass the limit of"));
}

TEST_F(QueueTest, TheServiceListensOnLoopbackAndAnswersNoDiscoveryUnlessTheNetworkIsOn) {
    const auto local = EvaluationService::Run(0, true);
    EXPECT_EQ(local->Server()->EndPoint().Address, Net::IPAddress::Loopback());
    EXPECT_TRUE(Logged("listens on loopback only and answers no discovery"));
    EXPECT_FALSE(Logged("Udp detector"));
    Client client(local->Port());
    client.Sink->Send("1+1");
    ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
    Step();
    ASSERT_TRUE(Eventually([&] { return client.Count() == 1; }));
    EvaluationService::Stop();

    EvaluationService::SetOnNetwork(true);
    const auto open = EvaluationService::Run(0, false);
    EXPECT_EQ(open->Server()->EndPoint().Address, Net::IPAddress::Any());
}

TEST_F(QueueTest, NeitherSilentSocketsNorHalfOpenExchangesFromManyAddressesKeepADeveloperOut) {
    struct Attack {
        const char* What;
        int Sockets;
        /// 0 for the developer's own address, 127.0.0.1.
        int Hosts;
    };
    const Attack attacks[] = {
        {"silent sockets from the developer's own address", 16, 0},
        {"half-open exchanges from half as many addresses as slots", Net::Common::TCPServer::DefaultMaxConnections,
         Net::Common::TCPServer::DefaultMaxConnections / 2},
        {"one half-open exchange from as many addresses as slots", Net::Common::TCPServer::DefaultMaxConnections,
         Net::Common::TCPServer::DefaultMaxConnections},
    };
    int subnet = 0;
    for (const auto& [what, sockets, hosts] : attacks) {
        SCOPED_TRACE(what);
        ++subnet;
        EvaluationService::Stop();
        ClearLog();
        const auto service = EvaluationService::Run(0, false);
        const int port = service->Port();
        std::vector<std::unique_ptr<RawPeer>> attackers;
        const auto attack = [&] {
            for (int i = 0; i < sockets; ++i) {
                const std::string from = hosts == 0 ? "127.0.0.1" : fmt::format("127.0.{}.{}", subnet, 1 + i % hosts);
                attackers.push_back(std::make_unique<RawPeer>());
                attackers.back()->ConnectTo(port, from.c_str());
            }
        };
        attack();
        {
            Client developer(port);
            EXPECT_EQ(Ask(developer, "1+1"), "2");
            // While exchanges are under way a keyed client keeps its slot: a second wave passes it by.
            attack();
            EXPECT_EQ(Ask(developer, "2+2"), "4");
            developer.Tcp->Close();
        }
        ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 0; }));
        // The developer's next run gets in as the first did, while the attackers still hold what they took.
        Client again(port);
        EXPECT_EQ(Ask(again, "3+3"), "6");
        EXPECT_TRUE(Logged("replaces the oldest key exchange"));
    }
}

TEST_F(QueueTest, AConnectionThatSendsAFrameAByteAtATimeIsClosedAtTheIdleLimitWhileADeveloperIsServed) {
    using Net::Common::TCPServer;
    const auto service = EvaluationService::Run(0, false);
    Client developer(service->Port());
    RawPeer slow;
    slow.ConnectKeyed(service->Port(), "127.0.0.2");
    ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 2; }));
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    // Its reader starts on a thread of its own, and counts the idle time from its start or its last whole frame: the
    // clock moves only once the reader has read a whole request, so that a reader that starts late cannot count from
    // a later time.
    Base::Bytes request{0, 0, 0, 0, 0};
    request.push_back('1');
    slow.Write(RawPeer::Block(request));
    ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
    Step();
    ASSERT_FALSE(slow.ReadBlock().empty());
    // A frame far longer than the idle limit takes to come: a byte each minute, while the developer asks each minute.
    const Base::Bytes frame = RawPeer::Block(Base::Bytes(1000, 7));
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(TCPServer::DefaultIdleLimit).count();
    for (int minute = 0; minute < minutes; ++minute) {
        ASSERT_EQ(handler->Connections().size(), 2U) << minute;
        slow.Write(std::span(frame).subspan(size_t(minute), 1));
        EXPECT_EQ(Ask(developer, fmt::format("{}+1", minute)), std::to_string(minute + 1));
        AdvanceClock(60);
    }
    // Its reader may have begun counting a moment late, but not by a minute; the clock goes no further than that, so
    // that a slow reader thread cannot carry the developer past the limit too.
    double waited = 0;
    ASSERT_TRUE(Eventually([&] {
        if (waited < 60) {
            AdvanceClock(0.1);
            waited += 0.1;
        }
        return handler->Connections().size() == 1;
    }));
    EXPECT_TRUE(slow.SeesClose());
    EXPECT_EQ(Ask(developer, "1+1"), "2");
}

TEST_F(QueueTest, WithEverySlotHeldByIdleConnectionsADeveloperTakesTheLongestIdleOneThatOwesNothing) {
    using Net::Common::TCPServer;
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    const auto plainFrame = [](std::string_view text) { return PlainFrame(text); };
    // Keyed connections from as many addresses as there are slots, a second apart. The oldest asks at once and waits
    // for its answer: it is the longest idle, but is owed one.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < TCPServer::DefaultMaxConnections; ++i) {
        idle.push_back(std::make_unique<RawPeer>());
        idle.back()->ConnectKeyed(port, fmt::format("127.0.4.{}", 1 + i).c_str());
        ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == idle.size(); })) << i;
        if (i == 0) {
            idle[0]->Write(plainFrame("1+1"));
            ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
        }
        AdvanceClock(1);
    }

    // The developer's address holds none: the longest idle of those owed nothing makes room, and no other.
    Client developer(port);
    EXPECT_TRUE(idle[1]->SeesClose());
    // Told as the newcomer keys, which its own side may hear of first.
    EXPECT_TRUE(Eventually([] { return Logged("replaces the longest idle connection"); }));
    developer.Sink->Send("2+2");
    ASSERT_TRUE(Eventually([] { return Queued() == 2; }));
    Step(2);
    ASSERT_TRUE(Eventually([&] { return developer.Count() == 1; }));
    EXPECT_EQ(developer.Last(), "4");
    // The one that waited was answered, not closed.
    EXPECT_EQ(EvaluationService::Recent().front().Expression, "1+1");
    EXPECT_EQ(handler->Connections().size(), size_t(TCPServer::DefaultMaxConnections));

    // Answered, the oldest is owed nothing more and is the longest idle: the next newcomer takes its slot, not the
    // developer's, who has just been answered. Its answer is read first, so that none of it still waits to be sent
    // on a busy machine.
    EXPECT_FALSE(idle[0]->ReadBlock().empty());
    // Idle once it has been owed nothing for a break: a client that sends its next line as soon as it reads its
    // answer is not.
    AdvanceClock(std::chrono::duration<double>(Vexar::Agent::Break).count());
    RawPeer halfOpen;
    halfOpen.ConnectTo(port, "127.0.5.1");
    RawPeer newcomer;
    newcomer.ConnectKeyed(port, "127.0.5.2");
    EXPECT_TRUE(idle[0]->SeesClose());
    EXPECT_EQ(Ask(developer, "3+3"), "6");
}

TEST_F(QueueTest, IdleOrGreedyConnectionsFromTheDevelopersOwnAddressDoNotKeepItOut) {
    using Net::Common::TCPServer;
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    // Every slot that one address may hold, keyed from 127.0.0.1 as every local tool is, a second apart.
    std::vector<std::unique_ptr<RawPeer>> local;
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        local.push_back(std::make_unique<RawPeer>());
        local.back()->ConnectKeyed(port);
        ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == local.size(); })) << i;
        AdvanceClock(1);
    }
    // A half-open one from there takes nothing; the developer, once keyed, takes the longest idle one's place.
    RawPeer halfOpen;
    halfOpen.ConnectTo(port);
    {
        Client developer(port);
        EXPECT_TRUE(local[0]->SeesClose());
        // Told as the newcomer keys, which its own side may hear of first.
        EXPECT_TRUE(Eventually([] { return Logged("replaces the longest idle connection"); }));
        EXPECT_EQ(Ask(developer, "1+1"), "2");
        developer.Tcp->Close();
    }
    ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == local.size() - 1; }));

    // Each of them keeping work waiting: none owes nothing, and while each is still owed its first answer there is
    // no room.
    local[0] = std::make_unique<RawPeer>();
    local[0]->ConnectKeyed(port);
    ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == local.size(); }));
    for (const auto& peer : local) {
        peer->Write(PlainFrame("1"));
        peer->Write(PlainFrame("2", 1));
    }
    ASSERT_TRUE(Eventually([&] { return Queued() == 2 * local.size(); }));
    // A developer that keys then waits for a slot; once their first answers are no longer promised, the busiest gives
    // way to it, and is closed, its work dropped. The clock stops short of the end of its own wait, which began as the
    // newest of them keyed: the others, keyed a second or more before, are promised no longer.
    Client developer(port);
    developer.Sink->Send("3+3");
    EXPECT_EQ(handler->Connections().size(), local.size());
    AdvanceClock(std::chrono::duration<double>(Vexar::Agent::Promise).count() - 0.5);
    EXPECT_TRUE(Eventually([] { return Logged("replaces the connection busiest lately"); }));
    ASSERT_TRUE(Eventually([&] {
        Step();
        return developer.Count() > 0;
    }));
    EXPECT_EQ(developer.Last(), "6");
    EXPECT_EQ(handler->Connections().size(), local.size());
}

TEST_F(QueueTest, AConnectionThatGivesWayIsToldTheKindOfSlotThatTheServiceLogs) {
    using Net::Common::TCPServer;
    const double brk = std::chrono::duration<double>(Vexar::Agent::Break).count();
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    // Every slot of 127.0.0.1, past its first second and answered less than a break ago: each owes nothing, and
    // none is idle yet.
    std::vector<std::unique_ptr<Client>> local;
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        local.push_back(std::make_unique<Client>(port));
    }
    AdvanceClock(2 * brk);
    for (const auto& client : local) {
        EXPECT_EQ(Ask(*client, "1+1"), "2");
    }
    AdvanceClock(brk / 2);
    Client developer(port);
    EXPECT_TRUE(Eventually([] { return Logged("replaces the connection busiest lately"); }));
    EXPECT_EQ(Ask(developer, "2+2"), "4");
    std::vector<Client*> closed;
    ASSERT_TRUE(Eventually([&] {
        closed.clear();
        for (const auto& client : local) {
            if (client->Closed()) {
                closed.push_back(client.get());
            }
        }
        return closed.size() == 1;
    }));
    EXPECT_EQ(closed.front()->Last(), Vexar::TakenOverBusyText);
    EXPECT_FALSE(Logged("replaces the longest idle connection"));
}

TEST_F(QueueTest, EverySlotKeepingWorkWaitingLongerThanANewcomerIsPromisedDoesNotKeepADeveloperOut) {
    using Net::Common::TCPServer;
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    // Every slot, over 15 addresses: 7 that hold all they may, then one each from 8 more.
    std::vector<std::unique_ptr<RawPeer>> greedy;
    for (int i = 0; i < TCPServer::DefaultMaxConnections; ++i) {
        const int host = i < 56 ? 1 + i / TCPServer::DefaultMaxConnectionsPerAddress : 8 + (i - 56);
        greedy.push_back(std::make_unique<RawPeer>());
        greedy.back()->ConnectKeyed(port, fmt::format("127.0.8.{}", host).c_str());
        ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == greedy.size(); })) << i;
    }
    // Each keeps two cheap evaluations waiting, and no frame runs to answer them for longer than a newcomer is
    // promised its first answer.
    for (const auto& peer : greedy) {
        peer->Write(PlainFrame("1"));
        peer->Write(PlainFrame("2", 1));
    }
    ASSERT_TRUE(Eventually([&] { return Queued() == 2 * greedy.size(); }));
    AdvanceClock(std::chrono::duration<double>(Vexar::Agent::Promise).count() + 1);
    Client developer(port);
    // Told as the newcomer keys, which its own side may hear of first: none was idle.
    EXPECT_TRUE(Eventually([] { return Logged("replaces the connection busiest lately"); }));
    EXPECT_FALSE(Logged("replaces the longest idle connection"));
    EXPECT_EQ(AskInTurn(developer, "2+2"), "4");
    EXPECT_EQ(handler->Connections().size(), size_t(TCPServer::DefaultMaxConnections));
}

TEST_F(QueueTest, AContinuousHalfOpenFloodFromTheDevelopersOwnAddressDoesNotTakeItsExchange) {
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    std::atomic<bool> stop = false;
    std::atomic<int> opened = 0;
    // Connects from 127.0.0.1 and sends nothing, on and on, keeping the last few open.
    std::thread flood([&] {
        std::deque<int> open;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!stop && opened < 20000) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                if (fd >= 0) {
                    close(fd);
                }
                continue;
            }
            ++opened;
            open.push_back(fd);
            // Paced below what the service accepts on a loaded machine, so that the listener's backlog does not fill
            // and the developer's connect is heard at all: what is tried here is what it does with those it accepts.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (open.size() > 32) {
                close(open.front());
                open.pop_front();
            }
        }
        for (const int fd : open) {
            close(fd);
        }
    });
    ASSERT_TRUE(Eventually([&] { return opened > 100; }));
    for (int run = 0; run < 3; ++run) {
        Client developer(port);
        EXPECT_EQ(AskInTurn(developer, fmt::format("{}+1", run)), std::to_string(run + 1)) << run;
        developer.Tcp->Close();
    }
    stop = true;
    flood.join();
    EXPECT_TRUE(Logged("replaces the oldest key exchange from that address"));
}

/// What the log receives from any thread until Stop or its end: lines, bytes, stacks, and the lines that begin with
/// `counted`.
class LogGrowth {
public:
    explicit LogGrowth(std::string counted = {}) : m_Prefix(std::move(counted)) {
        Engine::Log::MessageReceivedThreaded.Add(m_Counting);
    }
    LogGrowth(const LogGrowth&) = delete;
    ~LogGrowth() { Stop(); }
    void Stop() {
        if (std::exchange(m_Listening, false)) {
            Engine::Log::MessageReceivedThreaded.Remove(m_Counting);
        }
    }

    std::atomic<size_t> Bytes = 0;
    std::atomic<size_t> Lines = 0;
    std::atomic<size_t> Stacks = 0;
    std::atomic<size_t> Counted = 0;

private:
    const std::string m_Prefix;
    bool m_Listening = true;
    const Engine::Log::Listeners::Handler m_Counting = [this](const std::string& message, const std::string& stack,
                                                              Engine::LogType) {
        Bytes += message.size() + stack.size();
        ++Lines;
        Stacks += stack.empty() ? 0 : 1;
        Counted += !m_Prefix.empty() && message.starts_with(m_Prefix) ? 1 : 0;
    };
};

TEST_F(QueueTest, AFloodOfBadKeyExchangesOrOfClientsThatLeaveAtOnceGrowsTheLogByABoundedAmount) {
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    LogGrowth log;
    constexpr int Exchanges = 1500;
    const Base::Bytes badKey = RawPeer::Block(Base::Bytes(128, 1));
    for (int i = 0; i < Exchanges; ++i) {
        RawPeer peer;
        peer.ConnectTo(port, fmt::format("127.0.7.{}", 1 + i % 200).c_str());
        peer.Write(badKey);
        ASSERT_TRUE(peer.SeesClose()) << i;
    }
    // Clients that key and leave at once, as a reconnecting flooder does, and clients that ask for binary replies
    // first, as every tool does.
    for (int i = 0; i < 300; ++i) {
        RawPeer peer;
        peer.ConnectKeyed(port, fmt::format("127.0.9.{}", 1 + i % 200).c_str());
    }
    constexpr int Probes = 1200;
    for (int i = 0; i < Probes; ++i) {
        RawPeer peer;
        peer.ConnectKeyed(port, fmt::format("127.0.10.{}", 1 + i % 200).c_str());
        peer.Write(PlainFrame(std::to_string(Vexar::BinaryRepliesProbe)));
        ASSERT_FALSE(peer.ReadBlock().empty()) << i;
    }
    log.Stop();
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "Rsa Decrypt Error "));
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "(1000 failed so far)"));
    EXPECT_TRUE(Logged("(1000 asked so far)"));
    // A few lines for each kind, not one or more for each exchange, and none with a stack.
    EXPECT_LT(log.Lines.load(), 60U);
    EXPECT_LT(log.Bytes.load(), 8U * 1024U);
    EXPECT_EQ(log.Stacks.load(), 0U);
    // The service goes on.
    Client developer(port);
    EXPECT_EQ(Ask(developer, "1+1"), "2");
}

TEST_F(QueueTest, ALineAConnectionNotesAsItClosesIsCountedInItsServersLog) {
    const auto agent = std::make_shared<Vexar::Agent>(RequestQueue::Service());
    const auto logs = std::make_shared<Net::Common::PeerLogs>();
    const auto connection = std::make_shared<Net::Common::TCPConnection>(
        std::make_shared<Net::Socket>(Net::AddressFamily::IPv4), agent, std::make_shared<Net::Common::CPack>(), nullptr,
        Base::Bytes(16), Net::Common::DefaultCCCFlag);
    connection->SetPeerLogs(logs);
    agent->HandleInitialize(connection);
    agent->HandleConnected(true);
    EXPECT_EQ(logs->Connected.Count(), 1U);
    agent->HandleDisconnected();
    agent->HandleClose();
    // The receiving thread had taken the probe's handler just before the close, on another thread, told it: its line
    // is counted with those of every other peer, not logged apart.
    Net::Common::PooledStreamPtr probe = Net::Common::MemoryStreamPool::Get();
    probe->Write(Base::AsBytes(std::to_string(Vexar::BinaryRepliesProbe)));
    agent->Handle(std::move(probe));
    EXPECT_EQ(logs->FormChosen.Count(), 1U);
}

TEST_F(QueueTest, ThousandsOfToolsAskingForBinaryRepliesGrowTheLogByTheCountedLinesAlone) {
    using Net::Common::PeerLog;
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    LogGrowth log("New msg pack supported");
    // Each keys, asks for binary replies as every kvn-eval does, is answered and leaves; the last one stays, so that
    // the service's own count can be read through its connection.
    // Enough for the count to pass the first lines and several of its steps; each tool keys, which is slow under
    // the thread checker and the emulator.
    constexpr uint64_t Tools = 3'000;
    RawPeer last;
    for (uint64_t i = 0; i < Tools; ++i) {
        RawPeer peer;
        RawPeer& tool = i + 1 == Tools ? last : peer;
        tool.ConnectKeyed(port, fmt::format("127.0.11.{}", 1 + i % 200).c_str());
        tool.Write(PlainFrame(std::to_string(Vexar::BinaryRepliesProbe)));
        ASSERT_FALSE(tool.ReadBlock().empty()) << i;
    }
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == 1; }));
    const std::vector<Net::Common::ConnectionPtr> connections = handler->Connections();
    ASSERT_EQ(connections.size(), 1U);
    const auto* connection = dynamic_cast<const Net::Common::TCPConnection*>(connections[0].get());
    ASSERT_NE(connection, nullptr);
    ASSERT_NE(connection->Logs(), nullptr);
    // Every probe was counted, and of them only the first few and every thousandth were logged.
    EXPECT_EQ(connection->Logs()->FormChosen.Count(), Tools);
    EXPECT_EQ(log.Counted.load(), PeerLog::FirstLines + Tools / PeerLog::LinesEvery);
    EXPECT_TRUE(Logged(fmt::format("({} asked so far)", Tools)));
    // The rest of the log grows alike: a few counted kinds of line, each as bounded, not one for each tool.
    EXPECT_LT(log.Lines.load(), 8 * log.Counted.load());
    EXPECT_LT(log.Bytes.load(), 32U * 1024U);
    EXPECT_EQ(log.Stacks.load(), 0U);
}

TEST_F(QueueTest, EveryConnectionOfTheDevelopersAddressBusyWithOrWithoutPausesDoesNotKeepItOut) {
    using Net::Common::TCPServer;
    const double promise = std::chrono::duration<double>(Vexar::Agent::Promise).count();
    const double pause = 1.5 * std::chrono::duration<double>(Vexar::Agent::Break).count();
    /// When the eldest connection and the others begin a stretch, in seconds into it; none for not at all.
    struct Begins {
        std::optional<double> Eldest;
        std::optional<double> Others;
    };
    struct Case {
        std::string_view Name;
        /// Busy for this long, then all pause together for longer than a break, once for each stretch but the last.
        double BusyFor;
        std::vector<Begins> Stretches;
    };
    // In each, the eldest has been busy longest within the window and gives way; in the second its last stretch is
    // the shortest, so that only the time before the pauses makes it the busiest.
    const Case cases[] = {
        {"sending the next line as soon as the last is answered", promise + 1, {{0, 1}}},
        {"pausing together now and then, each stretch shorter than a newcomer's promise",
         promise - 0.5,
         {{0, std::nullopt}, {0, 0}, {2, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto service = EvaluationService::Run(0, false);
        const int port = service->Port();
        const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
        // Every slot of 127.0.0.1, each sending its next line as soon as the last is answered once it has begun,
        // unless told to pause: each owes nothing for a moment after every answer, and never for as long as a break.
        std::atomic<bool> pausing = false;
        std::atomic<size_t> paused = 0;
        std::vector<std::unique_ptr<Client>> busy;
        for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
            busy.push_back(Pipelined(port, "1+1", [&pausing, &paused] {
                if (pausing) {
                    ++paused;
                    return false;
                }
                return true;
            }));
        }
        ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == busy.size(); }));
        const auto answered = [&] {
            size_t count = 0;
            for (const auto& client : busy) {
                count += client->Count();
            }
            return count;
        };
        // Frames that take no time, so that only the test moves the clock.
        const auto frame = [] { Step(1, 0); };
        size_t sending = 0;
        for (size_t stretch = 0; stretch < test.Stretches.size(); ++stretch) {
            if (stretch > 0) {
                // All answered and none sending, for longer than a break; then busy again.
                pausing = true;
                ASSERT_TRUE(Eventually([&] {
                    frame();
                    return paused == sending;
                }));
                AdvanceClock(pause);
                pausing = false;
                paused = 0;
                sending = 0;
            }
            const Begins& begins = test.Stretches[stretch];
            const auto begin = [&](double spent) {
                for (size_t i = 0; i < busy.size(); ++i) {
                    if ((i == 0 ? begins.Eldest : begins.Others) == spent) {
                        busy[i]->Sink->Send("1+1");
                        ++sending;
                    }
                }
            };
            // Each that has begun is answered again and again over the stretch.
            for (double spent = 0; spent < test.BusyFor; spent += 0.5) {
                begin(spent);
                const size_t before = answered();
                ASSERT_TRUE(Eventually([&] {
                    frame();
                    return answered() >= before + sending;
                }));
                // Each sends its next line as soon as it is answered: the clock moves on only once every line is in,
                // or the moment between an answer and the next line would count as a pause.
                ASSERT_TRUE(Eventually([&] { return Queued() == sending; }));
                AdvanceClock(0.5);
            }
        }
        // The developer comes while each has its next line waiting, so that none owes nothing: only the time each
        // was busy can make room.
        ASSERT_EQ(sending, busy.size());
        ASSERT_TRUE(Eventually([&] { return Queued() == busy.size(); }));
        Client developer(port);
        EXPECT_EQ(AskInTurn(developer, "2+2"), "4");
        EXPECT_TRUE(Eventually([&] { return busy[0]->Closed(); }));
        EXPECT_EQ(std::ranges::count_if(busy, [](const auto& client) { return client->Closed(); }), 1);
        EvaluationService::Stop();
    }
}

TEST_F(QueueTest, BusyConnectionsOfTheDevelopersAddressThatReconnectOrHaveJustBegunDoNotKeepItOut) {
    using Net::Common::TCPServer;
    struct Case {
        std::string_view Name;
        /// How long the flood has gone on when the developer comes, and how often each of its connections reconnects.
        double FloodFor;
        std::optional<double> ReconnectEvery;
        /// How long the developer pauses after each answer, as one typing by hand does, asking for binary replies
        /// as kvn-eval does; none for lines sent one after another.
        std::optional<double> DeveloperPause;
        /// The developer's lines, over longer than any one connection of the flood stays connected.
        size_t Lines = 30;
        /// Whether a connection of the flood opens its next one before it closes the last, so that the new one is
        /// there as the old one leaves its record.
        bool OpenFirst = false;
        /// Whether the developer is connected, answered and past its first second before the flood begins.
        bool DeveloperFirst = false;
        /// How long after it was closed for a newcomer a connection of the flood comes again, at least a tick.
        double ComeBackAfter = 0.5;
    };
    constexpr double Tick = 0.5;
    const Case cases[] = {
        {"each reconnecting every 9 s", 20, 9, std::nullopt},
        {"in the flood's first seconds", 2, std::nullopt, std::nullopt},
        {"each reconnecting every 9 s, the developer pausing longer than a break between lines", 20, 9, 1.5, 12},
        {"each opening its next connection before it closes the last, the developer pausing", 20, 9, 1.5, 12, true},
        {"each opening its next connection every half second before it closes the last, the developer there first", 4,
         Tick, 1.5, 12, true, true},
        {"each reconnecting every 9 s and coming back 1.5 s after it is closed for a newcomer, the developer pausing",
         20, 9, 1.5, 12, false, false, 1.5},
        {"each opening its next connection every 1.5 s before it closes the last, the developer there first", 6, 1.5,
         1.5, 12, true, true},
        {"each closing and coming again every half second, then a fresh developer", 4, Tick, std::nullopt, 6},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto service = EvaluationService::Run(0, false);
        const int port = service->Port();
        // Sends `lines` lines, each as soon as the last is answered.
        const auto pipelined = [port](const std::string& line, size_t lines, bool mayBeRefused = false) {
            auto sent = std::make_shared<std::atomic<size_t>>(1);
            auto client = Pipelined(port, line, [sent, lines] { return ++*sent <= lines; }, mayBeRefused);
            client->Sink->Send(line);
            return client;
        };
        struct Flooder {
            std::unique_ptr<Client> Connection;
            double Since = 0;
            /// When it was closed for a newcomer, if it was.
            std::optional<double> ClosedAt;
        };
        std::vector<Flooder> flood(TCPServer::DefaultMaxConnectionsPerAddress);
        double now = 0;
        std::unique_ptr<Client> developer;
        // Asks for binary replies, as kvn-eval does.
        const auto developerComes = [&] {
            developer = std::make_unique<Client>(port);
            developer->Sink->Send(std::to_string(Vexar::BinaryRepliesProbe));
            ASSERT_TRUE(Eventually([&] { return developer->Count() == 1 || developer->Closed(); }));
        };
        if (test.DeveloperFirst) {
            developerComes();
            developer->Sink->Send("2+2");
            ASSERT_TRUE(Eventually([&] {
                Step(1, 0);
                return developer->Count() == 2;
            }));
            AdvanceClock(2 * Tick + std::chrono::duration<double>(Vexar::Agent::Break).count());
        }
        const auto connect = [&](Flooder& flooder) {
            std::unique_ptr<Client> last;
            if (test.OpenFirst && flooder.Connection && !flooder.Connection->Closed()) {
                last = std::move(flooder.Connection);
            } else if (flooder.Connection && !flooder.Connection->Closed()) {
                // Gone from the service, its record left, before it comes again, as a reconnect at once is. Told by
                // its own agent, not by a count of them: the service may have closed it for a newcomer already, before
                // its client has heard, and a waiting connection may be let in as it leaves.
                const std::optional<int> port = LocalPort(*flooder.Connection, false);
                flooder.Connection->Tcp->Close();
                ASSERT_TRUE(Eventually([&] { return !port || !AgentAt(*port); }));
            }
            SCOPED_TRACE(fmt::format("a flood's connection at {} s", now));
            flooder.Connection = pipelined("1+1", std::numeric_limits<size_t>::max(), true);
            flooder.Since = now;
            flooder.ClosedAt.reset();
            // Heard by the service, and so holding its record, before anyone else comes: a developer who keys at the
            // very moment a flood's connection comes again may take its record in its place.
            ASSERT_TRUE(Eventually([&] {
                Step(1, 0);
                return flooder.Connection->Count() > 0 || flooder.Connection->Closed();
            }));
            if (last && !last->Closed()) {
                // Its next line in, as it is sent at once after the first answer: its client is busy as the last
                // connection leaves its record.
                ASSERT_TRUE(Eventually([&] { return Owing(*flooder.Connection) || flooder.Connection->Closed(); }));
                last->Tcp->Close();
                ASSERT_TRUE(Eventually([&] { return last->Closed(); }));
            }
        };
        for (size_t i = 0; i < flood.size(); ++i) {
            connect(flood[i]);
            // Staggered, so that one or another reconnects every second or so.
            flood[i].Since -= test.ReconnectEvery.value_or(0) * double(i) / double(flood.size());
        }
        // Whether the developer waits for an answer, and how many answers it has once it has all that it asked for:
        // a tick waits for it only until then. Its last answer may land after the test last looked and before a tick
        // begins, and a tick that waited for one more would wait for an answer never asked.
        bool asking = false;
        size_t asked = 0;
        // Steps a tick of the game's clock: frames that take no time until every client is answered once more, or
        // closed, or (the developer) has all it asked for; then the flood's connections that are due, or were closed
        // for a newcomer, come again.
        const auto tick = [&] {
            std::vector<size_t> before;
            for (const Flooder& flooder : flood) {
                before.push_back(flooder.Connection->Count());
            }
            const size_t developerBefore = developer ? developer->Count() : 0;
            ASSERT_TRUE(Eventually([&] {
                Step(1, 0);
                for (size_t i = 0; i < flood.size(); ++i) {
                    if (!flood[i].Connection->Closed() && flood[i].Connection->Count() <= before[i]) {
                        return false;
                    }
                }
                return !asking || developer->Closed() || developer->Count() > developerBefore ||
                       developer->Count() >= asked;
            }));
            AdvanceClock(Tick);
            now += Tick;
            // Those closed meanwhile wait for the next tick at least, as a client that reconnects after a moment does.
            std::vector<Flooder*> due;
            for (Flooder& flooder : flood) {
                if (flooder.Connection->Closed() && !flooder.ClosedAt) {
                    flooder.ClosedAt = now - Tick;
                }
                if (flooder.ClosedAt ? now - *flooder.ClosedAt >= test.ComeBackAfter
                                     : test.ReconnectEvery && now - flooder.Since >= *test.ReconnectEvery) {
                    due.push_back(&flooder);
                }
            }
            for (Flooder* flooder : due) {
                connect(*flooder);
            }
        };
        while (now < test.FloodFor) {
            tick();
        }
        size_t answers = 0;
        if (!test.DeveloperPause) {
            developer = pipelined("2+2", test.Lines);
            asking = true;
            asked = test.Lines;
            while (developer->Count() < test.Lines && !developer->Closed()) {
                tick();
            }
            answers = developer->Count();
            EXPECT_EQ(developer->Last(), "4");
        } else {
            if (!developer) {
                developerComes();
            }
            for (size_t line = 0; line < test.Lines && !developer->Closed(); ++line) {
                SCOPED_TRACE(fmt::format("the developer's line {} at {} s", line, now));
                const size_t before = developer->Count();
                developer->Sink->Send("2+2");
                asking = true;
                asked = before + 1;
                while (developer->Count() == before && !developer->Closed()) {
                    tick();
                }
                asking = false;
                if (developer->Count() > before) {
                    ++answers;
                    const auto reply = Vexar::Reply::Decode(Base::AsBytes(developer->Last()));
                    ASSERT_TRUE(reply);
                    EXPECT_EQ(reply->Text, "4");
                }
                for (double paused = 0; paused < *test.DeveloperPause && !developer->Closed(); paused += Tick) {
                    tick();
                }
            }
        }
        EXPECT_FALSE(developer->Closed());
        EXPECT_EQ(answers, test.Lines);
        EvaluationService::Stop();
    }
}

TEST_F(QueueTest, AFloodOfConnectionsThatCloseUnansweredQueuesBehindADeveloperOfTheirAddress) {
    using Net::Common::TCPServer;
    const auto service = EvaluationService::Run(0, false);
    const int port = service->Port();
    // Whether the service still holds the connection of that client, by its own registry.
    const auto registered = [](Client& client) {
        const std::optional<int> port = LocalPort(client, false);
        return port && AgentAt(*port);
    };
    const auto floodConnection = [&] {
        auto client = std::make_unique<Client>(port, std::function<void()>{}, true);
        client->Sink->Send("1+1");
        return client;
    };
    // Every slot of 127.0.0.1, each connection closing unanswered and coming again every 0.3 s of the game's clock,
    // one after another: no frame runs, so each is a newcomer owed its first answer, which none may take.
    constexpr double Every = 0.3;
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        flood.push_back(floodConnection());
    }
    ASSERT_TRUE(Eventually([&] { return Vexar::Agent::RegisteredCount() == flood.size(); }));
    std::unique_ptr<Client> developer;
    const auto settled = [&] { return developer && (developer->Count() > 0 || developer->Closed()); };
    for (size_t renewed = 0; renewed < 50 * flood.size() && !settled(); ++renewed) {
        if (renewed == 2 * flood.size()) {
            // Asks for binary replies, as kvn-eval does, once keyed.
            developer = std::make_unique<Client>(port, std::function<void()>{}, true);
            developer->Sink->Send(std::to_string(Vexar::BinaryRepliesProbe));
        }
        AdvanceClock(Every / double(flood.size()));
        auto& connection = flood[renewed % flood.size()];
        SCOPED_TRACE(fmt::format("renewal {}", renewed));
        // Gone from the service, its slot free, before it comes again.
        const bool held = registered(*connection);
        connection->Tcp->Close();
        ASSERT_TRUE(Eventually([&] { return !held || !registered(*connection); }));
        connection = floodConnection();
    }
    ASSERT_TRUE(developer);
    ASSERT_FALSE(developer->Closed());
    EXPECT_EQ(developer->Last(), "true");
    // The flood's connections that came after it wait for slots in turn rather than being refused.
    for (const auto& connection : flood) {
        EXPECT_FALSE(connection->Closed());
    }
    flood.clear();
    developer->Sink->Send("2+2");
    ASSERT_TRUE(Eventually([&] {
        Step();
        return developer->Count() > 1;
    }));
    const auto reply = Vexar::Reply::Decode(Base::AsBytes(developer->Last()));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Text, "4");
}

/// Runs what the test gives it on the main thread, in the middle of an evaluation.
struct Gate {
    static inline std::function<void()> s_During;
    static int Hold() {
        s_During();
        return 1;
    }
};

TEST_F(QueueTest, AConnectionThatClosesDuringAnEvaluationGivesItsSlotBackAtOnceAndItsLinesAreDropped) {
    [[maybe_unused]] static const bool s_Registered = [] {
        const Reflect::ModuleScope module("Gate");
        Reflect::Class<Gate>("Game.Gate").Method("Hold", &Gate::Hold);
        return true;
    }();
    const auto service = EvaluationService::Run(0, false);
    EvaluationService::WithReferences(std::vector<Vexar::Assembly>{Reflect::FindModule("Gate")});
    const auto handler = std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler());
    Client heavy(service->Port());
    bool released = false;
    // While its line is evaluated, the client sends more and leaves, as a reconnecting client does.
    Gate::s_During = [&] {
        heavy.Sink->Send("2+2");
        heavy.Sink->Send("3+3");
        heavy.Tcp->Close();
        released = Eventually([&] { return handler->Connections().empty() && Vexar::Agent::RegisteredCount() == 0; },
                              std::chrono::milliseconds(1), std::chrono::seconds(20));
    };
    heavy.Sink->Send("Game.Gate.Hold()");
    ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
    Step();
    Gate::s_During = {};
    EXPECT_TRUE(released);
    EXPECT_EQ(Queued(), 0U);
    Step(3);
    ASSERT_EQ(EvaluationService::Recent().size(), 1U);
    EXPECT_EQ(EvaluationService::Recent().back().Expression, "Game.Gate.Hold()");
    Client developer(service->Port());
    EXPECT_EQ(Ask(developer, "1+1"), "2");
}

} // namespace
