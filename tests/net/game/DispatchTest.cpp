/*
 * Follows received messages to whoever handles them. NetMsgMgr passes queued raw bodies to named
 * listeners in FixedUpdate, MessageMgr passes decoded messages to handlers by type, and
 * MsgProcessing answers those who wait for the reply to a request. Tests put bodies in with Queue
 * or messages with Receive, and mostly compare the order noted in Seen. A message without a
 * handler is cached, so an early Receive can still be answered later.
 */
#include "Messages.h"
#include "NetTest.h"
#include "core/log/D.h"
#include "net/game/MsgProcessing.h"
#include "net/game/NetMsgMgr.h"
#include "net/proto/RegisterMessage.h"

namespace {

using namespace KVN;
using namespace Sample;
using namespace testing;
using namespace Testing;
using Net::Common::PooledMemoryStream;

// The tests' bodies start with a four-byte id, lowest byte first. The stream comes from the pool
// and is handed over to the queue.
void Queue(const Base::Bytes& body) {
    auto stream = Net::Common::MemoryStreamPool::Get();
    stream->Write(body);
    NetMsgMgr::AddMsg(std::move(stream));
}

class Dispatch : public NetTest {
protected:
    // The tables are process-wide, and every handler here refers to this fixture or to a test's locals.
    ~Dispatch() override {
        // A test that uses a new listener name or handler key must add it to these lists, or its
        // handler outlives the locals it refers to.
        for (const char* name : {"test", "slow", "first"}) {
            NetMsgMgr::RemoveListener(name);
        }
        for (const char* key : {"again", "throws", "removed"}) {
            MessageMgr::UnregisterMsg(key);
        }
        MessageMgr::UnregisterMsg(this);
        MsgProcessing::UnregisterWait(Request);
    }

    /// A handler that writes down its label and the message's text.
    auto Note(std::string label = {}) {
        // The label is captured by copy because the handler outlives this call. The generic
        // parameter lets one handler serve both Ping and Pong.
        return [this, label](const auto& message) { Seen.push_back(label + message->Text); };
    }
    static void Receive(std::string text) { MessageMgr::HandleMessage(Pong::Of(std::move(text))); }

    std::vector<std::string> Seen;
    const std::shared_ptr<Ping> Request = Ping::Of("");
};

TEST_F(Dispatch, SixtyBodiesGoAsFiftyAndTenWithQuickOnesFirst) {
    std::vector<int> order;
    NetMsgMgr::AddListener("test", [&](PooledMemoryStream& body) { order.push_back(body.Data().back()); });
    // This body has id 9 but is queued before 9 becomes quick, so it keeps its normal place. The
    // next one is too short to hold a four-byte id and is not quick either.
    Queue({9, 0, 0, 0, 0});
    NetMsgMgr::SetQuickMsgId(9);
    Queue({9, 1});
    for (uint8_t i = 2; i < 60; ++i) {
        Queue({static_cast<uint8_t>(i < 58 ? 1 : 9), 0, 0, 0, i});
    }
    // Bodies 58 and 59 have the quick id and overtake the rest. The first frame takes 58, 59 and 0
    // to 47, which makes 50, and the second takes 48 to 57.
    std::vector<int> expected = {58, 59};
    for (int i = 0; i < 58; ++i) {
        expected.push_back(i);
    }
    NetMsgMgr::FixedUpdate();
    EXPECT_EQ(order.size(), 50u);
    NetMsgMgr::FixedUpdate();
    EXPECT_EQ(order, expected);
}

TEST_F(Dispatch, ASlowListenerEndsTheFrameAndAFailingOneStopsNoOther) {
    NetMsgMgr::AddListener("first", [](PooledMemoryStream&) { FAIL() << "It was replaced."; });
    NetMsgMgr::AddListener("slow", [&](PooledMemoryStream& body) {
        Seen.push_back(fmt::format("slow {}", body.Length()));
        // Moving the clock by 0.03 seconds uses up the frame: the current body is finished, but
        // the second one has to wait.
        AdvanceClock(0.03);
    });
    // Registering a name again replaces its listener. This one removes itself and throws, yet
    // "slow" still gets the same body, and the next frame reaches "slow" alone.
    NetMsgMgr::AddListener("first", [&](PooledMemoryStream&) {
        Seen.emplace_back("first");
        NetMsgMgr::RemoveListener("first");
        throw Base::Exception("broken");
    });
    D::SetEnable(true);
    NetMsgMgr::DebugMsg = true;
    Queue(Hex("07000000 0A"));
    Queue(Hex("07000000"));
    NetMsgMgr::FixedUpdate();
    EXPECT_THAT(Seen, ElementsAre("first", "slow 5"));
    EXPECT_TRUE(Logged("hook = first\n, error = Exception: broken"));
    EXPECT_TRUE(Logged("\nMsgID = 7\nBuff = \n[07, 00, 00, 00, 0A]\n"));
    // The body left waiting is the next frame's, and this test's: no later one may see it.
    NetMsgMgr::FixedUpdate();
    EXPECT_THAT(Seen, ElementsAre("first", "slow 5", "slow 4"));
}

TEST_F(Dispatch, HandlersThatChangeTheTableOrThrowDisturbNoOther) {
    // On "1" this handler replaces itself and takes out "removed" before its turn, so neither
    // "renewed" nor "removed" hears that message. On "2" the renewed handler runs after "last",
    // since registering again put it at the end.
    MessageMgr::RegisterMsg<Pong>("again", [&](const auto&) {
        Seen.emplace_back("again");
        MessageMgr::RegisterMsg<Pong>("again", Note("renewed"));
        MessageMgr::UnregisterMsg("removed");
    });
    MessageMgr::RegisterMsg<Pong>("throws", [](const auto&) { throw Base::Exception("broken"); });
    MessageMgr::RegisterMsg<Pong>("removed", Note("removed"));
    MessageMgr::RegisterMsg<Pong>(this, Note("last"));
    Receive("1");
    Receive("2");
    EXPECT_THAT(Seen, ElementsAre("again", "last1", "last2", "renewed2"));
    EXPECT_TRUE(Logged(Engine::LogType::Exception, "MsgName:Sample.Pong broken"));

    ClearLog();
    // A null owner and an unknown message name are each reported as an error and do not throw.
    MessageMgr::RegisterMsg<Pong>(nullptr, Note());
    MessageMgr::UnregisterMsg("Sample.Ping", this);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("RegisterMsg Failed"), HasSubstr("'Sample.Ping' handle not found")));
}

TEST_F(Dispatch, ALateHandlerGetsItsCachedMessagesAtTheEndOfTheFrameUnlessTheyAreTooOld) {
    // This message is 61 seconds old when the next ones come, which is too old: it is dropped with
    // an error and never delivered.
    Receive("old");
    AdvanceClock(61);
    MessageMgr::HandleMessage(Ping::Of("ping"));
    Receive("pong");
    MessageMgr::RegisterMsg<Pong>(this, [&](const auto& pong) {
        Seen.push_back(pong->Text);
        // Registering from within a delivery works too: the cached Ping still arrives in the same
        // step, after the Pong.
        MessageMgr::RegisterMsg<Ping>(this, Note());
    });
    EXPECT_THAT(Seen, IsEmpty());
    Step();
    EXPECT_THAT(Seen, ElementsAre("pong", "ping"));
    EXPECT_THAT(Errors(), ElementsAre("DropMsg：Sample.Pong"));
}

TEST_F(Dispatch, AFullCacheDropsTheOldest) {
    // The cache holds 300, so messages 300 and 301 push out 0 and 1, with one error each, and 2
    // becomes the oldest.
    for (int i = 0; i < 302; ++i) {
        Receive(std::to_string(i));
    }
    EXPECT_THAT(Errors(), AllOf(SizeIs(2), Each(HasSubstr("dropedMsg:Sample.Pong addedMsg:Sample.Pong"))));
    MessageMgr::RegisterMsg<Pong>(this, Note());
    Step();
    ASSERT_EQ(Seen.size(), 300u);
    EXPECT_EQ(Seen.front() + " " + Seen.back(), "2 301");
}

TEST_F(Dispatch, BareBodiesDecodeWholeOrNotAtAll) {
    const auto create = [] { return std::make_shared<Pong>(); };
    EXPECT_EQ(MessageMgr::BytesToMsgByType<Pong>(create, Hex("0A026F6B"))->Text, "ok");
    // The second field announces five bytes but none follow. The whole body is refused, though its
    // first field was complete.
    EXPECT_EQ(MessageMgr::BytesToMsgByType<Pong>(create, Hex("0A026F6B 0A05")), nullptr);
}

TEST_F(Dispatch, TheMessageLogShowsWhatPassesTheFilter) {
    // Only the two it shows: the ids stay for the process, and other tests need Troop to have none.
    Proto::RegisterMessage<Ping, Pong>();
    D::SetEnable(true);
    MessageMgr::EnableMessageLog = true;
    MessageMgr::LogMessageFilter = [](const MessagePtr& msg) { return MessageMgr::GetMsgName(*msg, false) == "Pong"; };
    MessageMgr::HandleMessage(Ping::Of("hidden"));
    Receive("shown");
    EXPECT_THAT(Messages(Engine::LogType::Log),
                ElementsAre(AllOf(HasSubstr("<color=cyan>Receive Sample.Pong "), HasSubstr("shown"))));
}

TEST_F(Dispatch, OneReplyEndsEveryWaitOnceEvenIfACallbackThrowsOrWaitsAgain) {
    // "1" ends all three waits, including the one made for another request. The wait added during
    // that delivery does not see "1" but gets "2", and nobody is left for "3".
    MsgProcessing::Wait<Pong>(Request, [&](const auto&) {
        Seen.emplace_back("first");
        MsgProcessing::Wait<Pong>(Request, Note("again"));
        throw Base::Exception("broken");
    });
    MsgProcessing::Wait<Pong>(Request, Note("second"));
    MsgProcessing::Wait<Pong>(UserClick::Of(""), Note("other"));
    for (const char* text : {"1", "2", "3"}) {
        Receive(text);
    }
    EXPECT_THAT(Seen, ElementsAre("first", "second1", "other1", "again2"));
    EXPECT_TRUE(Logged("MsgName:Sample.Pong broken"));
    // The request still counts as waiting after its callbacks have run; it is UnregisterWait that
    // ends this, as the next test shows.
    EXPECT_TRUE(MsgProcessing::IsWaiting(Request));
}

TEST_F(Dispatch, AWaitGetsAnEarlyReplySurvivesRestartAndMayUnregisterItself) {
    // The reply comes before the wait and is cached, so the wait is answered from the cache.
    Receive("early");
    EXPECT_EQ(Await(MsgProcessing::Wait<Pong>(Request))->Text, "early");

    MessageMgr::Restart();
    const auto afterRestart = MsgProcessing::Wait<Pong>(Request);
    // Unregistering the request in the middle of the delivery must not take the reply from the
    // other wait on it.
    MsgProcessing::Wait<Pong>(Request, [&](const auto&) { MsgProcessing::UnregisterWait(Request); });
    Receive("late");
    EXPECT_EQ(afterRestart.Result()->Text, "late");
    EXPECT_FALSE(MsgProcessing::IsWaiting(Request));

    MsgProcessing::Wait<Pong>(Request, Note());
    MsgProcessing::UnregisterWait(Request);
    Receive("unwanted");
    EXPECT_THAT(Seen, IsEmpty());
}

void Ignore(const std::shared_ptr<Pong>&) {}

struct Screen {
    void OnPong(const std::shared_ptr<Pong>&) {}
};

TEST_F(Dispatch, MisusedWaitsAreReported) {
    // Waiting twice with the same plain function is allowed and leaves no error.
    MsgProcessing::Wait<Pong>(Request, &Ignore);
    MsgProcessing::Wait<Pong>(Request, &Ignore);
    EXPECT_THAT(Errors(), IsEmpty());

    Screen one, another;
    // The same method of two different objects, by contrast, is reported as a duplicate, and so
    // are a second Ping object beside Request and a null callback.
    MsgProcessing::Wait<Pong>(Request, {&one, &Screen::OnPong});
    MsgProcessing::Wait<Pong>(Ping::Of(""), {&another, &Screen::OnPong});
    MsgProcessing::Wait<Pong>(Request, nullptr);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("监听到重复注册 Sample.Pong"), HasSubstr("req消息请保持唯一"),
                                      "Null message receive callback"));

    // The first wait tied Ping to the reply type Pong. Asking for another type throws, with a
    // callback as well as when the result is read.
    EXPECT_THROW(MsgProcessing::Wait<UserClick>(Request, Note()), Base::InvalidOperationException);
    EXPECT_THROW(MsgProcessing::Wait<UserClick>(Request).Result(), Base::InvalidOperationException);
}

} // namespace
