#include "net/game/GameServer.h"

#include "Messages.h"
#include "NetTest.h"
#include "base/ScopeExit.h"
#include "base/codec/Compression.h"
#include "core/device/PcCheck.h"
#include "devserver/game/GameServer.h"
#include "host/simulated/Install.h"
#include "host/simulated/android/Process.h"
#include "net/game/MsgProcessing.h"
#include "net/game/NetConnector.h"
#include "net/game/NetMgr.h"
#include "net/game/NetUtils.h"
#include "net/proto/PType.h"
#include "net/tcp/NetHelper.h"
#include "platform/engine/Application.h"
#include "support/main/Process.h"
#include "support/net/RawPeer.h"

namespace {

using namespace KVN;
using namespace Sample;
using namespace testing;
using namespace Testing;

class GameLink : public NetTest {
protected:
    GameLink() {
        PType::RegisterType<Ping>();
        PType::RegisterType<Pong>();
        PType::RegisterType<UserClick>();
        NetMgr::Init();
        GameServer::Init();
        Listen(Engine::FrameLoop::On(Engine::Phase::Update), &NetMgr::FixedUpdate);
        Listen(GameServer::Connecting, [this](const std::string&, int) { Note("Connecting"); });
        Listen(GameServer::Connected, [this](SocketError error) { Note(ToString(error)); });
        Listen(GameServer::OnGatewayDisconnect, [this](SocketError error) { Note(ToString(error)); });
    }
    ~GameLink() override {
        GameServer::Disconnect();
        // A connection's end is reported in the frame after its thread lets it go: it belongs to this test, not to
        // the next one, whose connection it would seem to end.
        EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
        Step(2);
    }

    void Note(std::string_view event) {
        EXPECT_TRUE(Base::MainThread::IsCurrent());
        Events.emplace_back(event);
    }
    const std::vector<std::string>& EventsOnceThereAre(size_t count) {
        StepUntil([&] { return Events.size() >= count; }, 1e6);
        return Events;
    }
    void ConnectTo(RawPeer& peer) {
        NetConnector::SetPubKey(peer.PublicKeyXml());
        GameServer::Connect("127.0.0.1", peer.Port());
        peer.AcceptAndExchangeKeys();
        ASSERT_THAT(EventsOnceThereAre(2), ElementsAre("Connecting", "Success"));
    }

    std::vector<std::string> Events;
};

Base::Task<std::string> Ask(std::shared_ptr<Ping> ping) {
    const auto pong = co_await MsgProcessing::Wait<Pong>(MessageMgr::Send(ping));
    EXPECT_TRUE(Base::MainThread::IsCurrent());
    co_return pong->Text;
}

TEST_F(GameLink, AwaitsAPlainReplyAndALargeCompressedOne) {
    DevServer::GameServer server;
    server.On<Ping>([](const Ping& ping) { return *Pong::Of(std::string(std::stoul(ping.Text), 'z')); });
    GameServer::Connect("127.0.0.1", server.Port());
    ASSERT_THAT(EventsOnceThereAre(2), ElementsAre("Connecting", "Success"));
    EXPECT_TRUE(GameServer::IsConnected());
    EXPECT_FALSE(GameServer::IsConnecting());
    EXPECT_EQ(NetConnector::LastConnectAddress(), "127.0.0.1");

    const auto ping = Ping::Of("");
    for (const size_t size : {3, 3'000'000, 2000}) {
        ping->Text = std::to_string(size);
        EXPECT_TRUE(Await(Ask(ping), 1e6) == std::string(size, 'z')) << size;
    }
    const auto echo = UserClick::Of("echo");
    EXPECT_EQ(Await(MsgProcessing::Wait<UserClick>(MessageMgr::Send(echo)), 1e6)->Text, "echo");
    const auto pushed = MsgProcessing::Wait<Pong>(ping);
    ClearLog();
    server.Push(*Pong::Of("pushed"));
    EXPECT_EQ(Await(pushed, 1e6)->Text, "pushed");
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameLink, ABadNetworkDropsDelaysOrCutsTheSameSeededMessages) {
    // What became of each message: dropped, answered late, or the link cut.
    const auto outcomes = [this](uint64_t seed) {
        DevServer::GameServer server;
        server.On<Ping>([](const Ping& ping) { return *Pong::Of(ping.Text); });
        std::string seen;
        bool connected = false;
        for (int index = 0; index < 9; ++index) {
            if (!connected) {
                // The cut connection is let go first, so that its end is not reported beside the new one.
                GameServer::Disconnect();
                EXPECT_TRUE(StepUntil([] { return !GameServer::IsConnected() && !GameServer::IsConnecting(); }, 1e6));
                Step(3);
                Events.clear();
                GameServer::Connect("127.0.0.1", server.Port());
                EXPECT_TRUE(StepUntil([&] { return std::ranges::count(Events, "Success") > 0; }, 1e6));
                Step(3);
                Events.clear();
                connected = true;
            }
            server.SpoilMessages(100, seed, std::chrono::milliseconds(20));
            const std::string text = std::to_string(index);
            const Base::Task<std::string> answer = Ask(Ping::Of(text));
            EXPECT_TRUE(Eventually([&] { return server.Spoiled() == static_cast<size_t>(index) + 1; }));
            server.SpoilMessages(0, seed);
            // A connection's answers keep their order: once this echo is back, a late answer has come before it.
            const auto echo = MsgProcessing::Wait<UserClick>(MessageMgr::Send(UserClick::Of("after")));
            const auto cut = [&] { return std::ranges::count(Events, "Disconnecting") > 0; };
            EXPECT_TRUE(StepUntil([&] { return echo.IsCompleted() || cut(); }, 1e6));
            if (cut()) {
                seen += 'c';
                connected = false;
            } else if (answer.IsCompleted()) {
                EXPECT_EQ(Await(answer, 1), text);
                seen += 'l';
            } else {
                seen += 'd';
            }
        }
        GameServer::Disconnect();
        EXPECT_TRUE(StepUntil([] { return !GameServer::IsConnected(); }, 1e6));
        return seen;
    };
    const std::string first = outcomes(7);
    EXPECT_EQ(outcomes(7), first);
    for (const char kind : {'d', 'l', 'c'}) {
        EXPECT_NE(first.find(kind), std::string::npos) << first;
    }
}

TEST_F(GameLink, SpeaksTheWireFormatOfAnIndependentServer) {
    RawPeer peer;
    ConnectTo(peer);
    const auto click = UserClick::Of("a request longer than one cipher block");
    for (const char* reply : {"00 959F7DE7 0A026F6B", "01 7801 010800F7FF 959F7DE70A026F6B 11F1037F"}) {
        const auto answer = MsgProcessing::Wait<UserClick>(MessageMgr::Send(click));
        EXPECT_EQ(peer.Decrypt(peer.ReadBlock()), Concat(Hex("959F7DE7 0A26"), Base::AsBytes(click->Text)));
        peer.WriteBytewise(RawPeer::Block(peer.Encrypt(Hex(reply))));
        EXPECT_EQ(Await(answer, 1e6)->Text, "ok");
    }
}

TEST_F(GameLink, EachBadBodyIsReportedOnceAndTheConnectionStays) {
    const Base::Bytes good = Hex("959F7DE7 0A026F6B");
    Base::Bytes cut = Base::Deflate(good, Base::DeflateFormat::Zlib);
    cut.pop_back();
    const std::pair<Base::Bytes, const char*> cases[] = {
        {{}, "empty message body"},
        {Hex("00 959F"), "[MessageMgr] Runtime Error: The data is too short"},
        {Concat(Hex("02"), good), "[MessageMgr] Runtime Error: No message type is registered with the id"},
        {Hex("00 959F7DE7 0A026F6B 0A05"), "[MessageMgr] Runtime Error: While parsing"},
        {Concat(Hex("00 959F7DE7"), Base::Bytes(100000, 0x63)), "too many levels"},
        {Hex("01"), "uncompress failed "},
        {Hex("01 FFFFFF"), "uncompress failed "},
        {Concat(Hex("01"), cut), "uncompress failed "},
        {Concat(Hex("01"), Base::Deflate(Base::Bytes(65 << 20), Base::DeflateFormat::Zlib)), "beyond the size limit"},
    };
    RawPeer peer;
    ConnectTo(peer);
    size_t handled = 0, expected = 0;
    MessageMgr::RegisterMsg<UserClick>(this, [&](const auto&) { ++handled; });
    for (const auto& [body, log] : cases) {
        ClearLog();
        peer.Write(RawPeer::Block(peer.Encrypt(body)));
        peer.Write(RawPeer::Block(peer.Encrypt(Concat(Hex("00"), good))));
        ++expected;
        ASSERT_TRUE(StepUntil([&] { return handled >= expected; }, 1e6));
        EXPECT_THAT(Messages(Engine::LogType::Error), ElementsAre(HasSubstr(log)));
    }
    EXPECT_EQ(handled, expected);
    EXPECT_TRUE(GameServer::IsConnected());
}

TEST_F(GameLink, AMessageWhoseTypeIsHandledButNotRegisteredIsReportedInOneLineByName) {
    RawPeer peer;
    ConnectTo(peer);
    // The game handles Troop, and never registered it.
    MessageMgr::RegisterMsg<Troop>(this, [](const auto&) { FAIL() << "It cannot be made."; });
    const Base::Bytes good = Hex("959F7DE7 0A026F6B");
    size_t handled = 0;
    MessageMgr::RegisterMsg<UserClick>(this, [&](const auto&) { ++handled; });
    ClearLog();
    const auto id = Net::Common::ToLittleEndian(PType::BKDRHash("Troop"));
    const Base::Bytes troop(id.begin(), id.end());
    peer.Write(RawPeer::Block(peer.Encrypt(Concat(Hex("00"), troop))));
    peer.Write(RawPeer::Block(peer.Encrypt(Concat(Hex("00"), good))));
    ASSERT_TRUE(StepUntil([&] { return handled == 1; }, 1e6));
    EXPECT_THAT(Errors(), ElementsAre(AllOf(StartsWith("[MessageMgr] Runtime Error: No message type is registered"),
                                            HasSubstr("RegisterMessage"), HasSubstr("Troop, which has a handler"))));
    EXPECT_TRUE(GameServer::IsConnected());
}

TEST_F(GameLink, ALostConnectionIsReportedOnceEmptiesTheCacheAndFailsSends) {
    DevServer::GameServer server;
    GameServer::Connect("127.0.0.1", server.Port());
    EventsOnceThereAre(2);
    const std::string id = GameServer::ConnectionID();
    MessageMgr::HandleMessage(Pong::Of("stale"));
    ASSERT_TRUE(Eventually([&] { return server.ClientCount() == 1; }));
    server.DropClients();
    EXPECT_THAT(EventsOnceThereAre(3), ElementsAre("Connecting", "Success", "Disconnecting"));
    EXPECT_EQ(GameServer::ConnectionID(), id);

    MessageMgr::RegisterMsg<Pong>(this, [](const auto&) { FAIL() << "It is from the lost connection."; });
    Step(2);
    Listen(GameServer::MessageSendFailed, [this](const MessagePtr& msg) { Note(MessageMgr::GetMsgName(*msg)); });
    Listen(MessageMgr::MessageSent, [this](float) { Note("sent"); });
    Events.clear();
    MessageMgr::Send(Ping::Of("x"));
    // A message that was never registered is named, with where registering belongs.
    EXPECT_THAT([] { MessageMgr::Send(std::make_shared<Troop>()); },
                ThrowsMessage<Base::KeyNotFoundException>(
                    AllOf(HasSubstr("The message type 'Troop' is not registered"), HasSubstr("RegisterMessage"))));
    EXPECT_THAT(Events, ElementsAre("Sample.Ping", "sent"));
}

TEST_F(GameLink, ConnectingAgainReplacesTheConnectionAndQuittingEndsIt) {
    DevServer::GameServer server;
    GameServer::Connect("127.0.0.1", server.Port());
    EventsOnceThereAre(2);
    const std::string first = GameServer::ConnectionID();
    Events.clear();
    GameServer::Connect("127.0.0.1", server.Port());
    EXPECT_THAT(EventsOnceThereAre(3), ElementsAre("Connecting", "Disconnecting", "Success"));
    EXPECT_THAT(GameServer::ConnectionID(), AllOf(SizeIs(36), Ne(first)));
    EXPECT_TRUE(GameServer::IsConnected());

    Engine::Application::Shutdown();
    EXPECT_FALSE(GameServer::IsConnected());
    EXPECT_EQ(NetMgr::GetConnector("any"), nullptr);
}

TEST_F(GameLink, DisconnectingDoesNotCancelAnAttempt) {
    RawPeer peer;
    NetConnector::SetPubKey(peer.PublicKeyXml());
    GameServer::Connect("127.0.0.1", peer.Port());
    EXPECT_TRUE(GameServer::IsConnecting());
    GameServer::Disconnect();
    EXPECT_FALSE(GameServer::IsConnecting());
    peer.AcceptAndExchangeKeys();
    EXPECT_THAT(EventsOnceThereAre(2), ElementsAre("Connecting", "Success"));
}

TEST_F(GameLink, FailedAttemptsNeverStayConnecting) {
    RawPeer occupant;
    for (size_t i = 1; i <= 50; ++i) {
        GameServer::Connect("127.0.0.2", occupant.Port());
        ASSERT_EQ(EventsOnceThereAre(2 * i).back(), "NotConnected");
        ASSERT_FALSE(GameServer::IsConnecting());
    }

    Events.clear();
    NetConnector::SetPubKey("<NoKey/>");
    GameServer::Connect("127.0.0.1", occupant.Port(), [this](SocketError) { Note("callback"); });
    EXPECT_THAT(Events, ElementsAre("NotConnected", "callback", "Connecting"));
}

TEST(NetUtils, FormatsAndParsesByteLists) {
    EXPECT_EQ(NetUtils::ByteArray2String(Hex("0AFF"), 2), "[00001010, 11111111]");
    EXPECT_EQ(NetUtils::ByteArray2String(Hex("0AFF"), 10), "[10, 255]");
    EXPECT_EQ(NetUtils::ByteArray2String(Hex("0AFF"), 16), "[0A, FF]");
    EXPECT_EQ(NetUtils::ByteArray2String(Hex("0AFF"), 8), "");
    EXPECT_EQ(NetUtils::String2ByteArray("0A, ,ff", 16), Hex("0A00FF"));
    EXPECT_EQ(NetUtils::String2ByteArray("100000001", 2), Hex("01"));
    EXPECT_THROW(static_cast<void>(NetUtils::String2ByteArray("256", 10)), Base::OverflowException);
    EXPECT_THROW(static_cast<void>(NetUtils::String2ByteArray("[0A]", 16)), Base::FormatException);
}

TEST(NetUtils, AnswersAddressesAndDigests) {
    Simulated::Install();
    EXPECT_EQ(NetUtils::GetMd5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ((Net::IPEndPoint{*NetUtils::ParseIpAddressV6("0:0::1"), 80}.ToString()), "[::1]:80");
    EXPECT_THAT(NetUtils::ParseIpAddressV6("localhost")->ToString(), AnyOf("::1", "127.0.0.1"));
    EXPECT_THAT(NetUtils::GetMacAddress(), AllOf(MatchesRegex("([0-9A-F]{2})*"), Ne("000000000000")));
}

TEST(NetUtils, GivesAPcInPlaceOfAnAddress) {
    // The device's features are asked once and kept for the process: this device has to be the process's first.
    if (!InFreshProcess()) {
        return;
    }
    Simulated::Install();
    Simulated::SetSystemFeature("org.chromium.arc", true);
    // When it ran first in this process, the tests after it find a device that is no PC.
    const Base::ScopeExit restore([] {
        Simulated::SetSystemFeature("org.chromium.arc", false);
        KVN::Android::ForgetPcAnswers();
    });
    EXPECT_EQ(NetUtils::GetMacAddress(), "GooglePC");
}

} // namespace
