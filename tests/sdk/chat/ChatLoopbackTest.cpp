#include "ChatFixture.h"

#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "host/simulated/studio/ChatLibrary.h"
#include "sdk/chat/EditorWebSocket.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/JavaChatTransport.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/storage/RealmManager.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/assets/Assets.h"

namespace Testing {
namespace {

using namespace NYX::Chat;

TextPayloadVal Text(const std::string& content) {
    return PayloadHelper::CreateTextPayloadValue(content, std::nullopt);
}

class ChatLoopback : public ChatTest {
protected:
    ChatLoopback() { Peer::m_Port = Chat().Port(); }
};

TEST_F(ChatLoopback, TwoPlayersTalkInARoomAndPrivatelyWithAcksMutesAndHistory) {
    ASSERT_TRUE(LoginAs("1001"));
    // The open socket counts as the login; the server's "login" frame, which names the full jid, may come after it.
    EXPECT_TRUE(StepUntil([] { return WsChatManager::Instance().CurrentLoginJid() == JidOf("1001") + "/desktop"; }, 30))
        << WsChatManager::Instance().CurrentLoginJid().value_or("");
    Peer other("1002");
    ASSERT_TRUE(StepUntil([&] { return other.Frame("login").has_value(); }, 30));

    Client().EnterMucRoom("reserved|world", "");
    ASSERT_TRUE(StepUntilHeard("OnEnterMucRoom"));
    EXPECT_EQ(Handler().Last("OnEnterMucRoom"), "OnEnterMucRoom reserved|world true ");
    Client().EnterMucRoom("lobby", "");
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnEnterMucRoom") == 2; }, 30));
    EXPECT_EQ(Handler().Last("OnEnterMucRoom"), "OnEnterMucRoom lobby false no such room");

    const TextPayloadVal hello = Text("hello 1002");
    const std::string id =
        Client().SendMessage(JidOf("1002"), MsgType::PeerToPeer, &hello, R"({"playerID":"1001"})", nullptr, "greeting");
    ASSERT_TRUE(StepUntilHeard("OnSendMessageComplete"));
    EXPECT_EQ(Handler().Last("OnSendMessageComplete"), "OnSendMessageComplete " + id);
    ASSERT_TRUE(StepUntil([&] { return other.Frame("chat").has_value(); }, 30));
    const Base::Value record = Base::Json::Parse((*other.Frame("chat"))["result"].AsText());
    EXPECT_EQ(record["sender_jid"].AsText(), JidOf("1001") + "/desktop");
    EXPECT_EQ(Base::Json::Parse(record["body"].AsText())["textPayloadValue"]["content"].AsText(), "hello 1002");
    // The server's echo of the message reaches the sender as a new message too.
    ASSERT_TRUE(StepUntilHeard("OnReceiveMessage"));
    EXPECT_EQ(Handler().Received.back().payload->textPayloadValue->content, "hello 1002");

    // A muted send has one outcome, the refusal, told with the message it was, though the proxy acknowledges it too.
    Chat().Mute("1001", true);
    const TextPayloadVal muted = Text("can you hear me");
    const std::string refused =
        Client().SendMessage(JidOf("1002"), MsgType::PeerToPeer, &muted, std::nullopt, nullptr, std::nullopt);
    ASSERT_TRUE(StepUntilHeard("OnSendMessageFailedWithMute"));
    EXPECT_EQ(Handler().Count("OnSendMessageFailedWithMute " + refused + " you are muted null"), 1u);
    Client().GetStrangerSwitch();
    ASSERT_TRUE(StepUntilHeard("OnGetStrangerSwitchCallBack"));
    EXPECT_FALSE(Handler().Has("OnSendMessageFailed "));

    Client().GetHistoryMessageByTimeStamp(JidOf("1002"), Base::DateTime::MaxValue().Ticks(), false, 10);
    ASSERT_TRUE(StepUntilHeard("OnHistoryMessage"));
    EXPECT_EQ(Handler().Last("OnHistoryMessage"), "OnHistoryMessage " + JidOf("1002") + " 1 true ");
    EXPECT_EQ(Handler().History.at(0).payload->textPayloadValue->content, "hello 1002");
}

TEST_F(ChatLoopback, ALoginRefusedOnItsOpenSocketIsHeardOnceAndTheRetryLogsInOnANewOne) {
    Chat().RefuseLogins(true);
    StartLogin("1001");
    ASSERT_TRUE(StepUntilHeard("OnLogin false"));
    Chat().RefuseLogins(false);
    // The retry opens a new socket, which this transport reports as a login.
    const size_t opened = Handler().Count("OnLogin true");
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") > opened; }, 30));
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_TRUE(
        StepUntil([] { return WsChatManager::Instance().CurrentLoginJid() == JidOf("1001") + "/desktop"; }, 30));
    // The first socket may have been reported as the login before its refusal came; either way the refusal and the
    // retry are heard once each, in that order, and nothing claims the refused socket as logged in.
    StepFor(6);
    EXPECT_EQ(Handler().Count("OnLogin false"), 1u);
    EXPECT_EQ(Handler().Count("OnLogin true"), opened + 1);
    EXPECT_EQ(Handler().Last("OnLogin"), "OnLogin true ");
    EXPECT_FALSE(Handler().Has("OnReLogin"));
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_EQ(Chat().ClientCount(), 1u);
}

TEST_F(ChatLoopback, ALoginCalledWhileTheRetrysSocketHasOpenedUnreportedIsHeardOnce) {
    Chat().RefuseLogins(true);
    StartLogin("1001");
    ASSERT_TRUE(StepUntilHeard("OnLogin false"));
    Chat().RefuseLogins(false);
    const size_t opened = Handler().Count("OnLogin true");
    ClearLog();
    // Five seconds after the refusal the retry's socket opens. Its login is reported a turn later, and in that turn the
    // game, retrying on its own, logs in again.
    ASSERT_TRUE(StepUntil([] { return Logged("NyxWebSocketCore onOpen."); }, 30));
    Client().Login(10);
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") > opened; }, 30));
    StepFor(6);
    EXPECT_EQ(Handler().Count("OnLogin true"), opened + 1) << Base::Join("|", Handler().Events);
    EXPECT_EQ(Handler().Count("OnLogin false"), 1u);
    EXPECT_FALSE(Handler().Has("OnReLogin"));
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_EQ(Chat().ClientCount(), 1u);
}

TEST_F(ChatLoopback, ALoginRefusedAfterItsOpenWasReportedStopsTheHeartbeatAndIsOneFailure) {
    Chat().HoldLogins(true);
    ASSERT_TRUE(LoginAs("1001", true, 1));
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("ping") > 0; }, 30));
    Chat().RefuseLogins(true);
    Chat().HoldLogins(false);
    ASSERT_TRUE(StepUntilHeard("OnLogin false"));
    // Three beats of the heartbeat, and less than the five seconds before the retry.
    StepFor(3);
    EXPECT_EQ(Handler().Count("OnLogin false"), 1u) << Base::Join("|", Handler().Events);
    EXPECT_FALSE(Handler().Has("OnReLogin")) << Base::Join("|", Handler().Events);
    EXPECT_FALSE(Handler().Has("OnDisconnect"));
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    EXPECT_EQ(Chat().Connections(), 1u);

    // The retry logs in on a new socket, and the heartbeat runs again.
    Chat().RefuseLogins(false);
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") == 2; }, 30));
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_TRUE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    EXPECT_EQ(Handler().Count("OnLogin false"), 1u);
    EXPECT_FALSE(Handler().Has("OnReLogin"));
}

TEST_F(ChatLoopback, ANumberForAJidARoomRefusedWithoutItsNameAndAMutedSendAreEachHeardOnce) {
    // A login frame that names the jid as a number is refused, and the jid stays the one the socket stands for.
    Chat().SetLoginJid(5);
    ASSERT_TRUE(LoginAs("1001"));
    StepFor(1);
    EXPECT_EQ(WsChatManager::Instance().CurrentLoginJid(), WsChatManager::CreatFullChatUserId("q9:1.2.3", "1001"));
    EXPECT_EQ(Handler().Count("OnLogin"), 1u);

    Chat().NameRefusedRooms(false);
    Client().EnterMucRoom("lobby", "");
    ASSERT_TRUE(StepUntilHeard("OnEnterMucRoom"));
    EXPECT_EQ(Handler().Last("OnEnterMucRoom"), "OnEnterMucRoom lobby false no such room");
    Client().LeaveMucRoom("lobby");
    ASSERT_TRUE(StepUntilHeard("OnLeaveMucRoom"));
    EXPECT_EQ(Handler().Last("OnLeaveMucRoom"), "OnLeaveMucRoom lobby false ");

    Chat().Mute("1001", true);
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged);
        Chat().AcknowledgeMutedSends(acknowledged);
        const size_t before = Handler().Muted.size();
        const TextPayloadVal muted = Text("anyone?");
        const std::string id =
            Client().SendMessage(JidOf("1002"), MsgType::PeerToPeer, &muted, std::nullopt, nullptr, std::nullopt);
        ASSERT_TRUE(StepUntil([&] { return Handler().Muted.size() > before; }, 30));
        StepFor(1);
        EXPECT_EQ(Handler().Count("OnSendMessageFailedWithMute " + id + " you are muted null"), 1u);
        EXPECT_EQ(Handler().Muted.back().payload->textPayloadValue->content, "anyone?");
    }
    EXPECT_EQ(Handler().Count("OnSendMessageFailedWithMute"), 2u);
    EXPECT_FALSE(Handler().Has("OnSendMessageFailed "));
    EXPECT_EQ(Handler().Count("OnEnterMucRoom"), 1u);
    EXPECT_EQ(Handler().Count("OnLeaveMucRoom"), 1u);
}

TEST_F(ChatLoopback, AProxyThatReadsItsQueryAsItStandsKnowsTheClient) {
    Chat().ReadQueriesAsTheyStand(true);
    ASSERT_TRUE(LoginAs("1001"));
    EXPECT_TRUE(StepUntil([] { return WsChatManager::Instance().CurrentLoginJid() == JidOf("1001") + "/desktop"; }, 30))
        << WsChatManager::Instance().CurrentLoginJid().value_or("");
}

TEST_F(ChatLoopback, AProxyThatReadsItsQueryAsItStandsKnowsTheDevicesChatLibraryToo) {
    Chat().ReadQueriesAsTheyStand(true);
    Simulated::TrustCertificates(TrustedFile());
    WsChatManager::Instance().SetTransport(std::make_shared<JavaChatTransport>());
    ASSERT_TRUE(LoginAs("1001"));
    EXPECT_EQ(WsChatManager::Instance().CurrentLoginJid(), JidOf("1001") + "/desktop");
    Client().QuitChat();
    ASSERT_TRUE(StepUntil([&] { return Chat().ClientCount() == 0; }, 30));
    Simulated::TrustCertificates({});
}

TEST_F(ChatLoopback, TheDevicesChatLibraryLogsInByTheLoginFrameAndCarriesTheSameFrames) {
    Simulated::TrustCertificates(TrustedFile());
    ASSERT_TRUE(JavaChatTransport::IsAvailable());
    WsChatManager::Instance().SetTransport(std::make_shared<JavaChatTransport>());
    ASSERT_TRUE(LoginAs("1001"));
    EXPECT_EQ(Handler().Count("OnLogin true"), 1u);
    EXPECT_EQ(WsChatManager::Instance().CurrentLoginJid(), JidOf("1001") + "/desktop");
    Client().EnterMucRoom("reserved|world", "");
    ASSERT_TRUE(StepUntilHeard("OnEnterMucRoom"));
    EXPECT_EQ(Handler().Last("OnEnterMucRoom"), "OnEnterMucRoom reserved|world true ");
    Client().QuitChat();
    ASSERT_TRUE(StepUntil([&] { return Chat().ClientCount() == 0; }, 30));
    Simulated::TrustCertificates({});
}

TEST_F(ChatLoopback, TheDesktopSocketKeepsItsConnectionForTheSameCharacterAndCountsASendWhileClosedAsLost) {
    ASSERT_TRUE(LoginAs("1001"));
    const auto listener = std::make_shared<RecordingCoreListener>();
    const auto socket = std::make_shared<EditorWebSocket>();
    socket->Init(listener);
    const auto reports = [&](size_t count) { return StepUntil([&] { return listener->Events.size() >= count; }, 30); };
    socket->Login("q9:1.2.3", "1002", "token-1002", "127.0.0.1", Chat().Port(), 10);
    ASSERT_TRUE(reports(1));
    ASSERT_TRUE(socket->IsOnline()) << listener->Events[0];

    // The same character again rides the open socket; an empty frame is not sent and not reported.
    socket->Login("q9:1.2.3", "1002", "token-1002", "127.0.0.1", Chat().Port(), 10);
    ASSERT_TRUE(reports(2));
    socket->SendMessage(std::string());
    Settle();
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_EQ(listener->Events, (std::vector<std::string>{"OnLoginSuccess false Login", "OnLoginSuccess false Login"}));

    // Neither the same user nor a reconnect: the open socket is replaced.
    socket->Connect(ReconnectType::NetCheck, false, false);
    ASSERT_TRUE(reports(3));
    EXPECT_EQ(listener->Events.back(), "OnLoginSuccess false NetCheck");
    EXPECT_EQ(Chat().Connections(), 3u);

    // Closing reports nothing; a frame sent afterwards is dropped and counts as a lost connection.
    socket->Disconnect();
    Settle();
    EXPECT_FALSE(socket->IsOnline());
    EXPECT_EQ(listener->Events.size(), 3u);
    socket->SendMessage(R"({"type":"ping"})");
    ASSERT_TRUE(reports(4));
    EXPECT_EQ(listener->Events.back(), "OnLoginFail true NetCheck");
    ASSERT_TRUE(StepUntil([&] { return Chat().ClientCount() == 1; }, 30));
}

TEST_F(ChatLoopback, ABadTokenIsRefusedAtTheUpgrade) {
    Chat().AllowToken("1001", "another-token");
    StartLogin("1001", false);
    ASSERT_TRUE(StepUntil([&] { return Handler().Has("OnReLogin") || Handler().Has("OnLogin"); }, 30));
    EXPECT_EQ(Handler().Last("OnReLogin"), "OnReLogin false 重新连接至聊天服失败!!!");
    EXPECT_EQ(Chat().Connections(), 0u);
}

TEST_F(ChatLoopback, AProxyWhoseCertificateIsNotTrustedIsNotSpokenTo) {
    WriteSettings<NYX::SDKSettings>(Base::Format(R"({{"LogSecretKey": "{0}"}})", LogSecretKey));
    (void)NYX::SDKSettings::Reload();
    StartLogin("1001", false);
    ASSERT_TRUE(StepUntilHeard("OnReLogin"));
    EXPECT_EQ(Handler().Last("OnReLogin"), "OnReLogin false 重新连接至聊天服失败!!!");
    EXPECT_EQ(Chat().Connections(), 0u);
    EXPECT_TRUE(Logged("NyxWebSocketCore onError"));
}

TEST_F(ChatLoopback, SilencedPingsLeadToADisconnectANewConnectionAndNothingAfterQuit) {
    ASSERT_TRUE(LoginAs("1001", true, 2));
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("ping") > 0; }, 30));
    Chat().AnswerPings(false);
    ASSERT_TRUE(StepUntilHeard("OnDisconnect", 120));
    Chat().AnswerPings(true);
    // The socket that the server left open is closed, and a new one logs in: the open socket counts as the login.
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") == 2; }, 60));
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_EQ(Handler().Count("OnDisconnect"), 1u);
    EXPECT_TRUE(StepUntil([] { return WsChatManager::Instance().CurrentLoginJid() == JidOf("1001") + "/desktop"; }, 30))
        << WsChatManager::Instance().CurrentLoginJid().value_or("");
    EXPECT_TRUE(Client().IsOnline());
    ASSERT_TRUE(StepUntil([&] { return Chat().ClientCount() == 1; }, 30));
    // The login ends with the server's session list merged.
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnSessionListInit true") == 2; }, 30));

    Client().QuitChat();
    const size_t heard = Handler().Events.size();
    StepFor(60, 0.25);
    EXPECT_EQ(Chat().Connections(), 2u);
    EXPECT_FALSE(Client().IsOnline());
    EXPECT_EQ(Handler().Events.size(), heard) << Base::Join("|", Handler().Events);
    EXPECT_EQ(Chat().ClientCount(), 0u);
}

// Answers that were on their way when the game quit its chat (the private history's sync after the login, a message's
// acknowledgement) come after the quit: the game hears nothing more of that login, its session list, the answers or
// the send's wait running out, and the message that the server took is kept once.
TEST_F(ChatLoopback, AnswersThatComeAfterTheGameQuitItsChatAreHeardByNobody) {
    // The player's own database, which the sync of private history fills.
    NYX::RealmManager::Instance().SetUserId("1001");
    Chat().HoldAnswers("sync_private_chat");
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Chat().HoldingAnswers("sync_private_chat") == 1; }, 30));
    Chat().HoldAnswers("chat");
    const TextPayloadVal hello = Text("hello 1002");
    Client().SendMessage(JidOf("1002"), MsgType::PeerToPeer, &hello, std::nullopt, nullptr, std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return Chat().HoldingAnswers("chat") == 1; }, 30));

    Client().QuitChat();
    const size_t heard = Handler().Events.size();
    Chat().ReleaseAnswers();
    StepFor(60, 0.25);
    EXPECT_EQ(Handler().Events.size(), heard) << Base::Join("|", Handler().Events);
    EXPECT_EQ(Chat().Kept("q9:1.2.3", "1001", "1002").size(), 1u);
    EXPECT_EQ(Chat().HoldingAnswers(), 0u);
}

// The bad network drops, delays and silences frames and cuts connections; however it ends, once it clears the client
// is back online on a connection that logged in, never waiting for ever on a dead one.
TEST_F(ChatLoopback, ABadNetworkForChatEndsConnectedAgainOnceItClears) {
    ASSERT_TRUE(LoginAs("1001", true, 2));
    Chat().SpoilFrames(60, 7);
    for (int i = 0; i < 20; ++i) {
        Client().GetStrangerSwitch();
        StepFor(2, 0.25);
    }
    Chat().SpoilFrames(0, 7);
    // At this share some ping goes unanswered or some connection is cut within twenty rounds. The game hears the first
    // as a disconnect and the second as a login again; a failed login stops the heartbeat, so after a cut whose new
    // login fails no ping is missed.
    EXPECT_TRUE(Handler().Has("OnDisconnect") || Handler().Has("OnReLogin")) << Base::Join("|", Handler().Events);
    ASSERT_TRUE(StepUntil([&] { return Client().IsOnline() && Chat().ClientCount() == 1; }, 120))
        << Base::Join("|", Handler().Events);
    EXPECT_GT(Chat().Connections(), 1u);
    const size_t answered = Handler().Count("OnGetStrangerSwitchCallBack");
    Client().GetStrangerSwitch();
    EXPECT_TRUE(StepUntil([&] { return Handler().Count("OnGetStrangerSwitchCallBack") > answered; }, 60));
    // Each request had one outcome, however its frame fared: an answer, late or not, or a failure once its connection
    // went or its wait ran out; none is heard twice, and none waits for ever.
    StepFor(static_cast<double>(WsChatManager::PendingAnswerMilliseconds) / 1000 + 10, 0.5);
    EXPECT_EQ(Handler().Count("OnGetStrangerSwitchCallBack"), 21u) << Base::Join("|", Handler().Events);
}

TEST_F(ChatLoopback, AnOversizedFrameIsDroppedAndTheConnectionStaysUsable) {
    ASSERT_TRUE(LoginAs("1001"));
    // Just over the limit, and far over it: neither costs the connection, or the same answer would come again after
    // every reconnect.
    for (const size_t length : {NYX::Chat::ChatLimits::MaxFrameBytes + 10, (size_t{64} << 20) + 10}) {
        Chat().Push("1001", Base::Json::Write(Base::ValueMap{
                                {"type", "chat"}, {"result", std::string(length, 'x')}, {"success", true}}));
    }
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    Chat().Push("1001", R"({"type":"chat","success":true,"msg_id":"x","result":)" + deep + "}");
    Client().GetStrangerSwitch();
    ASSERT_TRUE(StepUntilHeard("OnGetStrangerSwitchCallBack"));
    EXPECT_EQ(Handler().Last("OnGetStrangerSwitchCallBack"), "OnGetStrangerSwitchCallBack true true ");
    EXPECT_TRUE(Logged("dropped a frame longer than"));
    EXPECT_FALSE(Handler().Has("OnReceiveMessage"));
    EXPECT_EQ(Chat().ClientCount(), 1u);
    EXPECT_EQ(Chat().Connections(), 1u);
    EXPECT_FALSE(Handler().Has("OnReLogin"));
}

// A message that the proxy pushes twice, as a retry on its side or a frame repeated on the way does, is heard once: the
// game would show it twice and count it unread twice. The next message is heard as ever.
// A history kept and restored: the proxy keeps what it held then and what comes after, and never gives a dbid twice,
// so that a device that synced a message later forgotten cannot take a new one for it.
TEST_F(ChatLoopback, ARestoredHistoryHoldsWhatItKeptAndWhatCameAfterWithNoDbidGivenTwice) {
    ASSERT_TRUE(LoginAs("1001"));
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    const auto send = [&](const std::string& text) {
        const size_t acks = other.Count("chat_ack");
        other.Send(JidOf("1001"), text);
        return StepUntil([&] { return other.Count("chat_ack") == acks + 1; }, 30);
    };
    const auto kept = [&] {
        std::vector<std::pair<int64_t, std::string>> texts;
        for (const auto& [dbid, body] : Chat().Kept("q9:1.2.3", "1001", "1002")) {
            texts.emplace_back(dbid, TextOfBody(body));
        }
        return texts;
    };
    const DevServer::ChatServer::KeptHistory empty = Chat().Keep();
    ASSERT_TRUE(send("before"));
    const DevServer::ChatServer::KeptHistory mark = Chat().Keep();
    ASSERT_TRUE(send("forgotten"));
    const auto both = kept();
    ASSERT_EQ(both.size(), 2u);
    Chat().Restore(mark);
    EXPECT_EQ(kept(), (std::vector{both.front()}));
    ASSERT_TRUE(send("after"));
    const auto now = kept();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now.front(), both.front());
    EXPECT_EQ(now.back().second, "after");
    EXPECT_GT(now.back().first, both.back().first) << "A restored history gave a forgotten message's dbid again.";
    // What was kept stays as it was: the messages after it do not reach it.
    Chat().Restore(empty);
    EXPECT_TRUE(kept().empty());
    Chat().Restore(mark);
    EXPECT_EQ(kept(), (std::vector{both.front()}));
}

TEST_F(ChatLoopback, AMessagePushedTwiceIsHeardOnce) {
    ASSERT_TRUE(LoginAs("1001"));
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    // The first "chat" frame of a private message goes to its receiver, before the sender's own copy.
    Chat().SpoilSent("chat", DevServer::FrameSpoiling::Twice);
    other.Send(JidOf("1001"), "twice");
    other.Send(JidOf("1001"), "after");
    const auto texts = [&] {
        std::vector<std::string> heard;
        for (const ChatMessage& message : Handler().Received) {
            heard.push_back(message.payload && message.payload->textPayloadValue
                                ? message.payload->textPayloadValue->content.value_or("")
                                : "");
        }
        return heard;
    };
    ASSERT_TRUE(StepUntil([&] { return std::ranges::count(texts(), "after") == 1; }, 30)) << Base::Join("|", texts());
    EXPECT_EQ(Chat().SpoiledSent(), 1u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"twice", "after"}));
    EXPECT_EQ(Handler().Count("OnReceiveMessage"), 2u);
}

// The proxy's spoiling of a frame on its way out, on which the spoiled sweep's table of chat frames stands: each way
// changes the first frame of its kind alone, as a raw socket reads it, and the kinds it sent are named once each, by
// the frame's own type, never by what the spoiling made of it.
TEST_F(ChatLoopback, AFrameSpoiledOnItsWayOutIsTheFirstOfItsKindAloneAndEachKindSentIsNamedOnce) {
    ASSERT_TRUE(LoginAs("1001"));
    const struct {
        DevServer::FrameSpoiling Spoiling;
        const char* Heard;
    } cases[] = {
        {DevServer::FrameSpoiling::Twice, "chat_ack chat_ack chat_ack"},
        {DevServer::FrameSpoiling::UnknownKind, "no_such_kind chat_ack"},
        {DevServer::FrameSpoiling::InAList, "list chat_ack"},
        {DevServer::FrameSpoiling::Retyped, "7 chat_ack"},
        {DevServer::FrameSpoiling::Half, "no-json chat_ack"},
    };
    size_t spoiled = 0;
    for (const auto& each : cases) {
        Sender other("1002", Chat().Port());
        ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
        Chat().SpoilSent("chat_ack", each.Spoiling);
        // What the socket read after its login, but the copies of its own messages, by type.
        const auto heard = [&] {
            std::vector<std::string> types;
            for (const std::string& frame : other.m_Listener->Frames) {
                const std::optional<Base::Value> value = Base::Json::TryParse(frame);
                const Base::Value* type = value && value->IsMap() ? value->Find("type") : nullptr;
                const std::string name = !value            ? "no-json"
                                         : value->IsList() ? "list"
                                         : !type           ? "none"
                                         : type->IsText()  ? type->AsText()
                                         : type->IsInt()   ? std::to_string(type->AsInt())
                                                           : "other";
                if (name != "login" && name != "chat") {
                    types.push_back(name);
                }
            }
            return Base::Join(" ", types);
        };
        other.Send(JidOf("1001"), "first");
        other.Send(JidOf("1001"), "second");
        EXPECT_TRUE(StepUntil([&] { return heard() == each.Heard; }, 30)) << each.Heard << ": " << heard();
        EXPECT_EQ(Chat().SpoiledSent(), ++spoiled) << each.Heard;
    }
    const std::vector<std::string> sent = Chat().SentTypes();
    for (const char* kind : {"login", "chat", "chat_ack"}) {
        EXPECT_EQ(std::ranges::count(sent, kind), 1) << kind;
    }
    EXPECT_EQ(std::ranges::count(sent, "no_such_kind"), 0);
}

} // namespace
} // namespace Testing
