#include "devtools/remote/Agent.h"
#include "devtools/remote/EvaluationService.h"
#include "net/tcp/TCPClient.h"
#include "support/engine/EngineTest.h"
#include "support/main/Eventually.h"

#include <thread>

namespace {

using namespace testing;
using namespace Testing;
using Vexar::EvaluationService;

size_t Queued() {
    const std::lock_guard lock(Vexar::RequestQueue::Lock());
    return Vexar::RequestQueue::Items().size();
}

using Vexar::Admission;
using Vexar::RequestQueue;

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
        const std::lock_guard lock(Mutex);
        Received.push_back(message->Data());
    }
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
        Connection->Send(Base::AsBytes(text));
    }
};

struct Client {
    std::shared_ptr<Tool> Sink = std::make_shared<Tool>();
    std::shared_ptr<Net::Common::TCPClient> Tcp = Net::Common::TCPClient::Create(Sink);

    explicit Client(int port) {
        Tcp->Connect("127.0.0.1", port, 30);
        EXPECT_TRUE(Eventually([&] {
            const std::lock_guard lock(Sink->Mutex);
            return Sink->Connected;
        }));
    }
    bool Closed() {
        const std::lock_guard lock(Sink->Mutex);
        return Sink->Closed;
    }
    std::string Last() {
        const std::lock_guard lock(Sink->Mutex);
        return Sink->Received.empty() ? std::string() : std::string(Base::AsText(Sink->Received.back()));
    }
};

class QueueTest : public EngineTest {
protected:
    ~QueueTest() override { EvaluationService::Stop(); }
};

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

TEST_F(QueueTest, AClientThatSendsWithoutReadingIsClosedAndTheOthersAreServed) {
    const auto service = EvaluationService::Run(0, false);
    Client patient(service->Port());
    Client flood(service->Port());
    // Pipelined lines of 60 KB, as a tool that never waits for its answers would send them, far past the bound.
    const std::string line = "\"" + std::string(60 * 1000, 'x') + "\"";
    for (int i = 0; i < 200 && !flood.Closed(); ++i) {
        flood.Sink->Send(line);
    }
    ASSERT_TRUE(Eventually([&] { return flood.Closed(); }));
    // What it had waiting is gone with it, and so is its agent.
    EXPECT_EQ(Queued(), 0U);
    EXPECT_EQ(RequestQueue::QueuedBytes(), 0U);
    EXPECT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 1; }));
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "sends faster than it reads its answers"));

    patient.Sink->Send("1+1");
    ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
    Step();
    ASSERT_TRUE(Eventually([&] { return patient.Sink->Count() == 1; }));
    EXPECT_EQ(patient.Last(), "2");
}

TEST_F(QueueTest, AClosedClientLeavesTheRegistryOnceNothingIsOwedToIt) {
    const auto service = EvaluationService::Run(0, false);
    {
        Client owed(service->Port());
        Client quiet(service->Port());
        owed.Sink->Send("1+1");
        ASSERT_TRUE(Eventually([] { return Queued() == 1; }));
        EXPECT_EQ(Vexar::Agent::RegisteredCount(), 2U);
        owed.Tcp->Close();
        quiet.Tcp->Close();
    }
    // The quiet one goes at once; the other once its answer has been given, to nobody. Its close may reach the service
    // after the frame that answers it, so the frames go on until it has.
    ASSERT_TRUE(Eventually([] { return Vexar::Agent::RegisteredCount() == 1; }));
    Step();
    EXPECT_EQ(Queued(), 0U);
    EXPECT_TRUE(Eventually([] {
        Step();
        return Vexar::Agent::RegisteredCount() == 0;
    }));
}

TEST_F(QueueTest, PastTheBoundInAllARequestIsAnsweredAsRefusedInItsTurn) {
    EvaluationService::Run(0, false);
    const std::string big(RequestQueue::MaxBytesPerClient / RequestQueue::MaxPerClient, 'x');
    size_t offered = 0;
    size_t refused = 0;
    // Many clients, each within its own bound, together past the bound in all.
    for (int client = 0; client < 40; ++client) {
        for (size_t i = 0; i < RequestQueue::MaxPerClient; ++i) {
            ++offered;
            const Admission admission = RequestQueue::Enqueue({"10.0.0." + std::to_string(client) + ":1", big});
            ASSERT_NE(admission, Admission::Overflow);
            refused += admission == Admission::Refused ? 1 : 0;
            ASSERT_LE(RequestQueue::QueuedBytes(), RequestQueue::MaxBytesInAll);
        }
    }
    EXPECT_GT(refused, 0U);
    EXPECT_EQ(Queued(), offered);
    // A full count refuses even a short one.
    for (size_t i = 0; i < RequestQueue::MaxInAll; ++i) {
        static_cast<void>(RequestQueue::Enqueue({"10.0.1." + std::to_string(i) + ":1", "1"}));
    }
    EXPECT_EQ(RequestQueue::Enqueue({"10.0.2.1:1", "1"}), Admission::Refused);
    // Every request is answered in its turn, the refused ones with the busy error, and nothing waits after.
    Step(int(Queued()));
    EXPECT_EQ(Queued(), 0U);
    EXPECT_EQ(RequestQueue::QueuedBytes(), 0U);
    const auto recent = EvaluationService::Recent();
    EXPECT_EQ(recent.back().Answer.Message, EvaluationService::Busy);
}

} // namespace
