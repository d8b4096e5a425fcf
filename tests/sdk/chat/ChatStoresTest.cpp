#include "ChatFixture.h"

#include "base/async/Threads.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Time.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/ChatSessionStore.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/storage/RealmManager.h"
#include "support/main/Folders.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/sdk/JournalWriteRefused.h"
#include "support/sdk/LockCallRefused.h"
#include "support/sdk/SdkTest.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace Testing {
namespace {

using namespace NYX::Chat;

constexpr const char* Self = "gateway2|q9|7@chat";
constexpr const char* Friend = "gateway2|q9|8@chat";

ChatMessage TextMessage(const std::string& from, const std::string& to, int64_t ticks, const std::string& text) {
    ChatMessage message;
    message.from = from;
    message.to = to;
    message.dbid = std::to_string(ticks);
    message.messageType = MsgType::PeerToPeer;
    message.timeStamp = ticks;
    const TextPayloadVal value = PayloadHelper::CreateTextPayloadValue(text, std::nullopt);
    message.payload = PayloadHelper::CreatePayload(&value, std::nullopt);
    return message;
}

ChatMessageDataBaseModel Row(int64_t dbid, int64_t ticks, const std::string& from = Friend,
                             const std::string& to = Self) {
    return {std::to_string(dbid), "0", ticks, from, to, "", TextMessage(from, to, ticks, "m").payload->ToJson(), "",
            "PeerToPeer"};
}

Base::ValueMap Record(int64_t dbid) {
    return {{"chat_type", "chat"},
            {"dbid", dbid},
            {"message_publish_time", int64_t{1'700'000'000'000} + dbid % 1000},
            {"tid", 0},
            {"sender_jid", Friend},
            {"receiver_jid", Self},
            {"body", TextMessage(Friend, Self, 0, "synced").payload->ToJson()}};
}

std::string Page(const std::string& id, const Base::ValueList& records, bool finished, bool success = true) {
    return Base::Json::Write(
        Base::ValueMap{{"type", "sync_private_chat"},
                       {"msg_id", id},
                       {"result", Base::Json::Write(Base::ValueMap{{"chat_record", records}, {"finished", finished}})},
                       {"success", success},
                       {"err_code", 0},
                       {"err_msg", ""}});
}

class ChatStores : public SdkTest {
protected:
    ChatStores() {
        StartPump();
        EnableLogs();
        m_Core.SetTransport(m_Transport);
        m_Core.SetSessionStore(m_Sessions);
        m_Core.SetHistoryStore(m_History);
        // The chat's character is the user whose database the tests use, whatever an earlier test left.
        ChatCharacter("7");
        m_Core.SetLoginJid(std::string(Self) + "/desktop");
        // The database's folder is found once for the run, and its file stays open: each test starts with none.
        NYX::RealmManager::Instance().SetUserId("7");
        NYX::RealmManager::Instance().DeleteRealmInstance();
    }

    /// The chat's character becomes `id`, as the game's chat login for it names it; the connect it begins is left
    /// there, as a run starts afresh.
    void ChatCharacter(const std::string& id) {
        m_Transport->Online = false;
        m_Core.Login("q9:1.2.3", id, "token-" + id, "127.0.0.1", 1, 10);
        Settle();
        ASSERT_EQ(m_Core.CharacterId(), id);
        m_Transport->Online = true;
        m_Core.Init(m_Handler, ScratchDir(), 15, 0, true);
    }
    [[nodiscard]] std::string SessionFile() const { return ScratchDir().string() + "/sessionList_gateway2_q9_7"; }
    void Store(std::vector<ChatMessageDataBaseModel> rows) {
        bool done = false;
        m_History->AddPrivateChatToDB(std::move(rows), [&] { done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; }, 10));
    }
    /// The "content" of the last sync request.
    [[nodiscard]] Base::Value LastSync() const {
        const auto syncs = m_Transport->OfType("sync_private_chat");
        return syncs.empty() ? Base::Value() : Base::Json::Parse(syncs.back()["content"].AsText());
    }
    void Answer(const std::string& frame) {
        m_Core.OnReceiveStanza(frame);
        Settle();
        Settle();
    }
    /// The server's answer to the login's fetch of its private sessions, which names none.
    void AnswerSessionFetch() {
        m_Sessions->GetPrivateSessionListFromServer();
        const std::string id = m_Transport->OfType("private_session").back()["msg_id"].AsText();
        Answer(Base::Json::Write(Base::ValueMap{{"type", "private_session"}, {"msg_id", id}, {"result", nullptr}}));
    }

    /// The private sessions of the tests of their latest messages, and the dbid of the newest stored with each.
    const std::vector<std::pair<std::string, std::string>> m_Peers = {
        {"gateway2|q9|10@chat", "30"}, {Friend, "31"}, {"gateway2|q9|9@chat", "32"}};
    /// The history holds a newer message with each peer than its session, and a room's session has none.
    void StoreNewerThanTheSessions() {
        std::vector<ChatMessageDataBaseModel> rows;
        for (const auto& [peer, dbid] : m_Peers) {
            rows.push_back(Row(std::stoll(dbid) - 10, std::stoll(dbid) - 10, peer));
            rows.push_back(Row(std::stoll(dbid), std::stoll(dbid), peer));
        }
        Store(rows);
    }
    void OpenStaleSessions() {
        m_Sessions->InitSessionList("gateway2|q9|7");
        for (const auto& [peer, dbid] : m_Peers) {
            m_Sessions->UpdateSessionList(TextMessage(peer, Self, 1, "old"));
        }
        m_Sessions->UpdateSessionList(std::string("reserved|room"));
        m_Handler->Events.clear();
    }
    /// Whether each private session's latest message is the newest the history holds with its peer, and the room's
    /// session is as it was.
    void ExpectTheHistorysLatestMessages() const {
        const SessionMap sessions = m_Sessions->SessionList().value_or(SessionMap());
        for (const auto& [peer, dbid] : m_Peers) {
            ASSERT_TRUE(sessions.contains(peer)) << peer;
            EXPECT_TRUE(sessions.at(peer).hasLatestMessage) << peer;
            EXPECT_EQ(sessions.at(peer).latestMessage.dbid, dbid) << peer;
        }
        ASSERT_TRUE(sessions.contains("reserved|room"));
        EXPECT_FALSE(sessions.at("reserved|room").hasLatestMessage);
    }

    /// A new store syncs from a server that holds three messages, a page of two at a time, and hears a fourth live once
    /// the sync is over: each lands, once, whatever the disk refused on the way, and within `within` seconds of the
    /// clock when it is given.
    void ExpectEveryMessageLands(std::optional<double> within = std::nullopt) {
        // The longest the store may go quiet, asking nothing, while its retries wait: four minutes of the clock.
        constexpr double LongestQuiet = 240;
        const double began = Engine::Time::RealTimeAsDouble();
        const std::vector<std::string> all = {"1001", "1002", "1003", "1004"};
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history = std::make_shared<ChatHistoryStore>(m_Core);
        m_Core.SetHistoryStore(history);
        history->SetSyncPageCount(2);
        // The server's private history: the last message comes once the sync is over, and is heard live too.
        std::vector<int64_t> server = {1001, 1002, 1003};
        // The sync requests not yet answered, read from the frames sent since.
        size_t read = m_Transport->Sent.size();
        std::vector<Base::Value> asked;
        const auto ask = [&] {
            for (; read < m_Transport->Sent.size(); ++read) {
                if (Base::Value frame = Base::Json::Parse(m_Transport->Sent[read]);
                    frame["type"].AsText() == "sync_private_chat") {
                    asked.push_back(std::move(frame));
                }
            }
            return !asked.empty();
        };
        const auto stored = [&] {
            std::vector<std::string> dbids;
            try {
                for (const ChatMessageDataBaseModel& row : history->GetPrivateMessageWithTimeDesc()) {
                    dbids.push_back(row.Dbid);
                }
            } catch (const std::exception&) {
                // No database yet, or a read refused: it is tried again a while later.
            }
            std::ranges::sort(dbids);
            return dbids;
        };
        std::vector<std::string> kept;
        bool landed = false;
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        bool heard = false;
        const auto whole = [&] {
            if (heard && history->IsSyncOver() && history->BufferedCount() == 0) {
                kept = stored();
                landed = kept == all;
            }
            return landed;
        };
        while (StepUntil([&] { return ask() || whole() || (!heard && history->IsSyncOver()); }, LongestQuiet, 0.25) &&
               !landed) {
            if (!asked.empty()) {
                // As the server answers: the records after the start, a page at a time.
                const Base::Value request = asked.front();
                asked.erase(asked.begin());
                const Base::Value content = Base::Json::Parse(request["content"].AsText());
                Base::ValueList records;
                for (const int64_t dbid : server) {
                    if (dbid > content["start"].AsInt() && std::ssize(records) < content["count"].AsInt()) {
                        records.push_back(Record(dbid));
                    }
                }
                const bool finished = records.empty() || records.back().AsMap().Find("dbid")->AsInt() == server.back();
                Answer(Page(request["msg_id"].AsText(), records, finished));
            } else if (!heard) {
                heard = true;
                server.push_back(1004);
                WsChatMessageContent live;
                live.Body = TextMessage(Friend, Self, 0, "live").payload->ToJson();
                live.Dbid = 1004;
                history->StoreReceived(live, TextMessage(Friend, Self, 1004, "live"));
            }
        }
        // Judged by the last look of the loop: one more read here could meet the refusal itself.
        EXPECT_TRUE(heard);
        EXPECT_TRUE(landed) << "stored: " << testing::PrintToString(kept);
        if (within) {
            EXPECT_LE(Engine::Time::RealTimeAsDouble() - began, *within);
        }
    }

    WsChatManager& m_Core = WsChatManager::Instance();
    std::shared_ptr<ScriptedTransport> m_Transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<ChatSessionStore> m_Sessions = std::make_shared<ChatSessionStore>(m_Core);
    std::shared_ptr<ChatHistoryStore> m_History = std::make_shared<ChatHistoryStore>(m_Core);
    std::shared_ptr<RecordingChatHandler> m_Handler = std::make_shared<RecordingChatHandler>();
};

TEST_F(ChatStores, SessionLinesEscapeTheirFieldsAndReadBack) {
    SessionInfo info = SessionInfo::CreateSessionInfo(TextMessage(Friend, Self, 42, "a b"), std::string("meta"));
    const std::string line = ChatSessionStore::SerializeSessionInfo("gateway2|q9|8@chat", info, false);
    EXPECT_TRUE(line.starts_with("gateway2%7cq9%7c8%40chat\t%7b%22latestMessage%22%3a%7b%22id%22%3anull"));
    EXPECT_NE(line.find("a+b"), std::string::npos);
    EXPECT_TRUE(line.ends_with("\tFalse"));
    EXPECT_EQ(line.find('\n'), std::string::npos);

    const SessionRecord back = ChatSessionStore::DeserializeSessionInfo(line);
    ASSERT_TRUE(back.Success);
    EXPECT_EQ(back.Id, "gateway2|q9|8@chat");
    EXPECT_FALSE(back.Deleted);
    ASSERT_TRUE(back.Info && back.Info->hasLatestMessage);
    EXPECT_EQ(back.Info->latestMessage.timeStamp, 42);
    EXPECT_EQ(back.Info->latestMessage.payload->textPayloadValue->content, "a b");
    EXPECT_EQ(back.Info->meta, "meta");
    // Any case of digits reads back, a '+' is a space and an escaped one a '+', and a broken escape stays as it is.
    EXPECT_EQ(ChatSessionStore::DeserializeSessionInfo("x%2Bq%7Cz+%zz%4\tnull\tFalse").Id, "x+q|z %zz%4");

    struct Case {
        std::string Line;
        bool Success;
        bool Deleted;
        bool Logged;
    };
    for (const Case& c : {Case{"a\tnull", false, false, false}, Case{"", false, false, false},
                          Case{"a\t%7bbroken\tFalse", false, false, true}, Case{"a\tnull\t+tRUE+", true, true, false},
                          Case{"a\tnull\tmaybe", false, false, true}}) {
        ClearLog();
        const SessionRecord record = ChatSessionStore::DeserializeSessionInfo(c.Line);
        EXPECT_EQ(record.Success, c.Success) << c.Line;
        EXPECT_EQ(record.Deleted, c.Deleted) << c.Line;
        EXPECT_EQ(Logged("deserialize sessionInfo fail!"), c.Logged) << c.Line;
    }
}

TEST_F(ChatStores, LoginMergesTheFileCompactsItAndOffersPrivateSessionsOncePerRun) {
    const auto line = [](const std::string& id, int64_t ticks, bool deleted = false) {
        const std::optional<SessionInfo> info =
            deleted ? std::nullopt
            : ticks ? std::optional(SessionInfo::CreateSessionInfo(TextMessage(id, Self, ticks, "t"), std::nullopt))
                    : std::optional(SessionInfo::CreateSessionInfo(std::nullopt));
        return ChatSessionStore::SerializeSessionInfo(id, info, deleted) + "\n";
    };
    Base::File::WriteAtomic(SessionFile(), line(Friend, 20) + line(Friend, 10) + line("gateway2|q9|9@chat", 5) +
                                               line("gateway2|q9|9@chat", 0, true) + line("reserved|room", 0) +
                                               "garbage\n" + line("gateway2|q9|10@chat", 0));

    m_Sessions->InitSessionList("gateway2|q9|7");
    EXPECT_EQ(m_Sessions->SessionFilePath(), SessionFile());
    ASSERT_TRUE(StepUntil([&] { return m_Sessions->SessionListUploaded(); }, 10));
    const SessionMap sessions = *m_Sessions->SessionList();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions.at(Friend).latestMessage.timeStamp, 20);
    EXPECT_FALSE(sessions.contains("gateway2|q9|9@chat"));

    const std::vector<std::string> lines = Base::Split(Base::File::ReadText(SessionFile()), '\n');
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "");
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_TRUE(lines[index].ends_with("\tFalse")) << lines[index];
    }
    const auto offers = m_Transport->OfType("sync_private_session");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(Base::Json::Parse(offers[0]["content"].AsText())["sync_private_session"],
              Base::Value(Base::ValueList{"gateway2|q9|10@chat", Friend}));

    m_Sessions->InitSessionList("gateway2|q9|7");
    Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(10));
    Settle();
    EXPECT_EQ(m_Transport->OfType("sync_private_session").size(), 1u);
    EXPECT_EQ(m_Sessions->SessionList()->size(), 3u);
}

TEST_F(ChatStores, MessagesFileUnderThePeersBareIdAndOnlyNewerOnesAdvanceTheSession) {
    m_Sessions->InitSessionList("gateway2|q9|7");
    // The player's own message, from his jid with its resource, belongs to the receiver.
    m_Sessions->UpdateSessionList(TextMessage(std::string(Self) + "/desktop", Friend, 100, "mine"));
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnSessionListUpdate"});
    m_Sessions->UpdateSessionList(TextMessage(std::string(Friend) + "/phone", Self, 200, "newer"));
    m_Sessions->UpdateSessionList(TextMessage(Friend, Self, 150, "older"));
    m_Sessions->UpdateSessionList(ChatMessage{});
    EXPECT_EQ(m_Handler->Events,
              (std::vector<std::string>{"OnSessionListUpdate", std::string("OnSessionUpdate ") + Friend}));
    const SessionMap sessions = *m_Sessions->SessionList();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions.at(Friend).latestMessage.payload->textPayloadValue->content, "newer");
}

TEST_F(ChatStores, TheServersSessionListIsMergedAndAnAnswerWithoutOneStillEndsTheInit) {
    // Before any login, a room entered still gets its session.
    m_Sessions->UpdateSessionList(std::string("reserved|room"));
    EXPECT_EQ(m_Sessions->SessionList()->size(), 1u);

    const auto answer = [&](const Base::Value& result) {
        m_Sessions->GetPrivateSessionListFromServer();
        const std::string id = m_Transport->OfType("private_session").back()["msg_id"].AsText();
        Answer(Base::Json::Write(Base::ValueMap{{"type", "private_session"}, {"msg_id", id}, {"result", result}}));
    };
    answer(Base::Json::Write(Base::ValueMap{{"private_session_list", Base::ValueList{Friend}}}));
    answer(nullptr);
    answer(Base::Json::Write(Base::ValueMap{}));
    EXPECT_EQ(m_Handler->Count("OnSessionListInit true"), 3u);
    EXPECT_EQ(m_Sessions->SessionList()->size(), 2u);
    EXPECT_TRUE(m_Sessions->SessionList()->contains(Friend));
}

TEST_F(ChatStores, DeletingAsksTheServerOnlyWithAPrivateIdAndAppendsADeleteLine) {
    m_Sessions->InitSessionList("gateway2|q9|7");
    m_Sessions->UpdateSessionList(std::string("reserved|room"));
    m_Sessions->DeleteSessionListFormServer({"reserved|room"});
    EXPECT_TRUE(m_Transport->OfType("delete_private_session").empty());
    m_Sessions->DeleteSessionListFormServer({Friend, "reserved|room"});
    const auto deletes = m_Transport->OfType("delete_private_session");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(Base::Json::Parse(deletes[0]["content"].AsText())["delete_private_session"],
              Base::Value(Base::ValueList{Friend, "reserved|room"}));

    EXPECT_TRUE(m_Sessions->RemoveSession("reserved|room"));
    EXPECT_FALSE(m_Sessions->RemoveSession("reserved|room"));
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(Base::File::ReadText(SessionFile()), "reserved%7croom\tnull\tTrue\n");
}

// As a device's user, to whom rights count: a session file in the data folder whose rights, or whose folders' rights up
// to the data folder, were taken from their owner is read at the login, and its conversations are all there.
TEST_F(ChatStores, TheSessionFileIsReadWhenItsRightsOrItsFoldersWereTakenFromItsOwner) {
    namespace fs = std::filesystem;
    const fs::path data = Engine::Application::PersistentDataPath();
    m_Core.Init(m_Handler, (data / "chat").string(), 15, 0, true);
    const std::string file = (data / "chat/sessionList_gateway2_q9_7").string();
    if (!Testing::ProcessRole().empty()) {
        m_Sessions->InitSessionList("gateway2|q9|7");
        ASSERT_EQ(m_Sessions->SessionFilePath(), file);
        ASSERT_TRUE(StepUntil([&] { return m_Sessions->SessionListUploaded(); }, 10));
        EXPECT_TRUE(m_Sessions->SessionList().value_or(SessionMap()).contains(Friend));
        return;
    }
    const std::pair<const char*, std::function<void()>> harms[] = {
        {"the file", [&] { fs::permissions(file, fs::perms::none); }},
        {"every folder up to the data folder",
         [&] {
             fs::permissions(data / "chat", fs::perms::none);
             fs::permissions(data, fs::perms::none);
         }},
    };
    for (const auto& [what, harm] : harms) {
        SCOPED_TRACE(what);
        fs::create_directories(data / "chat");
        Base::File::WriteAtomic(
            file, ChatSessionStore::SerializeSessionInfo(
                      Friend, SessionInfo::CreateSessionInfo(TextMessage(Friend, Self, 20, "t"), std::nullopt), false) +
                      "\n");
        harm();
        EXPECT_EQ(Testing::RunUnprivileged(std::string("at mode 000: ") + what), 0);
    }
}

// The session file over a folder, then on a full disk: the login still reads and compacts it, and a deletion is held,
// read in the file's stead, and on the disk once there is space, so that a kill then keeps the conversation deleted.
TEST_F(ChatStores, TheSessionFileOverAFolderOrOnAFullDiskLosesNoDeletion) {
    std::filesystem::create_directories(SessionFile() + "/in");
    m_Sessions->InitSessionList("gateway2|q9|7");
    ASSERT_TRUE(StepUntil([&] { return m_Sessions->SessionListUploaded(); }, 10));
    EXPECT_TRUE(std::filesystem::is_directory(SessionFile() + ".damaged/in"));
    EXPECT_EQ(Base::File::ReadText(SessionFile()), "");

    m_Sessions->UpdateSessionList(std::string(Friend));
    {
        const NoSpace full;
        EXPECT_TRUE(m_Sessions->RemoveSession(Friend));
        ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_TRUE(Base::KeptFile::IsHeld(SessionFile()));
        // Another login of this run reads the held deletion.
        m_Sessions->UpdateSessionList(std::string(Friend));
        ASSERT_TRUE(m_Sessions->UpdateSession());
        EXPECT_FALSE(m_Sessions->SessionList()->contains(Friend));
        AdvanceClock(2 * Engine::KeptWrites::RetrySeconds);
        EXPECT_EQ(Base::File::ReadText(SessionFile()), "");
    }
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_FALSE(Base::KeptFile::IsHeld(SessionFile()));
    EXPECT_EQ(Base::File::ReadText(SessionFile()), "gateway2%7cq9%7c8%40chat\tnull\tTrue\n");
}

TEST_F(ChatStores, SyncPagesFollowTheNewestDbidBeyond32BitsAndEndWhenAPageBringsNothingNew) {
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    EXPECT_EQ(LastSync(), Base::Value(Base::ValueMap{{"start", 0}, {"count", 20}}));

    const int64_t big = int64_t{3'000'000'000};
    Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {Record(big), Record(big + 1)},
                false));
    ASSERT_TRUE(StepUntil([&] { return m_Transport->OfType("sync_private_chat").size() == 2; }, 10));
    EXPECT_EQ(LastSync()["start"].AsInt(), big + 1);

    // The same message again moves nothing: stored once, one failure logged, and no third request.
    ClearLog();
    Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {Record(big + 1)}, false));
    StepFor(0.5);
    EXPECT_EQ(m_Transport->OfType("sync_private_chat").size(), 2u);
    EXPECT_EQ(std::ranges::count_if(
                  LogEntries(),
                  [](const auto& entry) { return entry.Message.find("Failed to add message: ") != std::string::npos; }),
              1);
    EXPECT_FALSE(m_History->IsSyncOver());

    // A page that says it failed but carries records and no error text is stored like any other.
    m_History->SyncChatHistoryFormServer();
    Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {Record(big + 2)}, true, false));
    ASSERT_TRUE(StepUntil([&] { return m_History->IsSyncOver(); }, 10));
    EXPECT_EQ(m_History->GetPrivateMessageWithTimeDesc().size(), 3u);
}

TEST_F(ChatStores, TheNextPageStartsAfterTheHighestDbidThoughARecordIsDatedLaterThanTheOnesAfterIt) {
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    const auto lastId = [&] { return m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(); };
    // The server's clock stepped back after the first record: it is dated after the ones that follow it.
    Base::ValueMap early = Record(10);
    early.Set("message_publish_time", int64_t{1'700'000'900'000});
    Answer(Page(lastId(), {early, Record(11), Record(12)}, false));
    ASSERT_TRUE(StepUntil([&] { return m_Transport->OfType("sync_private_chat").size() == 2; }, 10));
    EXPECT_EQ(LastSync()["start"].AsInt(), 12);

    // A frame of another kind under the sync's id is no end of it.
    Answer(Base::Json::Write(Base::ValueMap{{"type", "private_session"},
                                            {"msg_id", lastId()},
                                            {"result", ""},
                                            {"success", true},
                                            {"err_code", 0},
                                            {"err_msg", ""}}));
    EXPECT_FALSE(m_History->IsSyncOver());
    Answer(Page(lastId(), {Record(13)}, false));
    ASSERT_TRUE(StepUntil([&] { return m_Transport->OfType("sync_private_chat").size() == 3; }, 10));
    EXPECT_EQ(LastSync()["start"].AsInt(), 13);
    Answer(Page(lastId(), {}, true));
    ASSERT_TRUE(StepUntil([&] { return m_History->IsSyncOver(); }, 10));
    EXPECT_EQ(m_History->GetPrivateMessageWithTimeDesc().size(), 4u);
}

TEST_F(ChatStores, TheLatestMessageIsTheNewestStoredWhateverTheDevicesClockSays) {
    // The stored times are the server's; the device's calendar is a day behind it.
    const int64_t now = Base::DateTime::UtcNow().Ticks();
    const int64_t day = int64_t{864'000'000'000};
    Store({Row(1, now - day), Row(2, now + day)});
    const std::optional<ChatMessage> latest = m_History->LatestPrivateMessage(Friend);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->dbid, "2");
}

TEST_F(ChatStores, ReceivedMessagesWaitForTheSyncAndADeleteDropsThoseHeldAndIsAcknowledged) {
    m_History->OnLogin();
    const auto content = [](int64_t dbid) {
        WsChatMessageContent wire;
        wire.Body = TextMessage(Friend, Self, 0, "live").payload->ToJson();
        wire.Dbid = dbid;
        return wire;
    };
    m_History->StoreReceived(content(1), TextMessage(Friend, Self, 1, "live"));
    EXPECT_EQ(m_History->BufferedCount(), 1u);

    m_History->DeleteDatabaseFile();
    EXPECT_EQ(m_History->BufferedCount(), 0u);
    const auto acks = m_Transport->OfType("clear_private_chat_notify_ack");
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0]["content"], Base::Value(""));
    EXPECT_FALSE(acks[0]["msg_id"].AsText().empty());

    m_History->StoreReceived(content(2), TextMessage(Friend, Self, 2, "after the delete"));
    m_History->SyncChatHistoryFormServer();
    Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {}, true));
    ASSERT_TRUE(StepUntil([&] { return m_History->GetPrivateMessageWithTimeDesc().size() == 1; }, 10));
    EXPECT_EQ(m_History->GetPrivateMessageWithTimeDesc()[0].Dbid, "2");
    EXPECT_EQ(m_History->BufferedCount(), 0u);

    // A later login syncs again before stored history is trusted.
    m_History->OnLogin();
    EXPECT_FALSE(m_History->IsSyncOver());
}

// A message received after the sync, which a full disk kept from the database, waits in memory with those that follow
// for the next sync, which asks for it again: stored behind a later one, it would never be asked for.
TEST_F(ChatStores, AReceivedMessageTheDiskRefusedIsAskedForAgainByTheNextSync) {
    const auto content = [](int64_t dbid) {
        WsChatMessageContent wire;
        wire.Body = TextMessage(Friend, Self, 0, "live").payload->ToJson();
        wire.Dbid = dbid;
        return wire;
    };
    const auto sync = [&](const Base::ValueList& records) {
        m_History->OnLogin();
        m_History->SyncChatHistoryFormServer();
        Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), records, true));
        ASSERT_TRUE(StepUntil([&] { return m_History->IsSyncOver(); }, 10));
    };
    ASSERT_NO_FATAL_FAILURE(sync({Record(4)}));
    {
        const NoSpace full;
        m_History->StoreReceived(content(5), TextMessage(Friend, Self, 5, "live"));
        ASSERT_TRUE(StepUntil([&] { return !m_History->IsSyncOver(); }, 10));
    }
    m_History->StoreReceived(content(6), TextMessage(Friend, Self, 6, "live"));
    StepFor(0.5);
    EXPECT_EQ(m_History->BufferedCount(), 2u);
    EXPECT_EQ(m_History->GetPrivateMessageWithTimeDesc().size(), 1u);

    ASSERT_NO_FATAL_FAILURE(sync({Record(5), Record(6)}));
    EXPECT_EQ(LastSync()["start"].AsInt(), 4);
    ASSERT_TRUE(StepUntil([&] { return m_History->GetPrivateMessageWithTimeDesc().size() == 3; }, 10));
}

// A full disk refuses the store at the sync's start, then a page, then a message that arrived after the sync: each
// time the sync runs again in the same login once there is space, from the newest stored, and the history lands.
TEST_F(ChatStores, WhatAFullDiskRefusedIsSyncedAgainInTheSameLoginOnceThereIsSpace) {
    const auto syncs = [&] { return m_Transport->OfType("sync_private_chat").size(); };
    const auto answer = [&](const Base::ValueList& records) {
        Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), records, true));
    };
    m_History->OnLogin();
    {
        const NoSpace full;
        m_History->SyncChatHistoryFormServer();
        // The database cannot even be made: nothing is asked, and a retry while the disk stays full asks nothing.
        StepFor(ChatHistoryStore::StoreRetrySeconds + 1);
        EXPECT_EQ(syncs(), 0u);
    }
    ASSERT_TRUE(StepUntil([&] { return syncs() == 1; }, 4 * ChatHistoryStore::StoreRetryLongestSeconds));
    EXPECT_EQ(LastSync()["start"].AsInt(), 0);
    {
        const NoSpace full;
        answer({Record(1), Record(2)});
        StepFor(0.5);
    }
    EXPECT_FALSE(m_History->IsSyncOver());
    ASSERT_TRUE(StepUntil([&] { return syncs() == 2; }, 4 * ChatHistoryStore::StoreRetryLongestSeconds));
    EXPECT_EQ(LastSync()["start"].AsInt(), 0);
    answer({Record(1), Record(2)});
    ASSERT_TRUE(StepUntil([&] { return m_History->IsSyncOver(); }, 10));
    EXPECT_EQ(m_History->GetPrivateMessageWithTimeDesc().size(), 2u);

    WsChatMessageContent live;
    live.Body = TextMessage(Friend, Self, 0, "live").payload->ToJson();
    live.Dbid = 3;
    {
        const NoSpace full;
        m_History->StoreReceived(live, TextMessage(Friend, Self, 3, "live"));
        ASSERT_TRUE(StepUntil([&] { return !m_History->IsSyncOver(); }, 10));
    }
    ASSERT_TRUE(StepUntil([&] { return syncs() == 3; }, 4 * ChatHistoryStore::StoreRetryLongestSeconds));
    EXPECT_EQ(LastSync()["start"].AsInt(), 2);
    answer({Record(3)});
    ASSERT_TRUE(StepUntil([&] { return m_History->GetPrivateMessageWithTimeDesc().size() == 3; }, 10));
    EXPECT_EQ(m_History->BufferedCount(), 0u);
}

// One write of the database's journal refused, for want of space or by a failing disk, wherever it comes: in the
// database's making, in a page of the sync, or in a message that arrives after it. What the refused transaction held is
// kept nowhere, and the sync asks for it again once the store may take it, so that every message lands, once.
TEST_F(ChatStores, OneRefusedWriteOfTheJournalWhereverItComesLosesNoMessage) {
    for (const int error : {ENOSPC, EIO}) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE("write " + std::to_string(at) + " of the journal refused: " + std::strerror(error));
            const JournalWriteRefused refused(at, error);
            ASSERT_NO_FATAL_FAILURE(ExpectEveryMessageLands());
            if (!JournalWriteRefused::Met()) {
                break;
            }
        }
    }
}

// A disk that stays full a while refuses eight writes of the journal in a row, wherever the first comes: the sync runs
// again soon after each, asking for what the device lacks, so that every message lands, once, within the minute a game
// waits; waits that grew to a minute each would take minutes.
TEST_F(ChatStores, EightRefusedWritesOfTheJournalInARowWhereverTheyBeginLandWithinAMinute) {
    for (int at = 1;; ++at) {
        SCOPED_TRACE("writes " + std::to_string(at) + " to " + std::to_string(at + 7) + " of the journal refused");
        const JournalWriteRefused refused(at, ENOSPC, 8);
        ASSERT_NO_FATAL_FAILURE(ExpectEveryMessageLands(60));
        if (!JournalWriteRefused::Met()) {
            break;
        }
    }
}

// One byte-range lock call on the database refused, wherever it comes, as a failing disk or a file system that cannot
// lock refuses it: taking a lock for a read or a write, or letting one go after it. The store is left sound, the
// sync asks again for what did not land, and every message lands, once.
TEST_F(ChatStores, OneRefusedLockCallWhereverItComesLosesNoMessage) {
    for (const bool unlock : {false, true}) {
        for (const int error : {EIO, ENOLCK, EAGAIN}) {
            for (int at = 1;; ++at) {
                SCOPED_TRACE(std::string(unlock ? "unlock " : "lock ") + std::to_string(at) +
                             " refused: " + std::strerror(error));
                const LockCallRefused refused(at, error, unlock);
                ASSERT_NO_FATAL_FAILURE(ExpectEveryMessageLands());
                if (!LockCallRefused::Met()) {
                    // The count beyond the day's last call ends the loop; a day with no call at all refused nothing.
                    EXPECT_GT(at, 1) << "no lock call came to refuse";
                    break;
                }
            }
        }
    }
}

// A store refused for what lasts is not synced again in the login, and one line says why; a full disk, which passes, is
// (above). So is a chat logged in as a character while no database user is signed in: nothing names a database to keep
// its history in. Once what refused it is mended, the next login syncs again.
TEST_F(ChatStores, ASyncTheStoreRefusesForWhatLastsIsNotTriedAgainInTheLogin) {
    const std::string file = NYX::RealmManager::GetWritableOsLocation() + "/nyx/database/7.realm";
    struct Case {
        const char* name;
        std::function<void()> refuse;
        std::string why;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"a database that a later build wrote",
         [&] {
             sqlite3* later = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &later), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(later, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(later);
         },
         "The database was written with the later schema version 2.",
         [] { NYX::RealmManager::Instance().DeleteRealmInstance(); }},
        {"no database user signed in", [] { NYX::RealmManager::Instance().SetUserId(""); },
         "No database user is signed in to keep the private history in.",
         [] { NYX::RealmManager::Instance().SetUserId("7"); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        each.refuse();
        ClearLog();
        m_Transport->Sent.clear();

        m_History->OnLogin();
        m_History->SyncChatHistoryFormServer();
        EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId));
        StepFor(4 * ChatHistoryStore::StoreRetryLongestSeconds);
        EXPECT_TRUE(m_Transport->OfType("sync_private_chat").empty());
        EXPECT_EQ(std::ranges::count_if(LogEntries(),
                                        [](const LogEntry& entry) {
                                            return entry.Message.find("SyncChatHistoryFormServer error:") !=
                                                   std::string::npos;
                                        }),
                  1);
        EXPECT_TRUE(
            Logged("the sync is not tried again until the next login, as what refused it does not pass: " + each.why));
        EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId));

        each.mend();
        m_History->OnLogin();
        m_History->SyncChatHistoryFormServer();
        EXPECT_EQ(m_Transport->OfType("sync_private_chat").size(), 1u);
    }
}

// A database whose damage is found after this login's sync had ended into it: set aside, and the sync runs again from
// the start into the new one.
TEST_F(ChatStores, ADatabaseFoundDamagedAfterTheSyncEndedIsSyncedAgainFromTheStart) {
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {Record(1)}, true));
    ASSERT_TRUE(StepUntil([&] { return m_History->IsSyncOver(); }, 10));
    ASSERT_EQ(m_History->GetPrivateMessageWithTimeDesc().size(), 1u);

    NYX::RealmManager::Instance().CloseAllRealms();
    const std::string file = NYX::RealmManager::GetWritableOsLocation() + "/nyx/database/7.realm";
    Base::File::Delete(file + ".damaged");
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, "UPDATE ChatMessageDataBaseModel SET Body = ''", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);

    EXPECT_TRUE(m_History->GetPrivateMessageWithTimeDesc().empty());
    EXPECT_TRUE(Base::File::Exists(file + ".damaged"));
    EXPECT_FALSE(m_History->IsSyncOver());
    ASSERT_TRUE(StepUntil([&] { return m_Transport->OfType("sync_private_chat").size() == 2; }, 10));
    EXPECT_EQ(LastSync()["start"].AsInt(), 0);
}

TEST_F(ChatStores, HistoryGivesTheNewestCountOfTheRangeOldestFirst) {
    std::vector<ChatMessageDataBaseModel> rows;
    for (int64_t index = 1; index <= 10; ++index) {
        rows.push_back(Row(index, index * 100, index % 2 ? Friend : std::string(Friend) + "/phone"));
    }
    rows.push_back(Row(99, 150, "gateway2|q9|9@chat"));
    Store(rows);

    const auto dbids = [&](int64_t ticks, int32_t count, bool isBefore) {
        std::vector<std::string> found;
        m_History->GetPrivateChatHistoryFormDB(
            Friend, ticks, count,
            [&](std::vector<ChatMessage> messages, const std::string& failure) {
                EXPECT_EQ(failure, "");
                for (const ChatMessage& message : messages) {
                    found.push_back(*message.dbid);
                }
            },
            isBefore);
        return found;
    };
    EXPECT_EQ(dbids(800, 5, true), (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    EXPECT_EQ(dbids(800, 0, true), std::vector<std::string>{"8"});
    EXPECT_EQ(dbids(800, 5, false), (std::vector<std::string>{"8", "9", "10"}));
    EXPECT_EQ(dbids(200, 5, false), (std::vector<std::string>{"6", "7", "8", "9", "10"}));
    EXPECT_EQ(m_History->LatestPrivateMessage(Friend)->dbid, "10");
}

// A history read from the device that the disk refused, here its lock call, is told to the game as a failure in the
// store's words, not as an empty history; the next read, which the disk takes, gives the messages.
TEST_F(ChatStores, AHistoryReadTheDiskRefusedIsToldAsTheDisksFailure) {
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    Answer(Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {Record(1), Record(2)}, true));
    ASSERT_TRUE(StepUntil([&] { return m_History->IsSyncOver(); }, 10));
    const int64_t later = Base::DateTime::MaxValue().Ticks();
    {
        const LockCallRefused refused(1, EIO, false);
        m_Core.GetHistoryMessage(Friend, later, false, 5);
        ASSERT_TRUE(StepUntil([&] { return m_Handler->Has("OnHistoryMessage "); }, 10));
        EXPECT_TRUE(LockCallRefused::Met());
    }
    EXPECT_EQ(m_Handler->Last("OnHistoryMessage "),
              std::string("OnHistoryMessage ") + Friend + " 0 false disk I/O error");
    m_Core.GetHistoryMessage(Friend, later, false, 5);
    ASSERT_TRUE(StepUntil([&] { return m_Handler->Last("OnHistoryMessage ").find(" true") != std::string::npos; }, 10));
    EXPECT_EQ(m_Handler->Last("OnHistoryMessage "), std::string("OnHistoryMessage ") + Friend + " 2 true ");
}

// One byte-range lock call refused while the latest messages of the sessions are read from the history, wherever it
// comes, as at the end of a sync: the session whose read it refused keeps what it had, the sessions after it are still
// read, and it is read again a while later, so that every session's latest message is the history's.
TEST_F(ChatStores, ALatestMessageReadTheDiskRefusedSkipsOnlyItsSessionAndIsReadAgain) {
    StoreNewerThanTheSessions();
    bool refusedTheFirst = false;
    for (const bool unlock : {false, true}) {
        for (const int error : {EIO, ENOLCK, EAGAIN}) {
            for (int at = 1;; ++at) {
                SCOPED_TRACE(std::string(unlock ? "unlock " : "lock ") + std::to_string(at) +
                             " refused: " + std::strerror(error));
                OpenStaleSessions();
                std::vector<std::string> changed;
                std::set<std::string> unread;
                bool met = false;
                {
                    const LockCallRefused refused(at, error, unlock);
                    changed = m_Sessions->SessionListQueryLastMessage();
                    unread = m_Sessions->UnreadSessions();
                    met = LockCallRefused::Met();
                }
                if (!met) {
                    EXPECT_GT(at, 1) << "no lock call came to refuse";
                    EXPECT_TRUE(unread.empty());
                    break;
                }
                if (!unlock && error == EIO && at == 1) {
                    // The first session's read: only it is left, and the two after it are read.
                    EXPECT_EQ(unread, std::set<std::string>{m_Peers[0].first});
                    EXPECT_EQ(changed, (std::vector<std::string>{m_Peers[1].first, m_Peers[2].first}));
                    refusedTheFirst = true;
                }
                ASSERT_TRUE(StepUntil([&] { return m_Sessions->UnreadSessions().empty(); },
                                      4 * ChatSessionStore::ReadRetrySeconds));
                ASSERT_NO_FATAL_FAILURE(ExpectTheHistorysLatestMessages());
                // Each session is told changed once: by the walk, or by the read again, which tells nothing else.
                std::vector<std::string> told = changed;
                for (const std::string& event : m_Handler->Events) {
                    ASSERT_TRUE(event.starts_with("OnSessionUpdate ")) << event;
                    for (const std::string& id : Base::Split(event.substr(16), ',')) {
                        told.push_back(id);
                        EXPECT_TRUE(unread.contains(id)) << id;
                    }
                }
                std::ranges::sort(told);
                EXPECT_EQ(told, (std::vector<std::string>{m_Peers[0].first, m_Peers[1].first, m_Peers[2].first}));
            }
        }
    }
    EXPECT_TRUE(refusedTheFirst);
}

// The login's session list, whose latest messages the history refused to give, is not told to the game as loaded: it
// hears the store's words, then, once the disk takes the read again, that the list is loaded. A refusal that lasts, a
// user id that names no database, is told the same way and not tried again in the login.
TEST_F(ChatStores, ASessionListWhoseLatestMessagesTheDiskRefusedIsNotToldAsLoaded) {
    StoreNewerThanTheSessions();
    OpenStaleSessions();
    // The read again comes a whole second after the fetch, which then has long told its failure alone.
    AdvanceToATimerTick();
    {
        const LockCallRefused refused(1, EIO, false);
        AnswerSessionFetch();
        EXPECT_TRUE(LockCallRefused::Met());
    }
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnSessionListInit false disk I/O error"});
    ASSERT_TRUE(
        StepUntil([&] { return m_Handler->Has("OnSessionListInit true"); }, 4 * ChatSessionStore::ReadRetrySeconds));
    EXPECT_EQ(m_Handler->Events,
              (std::vector<std::string>{"OnSessionListInit false disk I/O error", "OnSessionUpdate " + m_Peers[0].first,
                                        "OnSessionListInit true 初始化成功"}));
    ASSERT_NO_FATAL_FAILURE(ExpectTheHistorysLatestMessages());
    // Read whole, the next fetch is loaded at once.
    m_Handler->Events.clear();
    AnswerSessionFetch();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnSessionListInit true 初始化成功"});

    OpenStaleSessions();
    NYX::RealmManager::Instance().SetUserId("");
    ClearLog();
    AnswerSessionFetch();
    EXPECT_EQ(m_Handler->Events,
              std::vector<std::string>{"OnSessionListInit false The user id is missing or cannot name a file."});
    EXPECT_EQ(m_Sessions->UnreadSessions().size(), m_Peers.size());
    EXPECT_TRUE(Logged("3 sessions keep their latest message until the next login"));
    StepFor(4 * ChatSessionStore::ReadRetrySeconds);
    EXPECT_EQ(m_Handler->Events.size(), 1u) << Base::Join("|", m_Handler->Events);
    EXPECT_EQ(m_Sessions->UnreadSessions().size(), m_Peers.size());
}

// A disk that keeps failing a while refuses the read of a session's latest message eight times in a row: the session is
// read again on the device soon after each refusal, so that the game hears that the login's list is loaded within the
// minute it waits, with the history's latest message. Reads that back off to a minute apart would take minutes.
TEST_F(ChatStores, EightRefusedReadsOfALatestMessageInARowAreReadWithinAMinute) {
    StoreNewerThanTheSessions();
    m_Sessions->InitSessionList("gateway2|q9|7");
    m_Sessions->UpdateSessionList(TextMessage(Friend, Self, 1, "old"));
    m_Handler->Events.clear();
    const LockCallRefused refused(1, EIO, false, 8);
    AnswerSessionFetch();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnSessionListInit false disk I/O error"});
    ASSERT_TRUE(StepUntil([&] { return m_Handler->Has("OnSessionListInit true"); }, 60));
    EXPECT_TRUE(LockCallRefused::MetAll());
    EXPECT_TRUE(m_Sessions->UnreadSessions().empty());
    const SessionMap sessions = m_Sessions->SessionList().value_or(SessionMap());
    ASSERT_TRUE(sessions.contains(Friend));
    EXPECT_EQ(sessions.at(Friend).latestMessage.dbid, "31");
}

// Sessions left unread wait for nothing once there is no history to read them from: the next fetch of the list, or
// the read again that was waited for, tells the game that the list is loaded, never a failure without words.
TEST_F(ChatStores, SessionsLeftUnreadWithNoHistoryLeftToReadThemAreToldLoaded) {
    StoreNewerThanTheSessions();
    OpenStaleSessions();
    NYX::RealmManager::Instance().SetUserId("");
    AnswerSessionFetch();
    ASSERT_EQ(m_Sessions->UnreadSessions().size(), m_Peers.size());
    m_Core.SetHistoryStore(nullptr);
    m_Handler->Events.clear();
    AnswerSessionFetch();
    EXPECT_EQ(m_Handler->Events, std::vector<std::string>{"OnSessionListInit true 初始化成功"});
    EXPECT_TRUE(m_Sessions->UnreadSessions().empty());

    m_Core.SetHistoryStore(m_History);
    NYX::RealmManager::Instance().SetUserId("7");
    OpenStaleSessions();
    // From just past a tick, the read again of the refused session comes a whole second after the fetch began: the
    // game hears the fetch's failure alone, then the history is taken away before that read.
    AdvanceToATimerTick();
    {
        const LockCallRefused refused(1, EIO, false);
        AnswerSessionFetch();
        EXPECT_TRUE(LockCallRefused::Met());
    }
    ASSERT_EQ(m_Handler->Events, std::vector<std::string>{"OnSessionListInit false disk I/O error"});
    m_Core.SetHistoryStore(nullptr);
    EXPECT_TRUE(
        StepUntil([&] { return m_Handler->Has("OnSessionListInit true"); }, 4 * ChatSessionStore::ReadRetrySeconds));
    EXPECT_EQ(m_Handler->Events, (std::vector<std::string>{"OnSessionListInit false disk I/O error",
                                                           "OnSessionListInit true 初始化成功"}));
    EXPECT_TRUE(m_Sessions->UnreadSessions().empty());
    m_Core.SetHistoryStore(m_History);
}

TEST_F(ChatStores, ThePurgeRemovesWhatIsOlderThanThreeCalendarMonths) {
    const Base::DateTime now = Base::DateTime::UtcNow();
    const int64_t day = Base::TimeSpan::TicksPerDay;
    const auto monthsAgo = [&](int months) {
        int year = now.Year();
        int month = now.Month() - months;
        for (; month < 1; month += 12) {
            --year;
        }
        return Base::DateTime(year, month, std::min(now.Day(), 28), now.Hour(), now.Minute(), now.Second()).Ticks();
    };
    Store({Row(1, monthsAgo(3) - day), Row(2, monthsAgo(2)), Row(3, now.Ticks())});
    m_History->DeleteExpiredMessagesAsync();
    ASSERT_TRUE(StepUntil([&] { return m_History->GetPrivateMessageWithTimeDesc().size() == 2; }, 10));
    EXPECT_TRUE(Logged("Deleted 1 expired messages."));
}

TEST_F(ChatStores, WithoutADatabaseHistoryIsEmptyAndNoSyncIsAsked) {
    NYX::RealmManager::Instance().SetUserId("");
    bool answered = false;
    m_History->GetPrivateChatHistoryFormDB(
        Friend, 0, 5,
        [&](std::vector<ChatMessage> messages, const std::string& failure) {
            answered = true;
            EXPECT_TRUE(messages.empty());
            EXPECT_FALSE(failure.empty());
        },
        true);
    EXPECT_TRUE(answered);
    m_History->SyncChatHistoryFormServer();
    EXPECT_TRUE(m_Transport->OfType("sync_private_chat").empty());
    EXPECT_TRUE(Logged("SyncChatHistoryFormServer error:"));
}

// The private history's sync against a server that the test plays, one answer to each request: while the disk stays
// full, when another character signs in before its login, and when the server clears the history.
class ChatPrivateHistorySync : public ChatStores {
protected:
    /// The server's private history.
    std::vector<int64_t> m_Server = {1, 2, 3, 4, 5};

    [[nodiscard]] size_t Syncs() const { return m_Transport->OfType("sync_private_chat").size(); }
    /// Answers each sync request not answered yet as the server does: the records after the start, a page at a time.
    void AnswerSyncs() {
        for (const std::vector<Base::Value> syncs = m_Transport->OfType("sync_private_chat"); m_Answered < syncs.size();
             ++m_Answered) {
            const Base::Value content = Base::Json::Parse(syncs[m_Answered]["content"].AsText());
            Base::ValueList records;
            for (const int64_t dbid : m_Server) {
                if (dbid > content["start"].AsInt() && std::ssize(records) < content["count"].AsInt()) {
                    records.push_back(Record(dbid));
                }
            }
            const bool finished = records.empty() || records.back().AsMap().Find("dbid")->AsInt() == m_Server.back();
            Answer(Page(syncs[m_Answered]["msg_id"].AsText(), records, finished));
        }
    }
    /// The dbids in the current user's database, read by a store of no login.
    [[nodiscard]] std::vector<std::string> StoredNow() {
        std::vector<std::string> dbids;
        for (const ChatMessageDataBaseModel& row :
             std::make_shared<ChatHistoryStore>(m_Core)->GetPrivateMessageWithTimeDesc()) {
            dbids.insert(dbids.begin(), row.Dbid);
        }
        return dbids;
    }

    /// Empties the databases of the characters "8" and "7", the one signed in next and the one of the login, and
    /// leaves "7" current.
    static void EmptyTheTwoCharacters() {
        NYX::RealmManager::Instance().SetUserId("8");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        NYX::RealmManager::Instance().SetUserId("7");
        NYX::RealmManager::Instance().DeleteRealmInstance();
    }
    /// The server's clear of the device's private history.
    static std::string Clear() {
        return Base::Json::Write(Base::ValueMap{{"type", "clear_private_chat_notify"}, {"msg_id", "clear-1"}});
    }
    /// The chat hears the page and the server's clear, the page first where `pageFirst`.
    void HearPageAndClear(const std::string& page, bool pageFirst) {
        m_Core.OnReceiveStanza(pageFirst ? page : Clear());
        m_Core.OnReceiveStanza(pageFirst ? Clear() : page);
    }
    /// The settings of a process whose first `times` unlinks of the character's database file are refused, as a right
    /// the application cannot give back refuses them, while the folder still takes the file's journal.
    static std::vector<std::string> RefusedUnlinks(const std::string& folder, const std::string& character, int times) {
        const std::string each = "^unlink <data>/" + character + "\\.realm$";
        std::string then;
        for (int time = 2; time <= times; ++time) {
            then += std::to_string(time) + " " + each + "\n";
        }
        return {"LD_PRELOAD=" + (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
                "KVN_FAULT_OPS=removes",
                "KVN_FAULT_ROOT=" + folder,
                "KVN_FAULT_AT=1",
                "KVN_FAULT_ERROR=EPERM",
                "KVN_FAULT_MATCH=" + each,
                "KVN_FAULT_THEN=" + then};
    }
    /// Makes `history` the chat's store, with nothing sent or answered yet.
    std::shared_ptr<ChatHistoryStore> UseStore(std::shared_ptr<ChatHistoryStore> history) {
        m_Core.SetHistoryStore(history);
        m_Transport->Sent.clear();
        m_Answered = 0;
        return history;
    }

    /// A store made the chat's, its login heard and its sync begun, in pages of `pages` messages.
    std::shared_ptr<ChatHistoryStore> BeginSync(int pages) {
        const auto history = UseStore(std::make_shared<ChatHistoryStore>(m_Core));
        history->SetSyncPageCount(pages);
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        return history;
    }

    size_t m_Answered = 0;
};

// A disk that stays full refuses thirty writes of the journal in a row, from the first page's: each retry tries the
// smallest write of the store first and asks the server nothing while that is refused. Once the disk takes writes, the
// history lands whole, asked for in the pages a sound disk needs, and the one refused.
TEST_F(ChatPrivateHistorySync, WhileTheDiskStaysFullARetryAsksTheServerNothingAndTheHistoryLandsWholeOnceItFrees) {
    constexpr int Refused = 30;
    m_History->SetSyncPageCount(2);
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    ASSERT_EQ(Syncs(), 1u);
    {
        const JournalWriteRefused refused(1, ENOSPC, Refused);
        ASSERT_TRUE(StepUntil(
            [&] {
                AnswerSyncs();
                return JournalWriteRefused::MetAll();
            },
            Refused * ChatHistoryStore::StoreRetryLongestSeconds + 10, 0.25));
        EXPECT_EQ(Syncs(), 1u) << "pages asked while the disk refused every write";
        EXPECT_FALSE(m_History->IsSyncOver());
    }
    ASSERT_TRUE(StepUntil(
        [&] {
            AnswerSyncs();
            return m_History->IsSyncOver();
        },
        4 * ChatHistoryStore::StoreRetryLongestSeconds, 0.25));
    EXPECT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Five messages two a page take three pages; the first was asked once more, after the disk refused its rows.
    EXPECT_EQ(Syncs(), 4u);
}

// The next character signs in, and its database is current, before the chat's login for it: a page of the login before,
// answered in that while, and a retry of its sync that falls due in it, store nothing in the next character's database,
// whose own login then syncs it from its start.
TEST_F(ChatPrivateHistorySync, APageOrARetryOfOneCharactersSyncStoresNothingInTheNextCharactersDatabase) {
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "a retry falls due" : "a page is answered");
        EmptyTheTwoCharacters();
        const auto history = UseStore(std::make_shared<ChatHistoryStore>(m_Core));
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        ASSERT_EQ(Syncs(), 1u);
        if (retry) {
            const NoSpace full;
            AnswerSyncs();
            ASSERT_TRUE(StepUntil(
                [] { return NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId); }, 10, 0.05));
        }
        NYX::RealmManager::Instance().SetUserId("8");
        StepFor(4 * ChatHistoryStore::StoreRetryLongestSeconds);
        AnswerSyncs();
        StepFor(4 * ChatHistoryStore::StoreRetryLongestSeconds);
        AnswerSyncs();
        EXPECT_EQ(Syncs(), 1u);
        EXPECT_EQ(StoredNow(), std::vector<std::string>{});
        EXPECT_FALSE(history->IsSyncOver());
        // The game reads the history of whoever is current, its login or not.
        EXPECT_NO_THROW(EXPECT_TRUE(history->GetPrivateMessageWithTimeDesc(10).empty()));

        // The next character's login: its sync starts from its own empty database.
        ChatCharacter("8");
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        EXPECT_EQ(LastSync()["start"].AsInt(), 0);
        ASSERT_TRUE(StepUntil(
            [&] {
                AnswerSyncs();
                return history->IsSyncOver();
            },
            10));
        EXPECT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
        ChatCharacter("7");
    }
    m_Core.SetHistoryStore(m_History);
}

// The server clears the private history while a page of the sync is on its way, or heard with its rows not stored yet:
// the page lands nowhere, and the sync begins again from the cleared store, bringing only what the server keeps now.
TEST_F(ChatPrivateHistorySync, APageAskedBeforeTheServerClearedTheHistoryIsDroppedAndTheSyncBeginsAgain) {
    for (const bool heard : {false, true}) {
        SCOPED_TRACE(heard ? "heard before the clear" : "answered after the clear");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history = UseStore(std::make_shared<ChatHistoryStore>(m_Core));
        m_Server = {1, 2, 3, 4, 5};
        history->SetSyncPageCount(2);
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        ASSERT_EQ(Syncs(), 1u);
        const std::string before = m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText();
        const std::string page = Page(before, {Record(1), Record(2)}, false);
        HearPageAndClear(page, heard);
        Settle();
        Settle();
        ASSERT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 1u);
        EXPECT_EQ(StoredNow(), std::vector<std::string>{});
        // The server keeps what came after the clear alone.
        m_Server = {6, 7, 8};
        ASSERT_EQ(Syncs(), 2u);
        EXPECT_EQ(LastSync()["start"].AsInt(), 0);
        m_Answered = 1;
        ASSERT_TRUE(StepUntil(
            [&] {
                AnswerSyncs();
                return history->IsSyncOver();
            },
            10));
        EXPECT_EQ(StoredNow(), (std::vector<std::string>{"6", "7", "8"}));
    }
    m_Core.SetHistoryStore(m_History);
}

// The server clears the private history, and the device cannot delete its file (a folder stands in its place): the
// clear is not acknowledged, and the messages held and the page asked before it, heard before it or answered after,
// land nowhere, not even in the database made anew in place of the folder. No sync begins again into what was not
// deleted; the history comes from the server until the next login's sync ends.
TEST_F(ChatPrivateHistorySync, AClearTheDeviceCannotCarryOutIsNotAcknowledgedAndWhatWasAskedBeforeItLandsNowhere) {
    const std::string file = NYX::RealmManager::GetWritableOsLocation() + "/nyx/database/7.realm";
    for (const bool heard : {false, true}) {
        SCOPED_TRACE(heard ? "heard before the clear" : "answered after the clear");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history = BeginSync(2);
        ASSERT_EQ(Syncs(), 1u);
        WsChatMessageContent live;
        live.Body = TextMessage(Friend, Self, 0, "live").payload->ToJson();
        live.Dbid = 9;
        history->StoreReceived(live, TextMessage(Friend, Self, 9, "live"));
        ASSERT_EQ(history->BufferedCount(), 1u);
        NYX::RealmManager::Instance().CloseAllRealms();
        ASSERT_TRUE(Base::File::Delete(file));
        Base::Directory::Create(file + "/in its place");
        ClearLog();

        const std::string page =
            Page(m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText(), {Record(1), Record(2)}, false);
        HearPageAndClear(page, heard);
        Settle();
        Settle();
        EXPECT_TRUE(m_Transport->OfType("clear_private_chat_notify_ack").empty());
        EXPECT_TRUE(Logged("the cleared history could not be deleted, and the clear is not acknowledged"));
        // The emptying that could not be tried says nothing of its own: the deletion's words are told once.
        EXPECT_FALSE(Logged("nor emptied"));
        EXPECT_EQ(history->BufferedCount(), 0u);
        StepFor(2 * ChatHistoryStore::StoreRetryLongestSeconds);
        m_Answered = 1;
        AnswerSyncs();
        EXPECT_EQ(Syncs(), 1u);
        EXPECT_FALSE(history->IsSyncOver());
        EXPECT_EQ(StoredNow(), std::vector<std::string>{});
    }
    m_Core.SetHistoryStore(m_History);
}

// As a device's user, to whom rights count: the server clears the private history, and its file cannot be unlinked,
// while the database still opens. Where its folder's rights refused the unlink (read-only), the deletion gives them
// back and deletes the file, whether its character is current or another's database is current meanwhile; where the
// unlink still refuses (a right the application cannot give back), the history's messages are removed from the file in
// its stead. Either way the clear is acknowledged, the game reads none of the messages, and the next login's sync
// begins from the start, bringing only what the server keeps.
TEST_F(ChatPrivateHistorySync, AClearWhoseFileCannotBeUnlinkedEmptiesItsHistoryAndIsAcknowledged) {
    namespace fs = std::filesystem;
    constexpr const char* FolderReadOnly = "the database folder at mode 555";
    constexpr const char* FolderReadOnlyAnotherCurrent =
        "the database folder at mode 555, another character's database current";
    constexpr const char* UnlinkRefused = "the file's unlink refused";
    constexpr const char* EmptyingRefusedToo = "the file's unlink refused, and its emptying";
    const std::string folder = NYX::RealmManager::GetWritableOsLocation() + "/nyx/database";
    if (Testing::ProcessRole().empty()) {
        EXPECT_EQ(Testing::RunUnprivileged(FolderReadOnly), 0);
        EXPECT_EQ(Testing::RunUnprivileged(FolderReadOnlyAnotherCurrent), 0);
        EXPECT_EQ(Testing::RunUnprivileged(UnlinkRefused, std::chrono::seconds(120), RefusedUnlinks(folder, "10", 4)),
                  0);
        EXPECT_EQ(
            Testing::RunUnprivileged(EmptyingRefusedToo, std::chrono::seconds(120), RefusedUnlinks(folder, "11", 4)),
            0);
        return;
    }
    const bool anotherCurrent = Testing::ProcessRole() == FolderReadOnlyAnotherCurrent;
    const bool readOnly = Testing::ProcessRole() == FolderReadOnly || anotherCurrent;
    const bool emptyingRefused = Testing::ProcessRole() == EmptyingRefusedToo;
    // A character of its own where the unlinks of its file are refused, so that no earlier deletion meets the refusal.
    const std::string character = readOnly ? "7" : emptyingRefused ? "11" : "10";
    ChatCharacter(character);
    NYX::RealmManager::Instance().SetUserId(character);
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    ASSERT_TRUE(StepUntil(
        [&] {
            AnswerSyncs();
            return m_History->IsSyncOver();
        },
        10));
    ASSERT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    if (anotherCurrent) {
        NYX::RealmManager::Instance().SetUserId("8");
    }
    if (readOnly) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    ClearLog();
    if (emptyingRefused) {
        // The emptying is tried, and the disk refuses its journal: the line tells both refusals, and nothing is
        // acknowledged.
        const JournalWriteRefused refusedToo(1, EIO, 1000);
        m_Core.OnReceiveStanza(Clear());
        Settle();
        Settle();
        EXPECT_TRUE(JournalWriteRefused::Met());
        EXPECT_TRUE(Logged("the cleared history could not be deleted, and the clear is not acknowledged: "));
        EXPECT_TRUE(Logged("; nor emptied: "));
        EXPECT_TRUE(m_Transport->OfType("clear_private_chat_notify_ack").empty());
        return;
    }
    m_Core.OnReceiveStanza(Clear());
    Settle();
    Settle();
    EXPECT_EQ(Logged("the cleared history's file could not be deleted"), !readOnly);
    EXPECT_FALSE(Logged("the clear is not acknowledged"));
    EXPECT_EQ(Base::File::Exists(folder + "/" + character + ".realm"), !readOnly);
    EXPECT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 1u);
    if (anotherCurrent) {
        NYX::RealmManager::Instance().SetUserId(character);
    }
    EXPECT_FALSE(m_History->IsSyncOver());
    EXPECT_TRUE(m_History->GetPrivateMessageWithTimeDesc().empty());

    m_Server = {6, 7};
    m_History->OnLogin();
    m_History->SyncChatHistoryFormServer();
    EXPECT_EQ(LastSync()["start"].AsInt(), 0);
    ASSERT_TRUE(StepUntil(
        [&] {
            AnswerSyncs();
            return m_History->IsSyncOver();
        },
        10));
    EXPECT_EQ(StoredNow(), (std::vector<std::string>{"6", "7"}));
}

// Two clears come while the first one's emptying of the history waits, as another connection holds the file's write
// lock, and each unlink of the file is refused: the second one's deletion closes the database under the first one's
// emptying, and carries the first one out too. Both are acknowledged once the second lands, and the sync that the first
// one cut short begins again once, from the cleared store.
TEST_F(ChatPrivateHistorySync, ASecondClearWhileTheFirstOnesEmptyingWaitsBeginsAgainTheSyncTheFirstCutShort) {
    const std::string folder = NYX::RealmManager::GetWritableOsLocation() + "/nyx/database";
    if (Testing::ProcessRole().empty()) {
        EXPECT_EQ(Testing::RunUnprivileged("the file's unlink refused", std::chrono::seconds(120),
                                           RefusedUnlinks(folder, "9", 8)),
                  0);
        return;
    }
    ChatCharacter("9");
    NYX::RealmManager::Instance().SetUserId("9");
    const auto history = BeginSync(2);
    // The first page lands; the second is on its way, and never answered.
    AnswerSyncs();
    ASSERT_EQ(Syncs(), 2u);
    ASSERT_EQ(StoredNow(), (std::vector<std::string>{"1", "2"}));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/9.realm").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    m_Core.OnReceiveStanza(Clear());
    Settle();
    m_Core.OnReceiveStanza(Clear());
    Settle();
    StepFor(1);
    EXPECT_TRUE(m_Transport->OfType("clear_private_chat_notify_ack").empty());
    EXPECT_EQ(Syncs(), 2u);
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    m_Server = {6, 7};
    m_Answered = Syncs();
    ASSERT_TRUE(StepUntil(
        [&] {
            AnswerSyncs();
            return history->IsSyncOver();
        },
        10));
    EXPECT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 2u);
    EXPECT_FALSE(Logged("the clear is not acknowledged"));
    ASSERT_EQ(Syncs(), 3u);
    EXPECT_EQ(LastSync()["start"].AsInt(), 0);
    EXPECT_EQ(StoredNow(), (std::vector<std::string>{"6", "7"}));
    m_Core.SetHistoryStore(m_History);
}

// A clear heard while no database user is signed in, from a chat that names no character of a login: no file holds a
// history, so the clear is done, and acknowledged.
TEST_F(ChatPrivateHistorySync, AClearHeardWhileNoDatabaseUserIsSignedInIsAcknowledged) {
    NYX::RealmManager::Reopen();
    ASSERT_EQ(NYX::RealmManager::Instance().UserId(), "");
    UseStore(std::make_shared<ChatHistoryStore>(m_Core));
    ClearLog();
    m_Core.OnReceiveStanza(Clear());
    Settle();
    EXPECT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 1u);
    EXPECT_FALSE(Logged("could not be deleted"));
    EXPECT_TRUE(Logged("finds nothing to delete"));
    NYX::RealmManager::Instance().SetUserId("7");
    m_Core.SetHistoryStore(m_History);
}

// One character's chat login is still in play while the next character signs in, before its own chat login: a page
// heard then, or an automatic reconnect of the first character's chat, stores nothing in the next character's database,
// and the sync lands in the first character's own once it is current again, with no new login.
TEST_F(ChatPrivateHistorySync, WhileAnotherCharactersDatabaseIsCurrentTheLoginsSyncWaitsForItsOwn) {
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "the first character's chat reconnects" : "a page is answered");
        EmptyTheTwoCharacters();
        const auto history = BeginSync(2);
        ASSERT_EQ(Syncs(), 1u);
        NYX::RealmManager::Instance().SetUserId("8");
        if (reconnect) {
            // The chat's character stays the first one's: so does the owner of the login's pages.
            history->OnLogin();
            history->SyncChatHistoryFormServer();
        }
        for (int round = 0; round < 4; ++round) {
            StepFor(ChatHistoryStore::StoreRetryLongestSeconds);
            AnswerSyncs();
        }
        EXPECT_EQ(StoredNow(), std::vector<std::string>{});
        EXPECT_FALSE(history->IsSyncOver());
        EXPECT_EQ(Syncs(), 1u) << "asked while another character's database was current";

        NYX::RealmManager::Instance().SetUserId("7");
        ASSERT_TRUE(StepUntil(
            [&] {
                AnswerSyncs();
                return history->IsSyncOver();
            },
            4 * ChatHistoryStore::StoreRetryLongestSeconds, 0.25));
        EXPECT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
        NYX::RealmManager::Instance().SetUserId("8");
        EXPECT_EQ(StoredNow(), std::vector<std::string>{});
    }
    NYX::RealmManager::Instance().SetUserId("7");
    m_Core.SetHistoryStore(m_History);
}

// The first character's server clears its history after the next character signed in, before that one's chat login:
// the next character's database keeps every record, and the first one's is deleted. A sync the clear cut short begins
// again into the first one's database once it is current again.
TEST_F(ChatPrivateHistorySync, AClearHeardWhileAnotherCharactersDatabaseIsCurrentDeletesOnlyTheLoginsOwn) {
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "the clear cuts the sync short" : "the sync was over");
        NYX::RealmManager::Instance().SetUserId("8");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        Store({Row(80, 80)});
        ASSERT_EQ(StoredNow(), std::vector<std::string>{"80"});
        NYX::RealmManager::Instance().SetUserId("7");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history = UseStore(std::make_shared<ChatHistoryStore>(m_Core));
        m_Server = {1, 2, 3, 4, 5};
        history->SetSyncPageCount(cutShort ? 2 : 20);
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        if (cutShort) {
            // The first page lands; the second is on its way.
            AnswerSyncs();
            ASSERT_EQ(Syncs(), 2u);
            ASSERT_EQ(StoredNow(), (std::vector<std::string>{"1", "2"}));
        } else {
            ASSERT_TRUE(StepUntil(
                [&] {
                    AnswerSyncs();
                    return history->IsSyncOver();
                },
                10));
            ASSERT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
        }
        const size_t asked = Syncs();

        NYX::RealmManager::Instance().SetUserId("8");
        m_Core.OnReceiveStanza(Clear());
        Settle();
        Settle();
        EXPECT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 1u);
        EXPECT_EQ(StoredNow(), std::vector<std::string>{"80"});
        m_Server = {6, 7};
        m_Answered = asked;
        StepFor(2 * ChatHistoryStore::StoreRetryLongestSeconds);
        AnswerSyncs();
        EXPECT_EQ(Syncs(), asked) << "asked while another character's database was current";
        EXPECT_EQ(StoredNow(), std::vector<std::string>{"80"});

        NYX::RealmManager::Instance().SetUserId("7");
        if (cutShort) {
            ASSERT_TRUE(StepUntil(
                [&] {
                    AnswerSyncs();
                    return history->IsSyncOver();
                },
                4 * ChatHistoryStore::StoreRetryLongestSeconds, 0.25));
            EXPECT_EQ(
                Base::Json::Parse(m_Transport->OfType("sync_private_chat")[asked]["content"].AsText())["start"].AsInt(),
                0);
            EXPECT_EQ(StoredNow(), (std::vector<std::string>{"6", "7"}));
        } else {
            StepFor(2 * ChatHistoryStore::StoreRetryLongestSeconds);
            EXPECT_EQ(Syncs(), asked);
            EXPECT_EQ(StoredNow(), std::vector<std::string>{});
        }
    }
    NYX::RealmManager::Instance().SetUserId("7");
    m_Core.SetHistoryStore(m_History);
}

// A logout ends the login's sync however it stands: a retry while the disk refuses the sync's writes, a page on its way
// and answered after it, that page with a clear heard after the logout too, which would begin the sync again. The file
// of the character still named is not written, even once the disk takes writes again, and the server is asked nothing
// more.
TEST_F(ChatPrivateHistorySync, ALogoutEndsTheRetriesOfTheSync) {
    enum class At { RetryWaiting, PageOnItsWay, ClearAfterTheLogout };
    for (const At at : {At::RetryWaiting, At::PageOnItsWay, At::ClearAfterTheLogout}) {
        SCOPED_TRACE(at == At::RetryWaiting   ? "a retry waits"
                     : at == At::PageOnItsWay ? "a page is on its way at the logout"
                                              : "a page is on its way, and a clear comes after the logout");
        NYX::RealmManager::Instance().SetUserId("7");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history = BeginSync(2);
        ASSERT_EQ(Syncs(), 1u);
        {
            std::optional<NoSpace> full;
            if (at == At::RetryWaiting) {
                full.emplace();
                AnswerSyncs();
                ASSERT_TRUE(StepUntil(
                    [] { return NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId); }, 10,
                    0.05));
            }
            ClearLog();
            // As the logout does.
            NYX::SessionTicket::EndSessions();
            NYX::RealmManager::Instance().CloseAllRealms();
        }
        if (at == At::ClearAfterTheLogout) {
            m_Core.OnReceiveStanza(Clear());
            Settle();
            EXPECT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 1u);
        }
        StepFor(4 * ChatHistoryStore::StoreRetryLongestSeconds);
        AnswerSyncs();
        StepFor(4 * ChatHistoryStore::StoreRetryLongestSeconds);
        AnswerSyncs();
        EXPECT_EQ(Syncs(), 1u);
        EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId));
        EXPECT_FALSE(history->IsSyncOver());
        EXPECT_EQ(StoredNow(), std::vector<std::string>{});
        EXPECT_EQ(std::ranges::count_if(LogEntries(),
                                        [](const LogEntry& entry) {
                                            return entry.Message.find("the sync ends, as the chat or its session has "
                                                                      "ended") != std::string::npos;
                                        }),
                  1);
    }
    m_Core.SetHistoryStore(m_History);
}

// A logout that does not quit the chat leaves its automatic reconnect in play, in a session of its own, while the
// character's database stays named: the reconnect's sync asks the server nothing and stores nothing until that
// character is signed in again, to the same account. Then the sync runs once to its end, each page asked and stored
// once, whether the chat reconnected before the sign-in or after it, or both.
TEST_F(ChatPrivateHistorySync, AReconnectAfterALogoutSyncsOnlyOnceTheCharacterIsSignedInAgain) {
    enum class Then { NoSignIn, ReconnectBeforeTheSignIn, ReconnectAfterTheSignIn, ReconnectBeforeAndAfter };
    for (const Then then : {Then::NoSignIn, Then::ReconnectBeforeTheSignIn, Then::ReconnectAfterTheSignIn,
                            Then::ReconnectBeforeAndAfter}) {
        SCOPED_TRACE(then == Then::NoSignIn                   ? "no sign-in follows"
                     : then == Then::ReconnectBeforeTheSignIn ? "the chat reconnects before the sign-in"
                     : then == Then::ReconnectAfterTheSignIn  ? "the chat reconnects after the sign-in"
                                                              : "the chat reconnects before the sign-in and after it");
        NYX::RealmManager::Instance().SetUserId("7");
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history = BeginSync(2);
        ASSERT_EQ(Syncs(), 1u);
        // As the logout does, with the first page on its way: its answer belongs to a login that is gone.
        NYX::SessionTicket::EndSessions();
        NYX::RealmManager::Instance().CloseAllRealms();
        const auto reconnect = [&] {
            history->OnLogin();
            history->SyncChatHistoryFormServer();
        };
        if (then != Then::ReconnectAfterTheSignIn) {
            reconnect();
            for (int round = 0; round < 4; ++round) {
                StepFor(ChatHistoryStore::StoreRetryLongestSeconds);
                AnswerSyncs();
            }
            EXPECT_EQ(Syncs(), 1u) << "asked while the character was signed out";
            EXPECT_EQ(StoredNow(), std::vector<std::string>{});
            EXPECT_FALSE(history->IsSyncOver());
        }
        if (then == Then::NoSignIn) {
            continue;
        }
        ClearLog();
        const size_t asked = Syncs();
        NYX::RealmManager::Instance().SetUserId("7");
        if (then != Then::ReconnectBeforeTheSignIn) {
            reconnect();
        }
        ASSERT_TRUE(StepUntil(
            [&] {
                AnswerSyncs();
                return history->IsSyncOver();
            },
            4 * ChatHistoryStore::StoreRetryLongestSeconds, 0.25));
        StepFor(2 * ChatHistoryStore::StoreRetryLongestSeconds);
        AnswerSyncs();
        EXPECT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
        // Five messages two a page take three pages, from the start, and none is stored twice.
        std::vector<int64_t> starts;
        const std::vector<Base::Value> syncs = m_Transport->OfType("sync_private_chat");
        for (size_t sync = asked; sync < syncs.size(); ++sync) {
            starts.push_back(Base::Json::Parse(syncs[sync]["content"].AsText())["start"].AsInt());
        }
        EXPECT_EQ(starts, (std::vector<int64_t>{0, 2, 4}));
        EXPECT_FALSE(Logged("Failed to add message"));
    }
    NYX::RealmManager::Instance().SetUserId("7");
    m_Core.SetHistoryStore(m_History);
}

// The game quits the chat while the sync's retry waits, and logs in to it again before the wait is over: the retry of
// the chat quit asks the server nothing, even once the new login has begun and before its answer has come, and the
// sync requests that go out are the new login's alone.
TEST_F(ChatPrivateHistorySync, AQuitEndsTheSyncsRetrySoThatALoginAgainAsksOnlyItsOwnPages) {
    NYX::RealmManager::Instance().DeleteRealmInstance();
    const auto history = UseStore(std::make_shared<ChatHistoryStore>(m_Core));
    history->OnLogin();
    history->SyncChatHistoryFormServer();
    ASSERT_EQ(Syncs(), 1u);
    {
        const NoSpace full;
        AnswerSyncs();
        ASSERT_TRUE(StepUntil(
            [] { return NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId); }, 10, 0.05));
    }
    ConnectionMgr::Instance().Quit();
    // The game's chat login again, whose answer comes after the retry's wait.
    ConnectionMgr::Instance().Resume();
    StepFor(2 * ChatHistoryStore::StoreRetryLongestSeconds);
    AnswerSyncs();
    EXPECT_EQ(Syncs(), 1u) << "the retry of the chat quit asked the server";
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(ChatHistoryStore::StoreRetryTimerId));
    history->OnLogin();
    history->SyncChatHistoryFormServer();
    ASSERT_TRUE(StepUntil(
        [&] {
            AnswerSyncs();
            return history->IsSyncOver();
        },
        10));
    EXPECT_EQ(Syncs(), 2u);
    EXPECT_EQ(LastSync()["start"].AsInt(), 0);
    EXPECT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    m_Core.SetHistoryStore(m_History);
}

// A pause of the sync (the login's character signed out, or another character's database current) is retried each
// longest wait for as long as it lasts, and told once: a minute of it logs the pause's line once, and no retry line.
TEST_F(ChatPrivateHistorySync, APauseThatLastsIsToldOnce) {
    for (const bool signedOut : {true, false}) {
        SCOPED_TRACE(signedOut ? "the character is signed out" : "another character's database is current");
        EmptyTheTwoCharacters();
        const auto history = BeginSync(2);
        ASSERT_EQ(Syncs(), 1u);
        ClearLog();
        if (signedOut) {
            NYX::SessionTicket::EndSessions();
            NYX::RealmManager::Instance().CloseAllRealms();
        } else {
            NYX::RealmManager::Instance().SetUserId("8");
        }
        // The chat's automatic reconnect, with the first page's answer on its way.
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        for (int second = 0; second < 60; ++second) {
            StepFor(1);
            AnswerSyncs();
        }
        EXPECT_EQ(Syncs(), 1u) << "asked while the character was not in play";
        const auto count = [](std::string_view text) {
            size_t lines = 0;
            for (const Testing::LogEntry& entry : LogEntries()) {
                lines += entry.Message.find(text) != std::string::npos ? 1 : 0;
            }
            return lines;
        };
        const std::string pause = signedOut ? "is not kept while its database user is signed out"
                                            : "is not kept in the database of the user current now";
        EXPECT_EQ(count(pause), 1u);
        EXPECT_LE(count("the store refused the sync, which runs again"), 1u);
        EXPECT_EQ(count("the store still refuses"), 0u);

        // The pause passes, and the sync runs to its end.
        NYX::RealmManager::Instance().SetUserId("7");
        ASSERT_TRUE(StepUntil(
            [&] {
                AnswerSyncs();
                return history->IsSyncOver();
            },
            4 * ChatHistoryStore::StoreRetryLongestSeconds, 0.25));
        EXPECT_EQ(StoredNow(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    }
    NYX::RealmManager::Instance().SetUserId("7");
    m_Core.SetHistoryStore(m_History);
}

// A clear begins again a sync that it cut short, and no other: for a store that was given its database and not whose
// it is too, and not for a sync that had stopped by itself, on an answer that told of a failure.
TEST_F(ChatPrivateHistorySync, AClearBeginsAgainTheSyncItCutShortAndNoOther) {
    for (const auto& [stopped, given] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(std::string(stopped ? "the sync had stopped" : "a page was on its way") +
                     (given ? ", the store was given its database" : ""));
        NYX::RealmManager::Instance().DeleteRealmInstance();
        const auto history =
            UseStore(given ? std::make_shared<ChatHistoryStore>(
                                 m_Core, [] { return NYX::RealmManager::Instance().GetRealmInstance(); })
                           : std::make_shared<ChatHistoryStore>(m_Core));
        history->OnLogin();
        history->SyncChatHistoryFormServer();
        ASSERT_EQ(Syncs(), 1u);
        if (stopped) {
            Answer(Base::Json::Write(
                Base::ValueMap{{"type", "sync_private_chat"},
                               {"msg_id", m_Transport->OfType("sync_private_chat").back()["msg_id"].AsText()},
                               {"result", nullptr},
                               {"success", false},
                               {"err_code", 1},
                               {"err_msg", "refused"}}));
            m_Answered = 1;
        }
        m_Core.OnReceiveStanza(Clear());
        Settle();
        Settle();
        ASSERT_EQ(m_Transport->OfType("clear_private_chat_notify_ack").size(), 1u);
        EXPECT_EQ(Syncs(), stopped ? 1u : 2u);
    }
    m_Core.SetHistoryStore(m_History);
}

} // namespace
} // namespace Testing
