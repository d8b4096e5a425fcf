#include "ChatFixture.h"

#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

namespace Testing {
namespace {

using namespace NYX::Chat;

/// Records what the core asks of the session table.
class RecordingSessions final : public IChatSessionStore {
public:
    std::vector<std::string> Calls;
    void InitSessionList(const std::string& userName) override { Calls.push_back("Init " + userName); }
    bool HasSessionList() const override { return true; }
    void GetPrivateSessionListFromServer() override { Calls.push_back("FromServer"); }
    void UpdateSessionList(const ChatMessage& message) override {
        Calls.push_back("Message " + message.from.value_or(""));
    }
    void UpdateSessionList(const std::string& channelId) override { Calls.push_back("Room " + channelId); }
    std::optional<SessionMap> SessionList() const override { return SessionMap(); }
    bool RemoveSession(const std::string&) override { return false; }
    void DeleteSessionListFormServer(const std::vector<std::string>&) override {}
    std::vector<std::string> SessionListQueryLastMessage() override { return {}; }
};

/// A history store whose sync sends one request, as the device's store does once a login is told.
class SyncingHistory final : public IChatHistoryStore {
public:
    bool IsSyncOver() const override { return false; }
    void StoreReceived(const WsChatMessageContent&, const ChatMessage&) override {}
    void OnLogin() override {}
    void DeleteExpiredMessagesAsync() override {}
    void SyncChatHistoryFormServer() override {
        WsChatManager::Instance().SendMessage(R"({"type":"sync_private_chat","msg_id":"s1","content":"{}"})");
    }
    void DeleteDatabaseFile() override {}
    void GetPrivateChatHistoryFormDB(const std::string&, int64_t, int32_t,
                                     std::function<void(std::vector<ChatMessage>, std::string)>, bool) override {}
    std::optional<ChatMessage> LatestPrivateMessage(const std::string&) override { return std::nullopt; }
};

std::string Frame(std::string_view type, std::string_view id, const Base::Value& result, bool success = true,
                  int code = 0, std::string_view error = {}) {
    return Base::Json::Write(
        Base::ValueMap{{"type", std::string(type)},
                       {"msg_id", std::string(id)},
                       {"result", result.IsNull() || result.IsText() ? result : Base::Value(Base::Json::Write(result))},
                       {"success", success},
                       {"err_code", code},
                       {"err_msg", std::string(error)}});
}

class ChatCore : public SdkTest {
protected:
    ChatCore() {
        StartPump();
        EnableLogs();
        m_Core.SetTransport(m_Transport);
        m_Core.SetSessionStore(m_Sessions);
        m_Core.Init(m_Handler, ScratchDir(), 15, 0, true);
    }
    ~ChatCore() override {
        // The heartbeat and the reconnect state live for the run: the next test finds them as a fresh one would.
        ConnectionMgr::Instance().Quit();
        ConnectionMgr::Instance().Resume();
        HeartBeat::Instance().ClearHeartBeatFiredList();
        // The core lives for the run too: a later test that talks to a chat server finds the desktop socket and no
        // stores, as a new process would, not this test's scripted transport.
        m_Core.SetTransport(nullptr);
        m_Core.SetSessionStore(nullptr);
        m_Core.SetHistoryStore(nullptr);
    }

    void LogIn() {
        m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
        Settle();
        Receive(Frame("login", "l1", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
        Settle();
        Settle();
    }

    void Receive(const std::string& frame) { m_Transport->Listener->onMessageReceived(frame); }
    /// A login that the server's login frame refuses.
    void LogInRefused() {
        m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
        Settle();
        Receive(Frame("login", "l1", nullptr, false, 401, "bad token"));
        Settle();
        Settle();
        ASSERT_EQ(m_Handler->Events, std::vector<std::string>{"OnLogin false 连接至聊天服失败!!!"});
    }

    WsChatManager& m_Core = WsChatManager::Instance();
    std::shared_ptr<ScriptedTransport> m_Transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<RecordingSessions> m_Sessions = std::make_shared<RecordingSessions>();
    std::shared_ptr<RecordingChatHandler> m_Handler = std::make_shared<RecordingChatHandler>();
};

TEST_F(ChatCore, ARefusedLoginFrameTellsTheGameAndLeavesTheReconnectFree) {
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    EXPECT_EQ(m_Transport->Calls, std::vector<std::string>{"Login 1001"});
    Receive(Frame("login", "l1", nullptr, false, 401, "bad token"));
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnLogin false 连接至聊天服失败!!!"});
    EXPECT_FALSE(ConnectionMgr::Instance().IsReconnecting());
    EXPECT_EQ(ConnectionMgr::Instance().TaskType(), ReconnectType::Login);

    Receive(Frame("login", "l2", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Events.back(), "OnLogin true ");
    EXPECT_EQ(m_Core.UserName(), "gateway2|q9:1.2.3|1001");
    EXPECT_TRUE(ConnectionMgr::Instance().IsOnline());
    EXPECT_EQ(m_Sessions->Calls, (std::vector<std::string>{"Init gateway2|q9:1.2.3|1001", "FromServer"}));
}

TEST_F(ChatCore, AnOpenSocketThatCountsAsTheLoginIsNotLoggedInAgainByTheLoginFrame) {
    m_Transport->AtOpen = true;
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    m_Transport->Online = true;
    m_Transport->Listener->OnLoginSuccess(false, ReconnectType::Login);
    EXPECT_EQ(m_Core.CurrentLoginJid(), WsChatManager::CreatFullChatUserId("q9:1.2.3", "1001"));
    EXPECT_EQ(m_Core.UserName(), "gateway2|q9:1.2.3|1001");
    Settle();
    Receive(Frame("login", "l1", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Count("OnLogin true"), 1u);
    EXPECT_EQ(m_Core.CurrentLoginJid(), "gateway2|q9:1.2.3|1001@chat/desktop");
}

TEST_F(ChatCore, AnOpenReportedAfterTheLoginFrameKeepsTheJidTheServerNamed) {
    m_Transport->AtOpen = true;
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    m_Transport->Online = true;
    Receive(Frame("login", "l1", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
    m_Transport->Listener->OnLoginSuccess(false, ReconnectType::Login);
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Count("OnLogin true"), 1u);
    EXPECT_EQ(m_Core.CurrentLoginJid(), "gateway2|q9:1.2.3|1001@chat/desktop");
}

TEST_F(ChatCore, ALoginRefusedOnAnOpenSocketLetsItGoSoThatTheReconnectLogsInAfresh) {
    m_Transport->AtOpen = true;
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    m_Transport->Online = true;
    Receive(Frame("login", "l1", nullptr, false, 401, "bad token"));
    // The open, reported a turn late, comes after the socket was let go.
    m_Transport->Listener->OnLoginSuccess(false, ReconnectType::Login);
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnLogin false 连接至聊天服失败!!!"});
    EXPECT_EQ(m_Transport->Calls, (std::vector<std::string>{"Login 1001", "Disconnect"}));
    EXPECT_FALSE(ConnectionMgr::Instance().IsOnline());

    // The retry finds no socket online and connects again, instead of reporting the refused one as logged in.
    EXPECT_TRUE(StepUntil([&] { return m_Transport->Calls.size() == 3; }, 10));
    Settle();
    EXPECT_EQ(m_Transport->Calls.back(), "Login 1001");
    EXPECT_FALSE(m_Handler->Has("OnReLogin"));
}

TEST_F(ChatCore, TheGamesLoginDuringTheWaitBeforeARetryReplacesTheRetry) {
    ASSERT_NO_FATAL_FAILURE(LogInRefused());

    // The game logs in again a second after the refusal; its answer is slow, and the retry's five seconds pass.
    StepFor(1);
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    StepFor(10);
    EXPECT_EQ(m_Transport->Calls, (std::vector<std::string>{"Login 1001", "Disconnect", "Login 1001"}));

    Receive(Frame("login", "l2", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Count("OnLogin true"), 1u);
    EXPECT_FALSE(m_Handler->Has("OnReLogin"));
    EXPECT_FALSE(ConnectionMgr::Instance().IsReconnecting());
}

TEST_F(ChatCore, AMemberOfTextThatComesAsANumberRefusesItsFrameAndChangesNothing) {
    LogIn();
    const std::string me = "gateway2|q9:1.2.3|1001@chat/desktop";
    Receive(Frame("login", "l2", Base::ValueMap{{"jid", 5}}));
    Settle();
    Settle();
    EXPECT_EQ(m_Core.CurrentLoginJid(), me);
    EXPECT_EQ(m_Core.UserName(), "gateway2|q9:1.2.3|1001");
    EXPECT_EQ(m_Handler->Count("OnLogin"), 1u);

    const std::string body = R"({"payloadTypeInString":"text","payloadTypeInEnum":0})";
    Receive(Frame("chat", "m1",
                  Base::ValueMap{{"chat_type", "chat"}, {"sender_jid", 1002}, {"receiver_jid", me}, {"body", body}}));
    EXPECT_FALSE(m_Handler->Has("OnReceiveMessage"));

    const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue("hi", std::nullopt);
    (void)m_Core.SendMessage("gateway2|q9:1.2.3|1002@chat", MsgType::PeerToPeer, &text, std::nullopt, nullptr,
                             std::nullopt);
    const Base::Value sent = Base::Json::Parse(m_Transport->OfType("chat").back()["content"].AsText());
    EXPECT_EQ(sent["sender_jid"].AsText(), me);
}

TEST_F(ChatCore, ALoginWithoutAChatProxyToGoToIsRefusedBeforeAnythingIsSent) {
    NYX::Chat::ChatClient client(m_Handler, ScratchDir(), false, true, 15, 0);
    client.Login(10);
    Settle();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnLogin false serverurl error"});
    EXPECT_TRUE(m_Transport->Calls.empty());
}

TEST_F(ChatCore, FramesReachTheirAwaitingRequestByTypeAndId) {
    LogIn();
    int runs = 0;
    m_Core.AddStanzaCallback("x", [&](const std::string&) { ++runs; });
    HeartBeat::Instance().mReceiveStanzaUtcTime = 0;
    Receive(Frame("login", "x", Base::ValueMap{{"jid", "j@d"}}));
    Receive(R"({"type":"no_such_type","msg_id":"x"})");
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(HeartBeat::Instance().mReceiveStanzaUtcTime, 0);
    Receive(Frame("chat_ack", "x", ""));
    Receive(Frame("chat_ack", "x", ""));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Logged("dropped a second answer to x"));
    EXPECT_GT(HeartBeat::Instance().mReceiveStanzaUtcTime, 0);
}

/// Every kind of request, its answers and what the game hears of its success and of its failure (nothing, for a
/// sticky announcement), in each way that its answer may come twice or after the request ended: repeated, after its
/// connection was lost, after its time ran out (with only half a frame before), and asked while the connection is lost,
/// so that it is never sent.
TEST_F(ChatCore, EveryKindOfRequestHearsOneOutcomeThoughItsAnswerComesTwiceOrAfterItFailed) {
    const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue("hello", std::nullopt);
    const std::string world = "reserved|world";
    const std::string sticky =
        Base::Json::Write(Base::ValueMap{{"body", PayloadHelper::CreatePayload(&text, std::nullopt)->ToJson()}});
    struct Kind {
        const char* name;
        std::function<void()> ask;
        const char* sentType;
        std::vector<std::pair<const char*, Base::Value>> answers;
        std::string heard;
        std::string failed;
    };
    const std::vector<Kind> kinds = {
        {"send",
         [&] { m_Core.SendMessage(world, MsgType::PeerToGroup, &text, std::nullopt, nullptr, std::nullopt); },
         "chat",
         // The message's echo under its id comes first and is no answer.
         {{"chat", Base::ValueMap{{"chat_type", "PeerToGroup"}}}, {"chat_ack", ""}},
         "OnSendMessageComplete",
         "OnSendMessageFailed "},
        {"enter",
         [&] { m_Core.EnterMucRoom("reserved|a", "", false); },
         "presence",
         {{"presence", Base::ValueMap{{"muc_jid", "reserved|a"}}}},
         "OnEnterMucRoom reserved|a true",
         "OnEnterMucRoom reserved|a false"},
        {"leave",
         [&] { m_Core.LeaveMucRoom("reserved|a"); },
         "unpresence",
         {{"unpresence", Base::ValueMap{{"muc_jid", "reserved|a"}}}},
         "OnLeaveMucRoom reserved|a true",
         "OnLeaveMucRoom reserved|a false"},
        {"history",
         [&] { m_Core.GetHistoryMessage(world, 0, false, 10); },
         "muc_history",
         {{"muc_history", Base::ValueMap{{"jid", world}}}},
         "OnHistoryMessage " + world + " 0 true",
         "OnHistoryMessage " + world + " 0 false"},
        {"reference",
         [&] { m_Core.GetReferenceMessage(world, "12", 0, 10); },
         "chat_reply",
         {{"chat_reply", nullptr}},
         "OnReferenceMessage " + world + " 0 true",
         "OnReferenceMessage " + world + " 0 false"},
        {"sticky",
         [&] { m_Core.GetStickyAnnouncementMessage(world); },
         "get_topping_notice",
         {{"get_topping_notice", Base::ValueMap{{"muc_jid", world}, {"exist", true}, {"body_content", sticky}}}},
         "OnStickyAnnouncementMessage " + world + " 1 true",
         "OnStickyAnnouncementMessage " + world + " 0 false"},
        {"get stranger switch",
         [&] { m_Core.GetStrangerSwitch(); },
         "get_receive_stranger_chat_message_switch",
         {{"get_receive_stranger_chat_message_switch", Base::ValueMap{{"receive_stranger_chat_message", true}}}},
         "OnGetStrangerSwitchCallBack true true",
         "OnGetStrangerSwitchCallBack false"},
        {"set stranger switch",
         [&] { m_Core.SetStrangerSwitch(true); },
         "set_receive_stranger_chat_message_switch",
         {{"set_receive_stranger_chat_message_switch", ""}},
         "OnSetStrangerSwitchCallBack true",
         "OnSetStrangerSwitchCallBack false"},
        {"get black list",
         [&] { m_Core.GetBlackList(); },
         "get_black_list",
         {{"get_black_list", Base::ValueMap{{"black_list", Base::ValueList{"gateway2|q9:1.2.3|1002@chat"}}}}},
         "OnGetBlackListCallBack true 1002",
         "OnGetBlackListCallBack false"},
        {"add black list",
         [&] { m_Core.AddBlacklist("q9:1.2.3", {"1002"}); },
         "add_black_list",
         {{"add_black_list", ""}},
         "OnSetBlackListCallBack true",
         "OnSetBlackListCallBack false"},
    };
    enum class Way { Twice, AfterLoss, AfterTimeout, LostBeforeSent };
    const auto half = [](const std::string& frame) { return frame.substr(0, frame.size() / 2); };
    for (const Kind& kind : kinds) {
        for (const Way way : {Way::Twice, Way::AfterLoss, Way::AfterTimeout, Way::LostBeforeSent}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(static_cast<int>(way)));
            LogIn();
            m_Transport->Online = true;
            m_Handler->Events.clear();
            const size_t sent = m_Transport->OfType(kind.sentType).size();
            if (way == Way::LostBeforeSent) {
                m_Transport->Online = false;
                m_Transport->Listener->OnLoginFail(true, ReconnectType::None);
                Settle();
            }
            kind.ask();
            Settle();
            EXPECT_EQ(m_Transport->OfType(kind.sentType).size(), sent + (way == Way::LostBeforeSent ? 0 : 1));
            const std::string id = way == Way::LostBeforeSent
                                       ? std::string("never sent")
                                       : m_Transport->OfType(kind.sentType).back()["msg_id"].AsText();
            if (way == Way::AfterLoss) {
                m_Transport->Online = false;
                m_Transport->Listener->OnLoginFail(true, ReconnectType::None);
            } else if (way == Way::AfterTimeout) {
                Receive(half(Frame(kind.answers.back().first, id, kind.answers.back().second)));
                AdvanceClock(WsChatManager::PendingAnswerMilliseconds / 1000 + 1);
            }
            for (int round = 0; round < 2; ++round) {
                for (const auto& [type, result] : kind.answers) {
                    Receive(Frame(type, id, result));
                }
            }
            Settle();
            const bool fails = way != Way::Twice;
            EXPECT_EQ(m_Handler->Count(kind.heard), fails ? 0u : 1u) << Base::Join(" | ", m_Handler->Events);
            EXPECT_EQ(m_Handler->Count(kind.failed), fails && kind.name != std::string("sticky") ? 1u : 0u)
                << Base::Join(" | ", m_Handler->Events);
            EXPECT_EQ(m_Core.PendingAnswerCount(), 0u);
        }
    }
}

TEST_F(ChatCore, AFrameOfAnotherKindUnderARequestsIdIsDroppedAndTheRealAnswerStillEndsIt) {
    const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue("hello", std::nullopt);
    struct Kind {
        const char* Name;
        std::function<void()> Ask;
        const char* SentType;
        std::pair<const char*, Base::Value> Stray;
        std::pair<const char*, Base::Value> Answer;
        const char* Heard;
    };
    const Kind kinds[] = {
        {"send",
         [&] {
             m_Core.SendMessage("reserved|world", MsgType::PeerToGroup, &text, std::nullopt, nullptr, std::nullopt);
         },
         "chat",
         {"private_session", Base::ValueMap{{"sessions", Base::ValueList{}}}},
         {"chat_ack", ""},
         "OnSendMessageComplete"},
        {"get stranger switch",
         [&] { m_Core.GetStrangerSwitch(); },
         "get_receive_stranger_chat_message_switch",
         {"get_black_list", Base::ValueMap{{"black_list", Base::ValueList{"gateway2|q9:1.2.3|1002@chat"}}}},
         {"get_receive_stranger_chat_message_switch", Base::ValueMap{{"receive_stranger_chat_message", true}}},
         "OnGetStrangerSwitchCallBack true true"},
        {"get black list",
         [&] { m_Core.GetBlackList(); },
         "get_black_list",
         {"get_receive_stranger_chat_message_switch", Base::ValueMap{{"receive_stranger_chat_message", false}}},
         {"get_black_list", Base::ValueMap{{"black_list", Base::ValueList{"gateway2|q9:1.2.3|1002@chat"}}}},
         "OnGetBlackListCallBack true 1002"},
    };
    LogIn();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        m_Handler->Events.clear();
        kind.Ask();
        Settle();
        const std::string id = m_Transport->OfType(kind.SentType).back()["msg_id"].AsText();
        Receive(Frame(kind.Stray.first, id, kind.Stray.second));
        Settle();
        EXPECT_EQ(m_Handler->Events, std::vector<std::string>{});
        EXPECT_TRUE(Logged(std::string("dropped a ") + kind.Stray.first + " frame under " + id));
        Receive(Frame(kind.Answer.first, id, kind.Answer.second));
        Settle();
        ASSERT_EQ(m_Handler->Events.size(), 1u);
        EXPECT_EQ(m_Handler->Count(kind.Heard), 1u) << m_Handler->Events.front();
        EXPECT_EQ(m_Core.PendingAnswerCount(), 0u);
    }
}

TEST_F(ChatCore, AnswersInAnotherOrderThanTheirRequestsReachEachItsOwn) {
    LogIn();
    m_Core.GetStrangerSwitch();
    m_Core.SetStrangerSwitch(false);
    m_Core.GetBlackList();
    Settle();
    const std::vector<Base::Value> sent = {m_Transport->OfType("get_receive_stranger_chat_message_switch").back(),
                                           m_Transport->OfType("set_receive_stranger_chat_message_switch").back(),
                                           m_Transport->OfType("get_black_list").back()};
    m_Handler->Events.clear();
    Receive(Frame("get_black_list", sent[2]["msg_id"].AsText(), Base::ValueMap{{"black_list", Base::ValueList{}}}));
    Receive(Frame("set_receive_stranger_chat_message_switch", sent[1]["msg_id"].AsText(), ""));
    Receive(Frame("get_receive_stranger_chat_message_switch", sent[0]["msg_id"].AsText(),
                  Base::ValueMap{{"receive_stranger_chat_message", true}}));
    EXPECT_EQ(m_Handler->Events,
              (std::vector<std::string>{"OnGetBlackListCallBack true  ", "OnSetStrangerSwitchCallBack true false ",
                                        "OnGetStrangerSwitchCallBack true true "}));
}

TEST_F(ChatCore, OnlyARefusalForAMutedSenderReachesTheGame) {
    LogIn();
    for (const auto& [code, heard] : {std::pair{405, 1u}, std::pair{500, 0u}}) {
        const size_t before = m_Handler->Count("OnSendMessageFailedWithMute");
        Receive(Frame("chat", "m", nullptr, false, code, "refused"));
        EXPECT_EQ(m_Handler->Count("OnSendMessageFailedWithMute"), before + heard) << code;
    }
}

TEST_F(ChatCore, AMutedSendSettlesOnceWithTheMessageItWasWhetherOrNotAnAcknowledgementFollows) {
    LogIn();
    const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue("hello", std::nullopt);
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged);
        m_Handler->Events.clear();
        const std::string id =
            m_Core.SendMessage("reserved|world", MsgType::PeerToGroup, &text, std::nullopt, nullptr, std::nullopt);
        Receive(Frame("chat", id, nullptr, false, 405, "you are muted"));
        if (acknowledged) {
            Receive(Frame("chat_ack", id, nullptr, false, 405, "you are muted"));
        }
        Receive(Frame("chat", id, nullptr, false, 405, "you are muted"));
        EXPECT_EQ(m_Handler->Count("OnSendMessageFailedWithMute"), 1u);
        EXPECT_FALSE(m_Handler->Has("OnSendMessageFailed "));
        EXPECT_FALSE(m_Handler->Has("OnSendMessageComplete"));
        ASSERT_EQ(m_Handler->Muted.size(), acknowledged ? 2u : 1u);
        EXPECT_EQ(m_Handler->Muted.back().id, id);
        EXPECT_EQ(m_Handler->Muted.back().payload->textPayloadValue->content, "hello");
    }
}

TEST_F(ChatCore, AnswersThatNeverComeFailAndTheTableIsBoundedByFailingTheOldest) {
    LogIn();
    std::vector<std::pair<std::string, int64_t>> heard;
    const auto record = [&heard](const std::string& frame) {
        const Base::Value value = Base::Json::Parse(frame);
        heard.emplace_back(value["msg_id"].AsText(), value["err_code"].AsInt());
    };
    m_Core.AddStanzaCallback("old", record);
    AdvanceClock(WsChatManager::PendingAnswerMilliseconds / 1000 + 1);
    m_Core.AddStanzaCallback("new", record);
    EXPECT_EQ(m_Core.PendingAnswerCount(), 1u);
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int64_t>>{{"old", 504}}));
    for (size_t index = 0; index < WsChatManager::MaxPendingAnswers + 10; ++index) {
        m_Core.AddStanzaCallback("id" + std::to_string(index), record);
    }
    EXPECT_EQ(m_Core.PendingAnswerCount(), WsChatManager::MaxPendingAnswers);
    // "new" and the first ten made room, each failing once.
    ASSERT_EQ(heard.size(), 12u);
    EXPECT_EQ(heard[1], (std::pair<std::string, int64_t>{"new", 503}));
    EXPECT_EQ(heard.back(), (std::pair<std::string, int64_t>{"id9", 503}));
}

TEST_F(ChatCore, ARequestToASilentServerFailsAtItsWaitThoughNoFrameComes) {
    LogIn();
    HeartBeat::Instance().StopHeartBeat();
    m_Handler->Events.clear();
    m_Core.GetStrangerSwitch();
    Settle();
    ASSERT_EQ(m_Transport->OfType("get_receive_stranger_chat_message_switch").size(), 1u);
    StepFor(WsChatManager::PendingAnswerMilliseconds / 1000 - 5);
    EXPECT_FALSE(m_Handler->Has("OnGetStrangerSwitchCallBack"));
    EXPECT_TRUE(StepUntil([&] { return m_Handler->Has("OnGetStrangerSwitchCallBack false"); }, 10));
    EXPECT_EQ(m_Handler->Count("OnGetStrangerSwitchCallBack"), 1u);
    EXPECT_EQ(m_Core.PendingAnswerCount(), 0u);
    // Once nothing is awaited, nothing looks at the deadlines.
    StepFor(2);
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer("TimerId_Chat_PendingAnswers"));
}

TEST_F(ChatCore, HistoryAnswersReportRefusalsAndReadAMissingListAsEmpty) {
    LogIn();
    const std::string room = "reserved|world";
    m_Core.GetHistoryMessage(room, 0, false, 10);
    Receive(Frame("muc_history", m_Transport->LastId(), nullptr, false, 500, "busy"));
    EXPECT_EQ(m_Handler->Events.back(), "OnHistoryMessage " + room + " 0 false busy");
    m_Core.GetHistoryMessage(room, 0, false, 10);
    Receive(Frame("muc_history", m_Transport->LastId(), Base::ValueMap{{"jid", room}}));
    EXPECT_EQ(m_Handler->Events.back(), "OnHistoryMessage " + room + " 0 true ");
    m_Core.GetReferenceMessage(room, "12", 0, 10);
    Receive(Frame("chat_reply", m_Transport->LastId(), nullptr));
    EXPECT_EQ(m_Handler->Events.back(), "OnReferenceMessage " + room + " 0 true ");
}

TEST_F(ChatCore, ARefusedRoomEntryOpensNoSession) {
    LogIn();
    m_Sessions->Calls.clear();
    m_Core.EnterMucRoom("reserved|closed", "", false);
    Receive(Frame("presence", m_Transport->LastId(), Base::ValueMap{{"muc_jid", "reserved|closed"}}, false, 403, "no"));
    m_Core.EnterMucRoom("reserved|open", "", false);
    Receive(Frame("presence", m_Transport->LastId(), Base::ValueMap{{"muc_jid", "reserved|open"}}));
    EXPECT_EQ(m_Sessions->Calls, std::vector<std::string>{"Room reserved|open"});
    EXPECT_EQ(m_Handler->Count("OnEnterMucRoom reserved|closed false no"), 1u);

    // A refusal that names no room is told of the room asked for.
    for (const Base::Value& result : {Base::Value(), Base::Value(Base::ValueMap{{"muc_jid", ""}})}) {
        m_Core.EnterMucRoom("reserved|gone", "", false);
        Receive(Frame("presence", m_Transport->LastId(), result, false, 404, "no such room"));
    }
    EXPECT_EQ(m_Handler->Count("OnEnterMucRoom reserved|gone false no such room"), 2u);
    EXPECT_EQ(m_Sessions->Calls, std::vector<std::string>{"Room reserved|open"});
}

TEST_F(ChatCore, ARoomEntryOrLeaveIsAnsweredOnceForTheRoomAskedForThoughTheAnswerNamesNoneOrComesTwice) {
    LogIn();
    m_Sessions->Calls.clear();
    struct Case {
        bool enter;
        bool success;
        const char* heard;
    };
    for (const Case& c :
         {Case{true, true, "OnEnterMucRoom reserved|a true "}, Case{true, false, "OnEnterMucRoom reserved|a false no"},
          Case{false, true, "OnLeaveMucRoom reserved|a true "},
          Case{false, false, "OnLeaveMucRoom reserved|a false "}}) {
        SCOPED_TRACE(c.heard);
        m_Handler->Events.clear();
        if (c.enter) {
            m_Core.EnterMucRoom("reserved|a", "", false);
        } else {
            m_Core.LeaveMucRoom("reserved|a");
        }
        const std::string id = m_Transport->LastId();
        Receive(Frame(c.enter ? "presence" : "unpresence", id, Base::ValueMap{{"muc_jid", ""}}, c.success,
                      c.success ? 0 : 403, c.success ? "" : "no"));
        Receive(Frame(c.enter ? "presence" : "unpresence", id, Base::ValueMap{{"muc_jid", "reserved|a"}}, c.success,
                      c.success ? 0 : 403, c.success ? "" : "no"));
        EXPECT_EQ(m_Handler->Events, std::vector<std::string>{c.heard});
    }
    // Only the entry that was let in opens a conversation.
    EXPECT_EQ(m_Sessions->Calls, std::vector<std::string>{"Room reserved|a"});
}

TEST_F(ChatCore, NoticesAreForTheCurrentCharacterAndMailGroupNoticesCarryTheGroup) {
    LogIn();
    Base::ValueList raised;
    NYX::V3SDKManager::Instance().RegisterEvent(
        NYX::V3SDKManager::V3EventType::NewMailToGroup, [&](const Base::ValueList& args) { raised = args; }, this);
    const auto notice = [](const std::string& to, const Base::Value& mail) {
        const std::string body = Base::Json::Write(Base::ValueMap{
            {"payloadTypeInString", "mail"}, {"payloadTypeInEnum", 5}, {"mailAnnouncePayloadValue", mail}});
        return Frame("notify", "", Base::ValueMap{{"from", "mail"}, {"to", to}, {"body", body}});
    };
    const Base::ValueMap group{
        {"message_type", "NewMailToGroup"}, {"need_copy_mail_group_id", 7}, {"need_copy_mail_group_type", 2}};
    Receive(notice("1002", group));
    EXPECT_TRUE(raised.empty());
    Receive(notice("1001", nullptr));
    EXPECT_TRUE(raised.empty());
    Receive(notice("1001", group));
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].AsList(), (Base::ValueList{7, 2}));
    NYX::V3SDKManager::Instance().UnregisterEvent(NYX::V3SDKManager::V3EventType::NewMailToGroup, this);
}

TEST_F(ChatCore, APushedMessageWhoseBodyIsNoPayloadIsDroppedWithoutASession) {
    LogIn();
    m_Sessions->Calls.clear();
    const std::string record = Base::Json::Write(
        Base::ValueMap{{"chat_type", "chat"}, {"sender_jid", "gateway2|q9|7@d"}, {"body", R"(["no","payload"])"}});
    Receive(Frame("chat", "p", record));
    EXPECT_FALSE(m_Handler->Has("OnReceiveMessage"));
    EXPECT_TRUE(m_Sessions->Calls.empty());
}

TEST_F(ChatCore, AnAnswerToAnyPingClearsEveryUnansweredOne) {
    HeartBeat& beat = HeartBeat::Instance();
    beat.AddHeartBeatFiredId("a");
    beat.AddHeartBeatFiredId("b");
    beat.AddHeartBeatFiredId("a");
    EXPECT_EQ(beat.GetFiredIdsSnapshot(), "a,b");
    beat.RemoveHeartBeatFiredId("z");
    EXPECT_EQ(beat.GetFiredCount(), 0u) << "any answer shows the connection alive";
    beat.AddHeartBeatFiredId("a");
    beat.AddHeartBeatFiredId("b");
    beat.RemoveHeartBeatFiredId("b");
    EXPECT_EQ(beat.GetFiredCount(), 0u);
}

TEST_F(ChatCore, SilenceCountsAsLossOnlyPastTheIntervalInSecondsAndTheDeadSocketIsClosedFirst) {
    LogIn();
    m_Transport->Online = true;
    m_Transport->Calls.clear();
    HeartBeat& beat = HeartBeat::Instance();
    beat.AddHeartBeatFiredId("p1");
    beat.mReceiveStanzaUtcTime = NYX::CommonUtil::CurrentTimeMillis() - 5000;
    beat.HeartBeatEventHandler();
    Settle();
    EXPECT_FALSE(m_Handler->Has("OnDisconnect"));
    EXPECT_TRUE(m_Transport->Calls.empty());

    beat.AddHeartBeatFiredId("p1");
    beat.mReceiveStanzaUtcTime = NYX::CommonUtil::CurrentTimeMillis() - 16000;
    beat.HeartBeatEventHandler();
    Settle();
    EXPECT_TRUE(m_Handler->Has("OnDisconnect"));
    EXPECT_EQ(m_Transport->Calls, (std::vector<std::string>{"Disconnect", "Connect HeartBeat auto"}));
}

TEST_F(ChatCore, AClockSetBackHidesALostConnectionForNoMoreThanAnInterval) {
    LogIn();
    m_Transport->Online = true;
    m_Transport->Calls.clear();
    HeartBeat& beat = HeartBeat::Instance();
    beat.AddHeartBeatFiredId("p1");
    // The last answer came an hour later than the clock, set back since, now says.
    beat.mReceiveStanzaUtcTime = NYX::CommonUtil::CurrentTimeMillis() + 3'600'000;
    beat.HeartBeatEventHandler();
    Settle();
    EXPECT_FALSE(m_Handler->Has("OnDisconnect"));

    AdvanceClock(beat.HeartBeatInterval() + 1);
    beat.AddHeartBeatFiredId("p2");
    beat.HeartBeatEventHandler();
    Settle();
    EXPECT_TRUE(m_Handler->Has("OnDisconnect"));
}

TEST_F(ChatCore, TheForegroundStartsNoHeartbeatBeforeALoginOrAfterTheChatWasQuit) {
    using Event = NYX::V3SDKManager::V3EventType;
    (void)HeartBeat::Instance();
    NYX::V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    Settle();
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    LogIn();
    EXPECT_TRUE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    ConnectionMgr::Instance().Quit();
    NYX::V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    Settle();
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ConnectionMgr::_netCheckTimerId));
    EXPECT_FALSE(ConnectionMgr::Instance().IsOnline());
}

TEST_F(ChatCore, TheForegroundAfterARefusedLoginStartsNoHeartbeat) {
    using Event = NYX::V3SDKManager::V3EventType;
    ASSERT_NO_FATAL_FAILURE(LogInRefused());
    NYX::V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterBackground);
    Settle();
    NYX::V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    Settle();
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));

    // Once a login holds, the foreground brings the heartbeat back.
    Receive(Frame("login", "l2", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
    Settle();
    Settle();
    NYX::V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterBackground);
    Settle();
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    NYX::V3SDKManager::Instance().FireEvent(Event::OnApplicationEnterForeground);
    Settle();
    EXPECT_TRUE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    EXPECT_EQ(m_Handler->Events.size(), 2u);
}

TEST_F(ChatCore, ALoginOutcomeArrivingAfterTheChatWasQuitBringsNothingBack) {
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    // The socket opened while the game was quitting the chat; its report comes a turn late.
    m_Transport->Online = true;
    ConnectionMgr::Instance().Quit();
    m_Transport->Listener->OnLoginSuccess(false, ReconnectType::Login);
    Settle();
    Settle();
    EXPECT_FALSE(ConnectionMgr::Instance().IsOnline());
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(HeartBeat::mHeartBeatTimerId));
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ConnectionMgr::_netCheckTimerId));
    EXPECT_TRUE(m_Sessions->Calls.empty());
    // A send on the dead socket afterwards is no failed relogin either.
    m_Transport->Listener->OnLoginFail(true, ReconnectType::Login);
    Settle();
    EXPECT_TRUE(m_Handler->Events.empty()) << m_Handler->Events.front();
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ConnectionMgr::_reconnectTimerId));

    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    Settle();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnLogin true "});
    EXPECT_TRUE(ConnectionMgr::Instance().IsOnline());
}

TEST_F(ChatCore, TheClientMakesMessagesAndBodiesAndAnswersWhatThisChatDoesNotOfferAtOnce) {
    const ChatClient client(m_Handler, ScratchDir(), false, true, 15, 0);
    for (const std::optional<std::string>& given : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const ChatMessage made =
            client.CreateChatMessage(given, "a", "b", std::nullopt, MsgType::PeerToPeer, 42, "h7", "9", std::nullopt);
        EXPECT_EQ(made.id.value_or("").size(), 22u);
        EXPECT_EQ(made.dbid, "");
        EXPECT_EQ(made.tid, "9");
        EXPECT_EQ(made.historyId, "h7");
        EXPECT_EQ(made.timeStamp, 42);
        EXPECT_FALSE(made.messageSubType);
    }
    EXPECT_EQ(client.CreateChatMessage("m1", "a", "b", std::nullopt, MsgType::PeerToGroup, 0, {}, {}, {}).id, "m1");

    const TextPayloadVal text = client.CreateTextPayloadValue(std::nullopt, "en", std::nullopt);
    const ImagePayloadVal image = client.CreateImagePayloadValue("u", "title", std::nullopt);
    const AudioPayloadVal audio = client.CreateAudioPayloadValue("u", std::nullopt, "said", std::nullopt);
    const VideoPayloadVal video = client.CreateVideoPayloadValue("clip");
    const UserDefinedPayloadVal custom = client.CreateUserDefinedPayloadValue("data", std::nullopt);
    struct Case {
        const PayloadValueBase* Value;
        const char* Type;
        PayloadType Code;
    };
    for (const Case& c : {Case{&text, "text", PayloadType::TextType}, Case{&image, "image", PayloadType::ImageType},
                          Case{&audio, "audio", PayloadType::AudioType}, Case{&video, "video", PayloadType::VideoType},
                          Case{&custom, "userdefined", PayloadType::UserdefinedType}}) {
        const std::optional<Payload> body = client.CreatePayload(c.Value, "{}");
        ASSERT_TRUE(body) << c.Type;
        EXPECT_EQ(body->payloadTypeInString, c.Type);
        EXPECT_EQ(body->payloadTypeInEnum, c.Code) << c.Type;
    }
    const auto body = [&](const PayloadValueBase& value) { return *client.CreatePayload(&value, std::nullopt); };
    EXPECT_EQ(body(text).textPayloadValue->content, "");
    EXPECT_EQ(body(text).textPayloadValue->sourceLanguage, "en");
    EXPECT_EQ(body(image).imagePayloadValue->title, "title");
    EXPECT_EQ(body(audio).audioPayloadValue->content, "said");
    EXPECT_EQ(body(video).videoPayloadValue->mediaUrl, "clip");
    EXPECT_EQ(body(custom).userDefinedPayloadValue->data, "data");
    EXPECT_FALSE(body(custom).textPayloadValue);

    const auto refused = [](const auto& task) {
        ASSERT_TRUE(task.IsCompleted());
        const auto reply = task.Result();
        EXPECT_FALSE(reply.Replied);
        EXPECT_EQ(reply.ErrorCode, 2001);
        EXPECT_EQ(reply.ErrorMsg, "websocket chat not support this method");
        EXPECT_FALSE(reply.Data);
    };
    const std::vector<std::string> users{"1002"};
    refused(client.GetBlackedUsersAsync());
    refused(client.AddBlackUsersAsync(users));
    refused(client.DeleteBlackUsersAsync(users));
    refused(client.CleanBlackUsersAsync());
    refused(client.GetFriendsAsync());
    refused(client.AddFriendsAsync(users));
    refused(client.DeleteFriendsAsync(users));
    refused(client.CleanFriendsAsync());
    refused(client.GetSessionsListAsync());
    refused(client.DeleteSessionAsync(users));
    EXPECT_TRUE(m_Transport->Sent.empty());

    (void)client.GetPrivateSessionList();
    EXPECT_TRUE(Logged("chat=>GetSessionList msgType:PeerToPeer"));
}

TEST_F(ChatCore, TheApplicationsQuitEventReleasesTheTransport) {
    LogIn();
    m_Transport->Calls.clear();
    NYX::V3SDKManager::Instance().FireEvent(std::string("OnApplicationQuit"));
    Settle();
    EXPECT_EQ(m_Transport->Calls, std::vector<std::string>{"Release"});
}

TEST_F(ChatCore, TheGameHearsOfTheLoginBeforeAnyMessagePushedRightAfterIt) {
    const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue("hi", std::nullopt);
    const std::string record =
        Base::Json::Write(Base::ValueMap{{"chat_type", "chat"},
                                         {"sender_jid", "gateway2|q9:1.2.3|1002@chat/desktop"},
                                         {"receiver_jid", "gateway2|q9:1.2.3|1001@chat/desktop"},
                                         {"body", PayloadHelper::CreatePayload(&text, std::nullopt)->ToJson()}});
    // The login told by the login frame, and by the open socket before it.
    for (const bool atOpen : {false, true}) {
        SCOPED_TRACE(atOpen);
        m_Handler->Events.clear();
        m_Transport->Online = false;
        m_Transport->AtOpen = atOpen;
        m_Core.Login("q9:1.2.3", atOpen ? "1003" : "1001", "token", "127.0.0.1", 7666, 10);
        Settle();
        m_Transport->Online = true;
        if (atOpen) {
            m_Transport->Listener->OnLoginSuccess(false, ReconnectType::Login);
        }
        Receive(Frame("login", "l1", Base::ValueMap{{"jid", "gateway2|q9:1.2.3|1001@chat/desktop"}}));
        Receive(Frame("chat", "p1", record));
        Receive(Frame("chat", "p2", record));
        Settle();
        Settle();
        std::vector<std::string> heard;
        std::ranges::copy_if(m_Handler->Events, std::back_inserter(heard), [](const std::string& event) {
            return event.starts_with("OnLogin") || event.starts_with("OnReceiveMessage");
        });
        EXPECT_EQ(heard, (std::vector<std::string>{"OnLogin true ", "OnReceiveMessage", "OnReceiveMessage"}));
    }
}

TEST_F(ChatCore, ARefusalJustAfterTheOpenIsHeardOnceAndWhatTheLoginQueuedIsNotSent) {
    const auto history = std::make_shared<SyncingHistory>();
    m_Core.SetHistoryStore(history);
    m_Transport->AtOpen = true;
    m_Transport->FailOfflineSends = true;
    m_Core.Login("q9:1.2.3", "1001", "token", "127.0.0.1", 7666, 10);
    Settle();
    m_Transport->Online = true;
    // The open is reported and queues the login's sync and its report to the game; the refusal comes before either
    // has run.
    m_Transport->Listener->OnLoginSuccess(false, ReconnectType::Login);
    Receive(Frame("login", "l1", nullptr, false, 401, "bad token"));
    Settle();
    Settle();
    StepFor(1);
    m_Core.SetHistoryStore(nullptr);
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnLogin false 连接至聊天服失败!!!"});
    EXPECT_TRUE(m_Transport->OfType("sync_private_chat").empty());

    // A send of the game's own while offline, after that failure, tells it nothing more either; a request hears its
    // own failure at once, and once.
    m_Core.SendMessage(R"({"type":"get_stranger_switch","msg_id":"g1"})");
    Settle();
    EXPECT_EQ(m_Handler->Events.size(), 1u);
    m_Core.GetStrangerSwitch();
    Settle();
    StepFor(130);
    Settle();
    ASSERT_EQ(m_Handler->Events.size(), 2u);
    EXPECT_THAT(m_Handler->Events[1], testing::StartsWith("OnGetStrangerSwitchCallBack false"));
    EXPECT_EQ(m_Core.PendingAnswerCount(), 0u);
    EXPECT_TRUE(m_Transport->Sent.empty());
}

TEST_F(ChatCore, AnAnswerTooLongToTakeFailsTheRequestItAnswersAndAMessageTooLongIsNotSent) {
    LogIn();
    m_Core.GetHistoryMessage("reserved|world", 0, false, 10);
    const std::string id = m_Transport->LastId();
    const std::string head = R"({"game_id":null,"type":"muc_history","msg_id":")" + id +
                             R"(","content":null,"result":"{\"chat_record\":[{\"body\":\"xxxx)";
    // One that answers nothing awaited is dropped with a log line; the awaited one fails its request, once.
    m_Transport->Listener->OnOversizedFrame(R"({"type":"muc_history","msg_id":"nobody","result":"x)", "x\"}");
    EXPECT_FALSE(m_Handler->Has("OnHistoryMessage"));
    m_Transport->Listener->OnOversizedFrame(head, R"(xxx\",\"dbid\":77}]}","success":true})");
    EXPECT_EQ(m_Handler->Count("OnHistoryMessage reserved|world 0 false"), 1u) << m_Handler->Events.back();

    const TextPayloadVal huge =
        PayloadHelper::CreateTextPayloadValue(std::string(ChatLimits::MaxFrameBytes, 'x'), std::nullopt);
    const size_t sent = m_Transport->Sent.size();
    const size_t filed = m_Sessions->Calls.size();
    const std::string refused =
        m_Core.SendMessage("reserved|world", MsgType::PeerToGroup, &huge, std::nullopt, nullptr, std::nullopt);
    Settle();
    EXPECT_EQ(m_Transport->Sent.size(), sent);
    EXPECT_TRUE(m_Handler->Has("OnSendMessageFailed " + refused + " The message is too long"))
        << m_Handler->Events.back();
    // A message never sent opens no conversation.
    EXPECT_EQ(m_Sessions->Calls.size(), filed);
}

} // namespace

// A message is heard once though the proxy pushes it again in the same run; a run that starts afresh (the chat made
// again in one process, as a test or a restart of the game's chat does) hears it as a new process would.
TEST_F(ChatCore, AMessagePushedAgainIsHeardOncePerRun) {
    LogIn();
    const std::string me = "gateway2|q9:1.2.3|1001@chat/desktop";
    const std::string body =
        R"({"payloadTypeInString":"text","payloadTypeInEnum":0,"textPayloadValue":{"content":"hi"}})";
    const auto push = [&](const char* id) {
        Receive(Frame("chat", id,
                      Base::ValueMap{{"chat_type", "chat"},
                                     {"sender_jid", "gateway2|q9:1.2.3|1002@chat"},
                                     {"receiver_jid", me},
                                     {"dbid", 7},
                                     {"body", body}}));
        Settle();
    };
    push("m1");
    push("m2");
    EXPECT_EQ(m_Handler->Count("OnReceiveMessage"), 1u);
    m_Core.Init(m_Handler, ScratchDir(), 15, 0, true);
    LogIn();
    push("m3");
    EXPECT_EQ(m_Handler->Count("OnReceiveMessage"), 2u);
}

} // namespace Testing
