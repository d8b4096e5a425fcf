#include "ChatFixture.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/EditorWebSocket.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/storage/RealmManager.h"
#include "support/sdk/JournalWriteRefused.h"

#include <sqlite3.h>

#include <cerrno>
#include <optional>

namespace Testing {
namespace {

using namespace NYX::Chat;

std::string TextOf(const ChatMessage& message) {
    return message.payload && message.payload->textPayloadValue
               ? message.payload->textPayloadValue->content.value_or("")
               : std::string();
}

class ChatPrivateHistory : public ChatTest {
protected:
    ChatPrivateHistory() { NYX::RealmManager::Instance().SetUserId("1001"); }

    [[nodiscard]] static ChatHistoryStore& Store() {
        return dynamic_cast<ChatHistoryStore&>(*WsChatManager::Instance().HistoryStore());
    }
    [[nodiscard]] static std::string DatabaseFile() {
        return NYX::RealmManager::GetWritableOsLocation() + "/nyx/database/1001.realm";
    }
    /// Once the sender has logged in, it sends 1001 the messages "message 1" to "message `count`", each acknowledged.
    void SendNumbered(Sender& other, int count) {
        ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
        for (int index = 1; index <= count; ++index) {
            other.Send(JidOf("1001"), "message " + std::to_string(index));
        }
        ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == static_cast<size_t>(count); }, 60));
    }
    /// The sender sends 1001 `count` messages of 60 KiB, each its number followed by "x"s.
    static void SendLong(Sender& other, int count) {
        for (int index = 1; index <= count; ++index) {
            other.Send(JidOf("1001"), std::to_string(index) + std::string(60 * 1024, 'x'));
        }
    }
    /// A restart: the client, its stores and the open database go; the file stays. Then the character logs in again
    /// and its sync runs to its end.
    void Restart(const std::function<void()>& whileDown = {}) {
        Client().QuitChat();
        StepFor(0.2);
        WsChatManager::Instance().SetSessionStore(nullptr);
        WsChatManager::Instance().SetHistoryStore(nullptr);
        NYX::RealmManager::Instance().CloseAllRealms();
        if (whileDown) {
            whileDown();
        }
        const size_t before = Handler().Count("OnLogin true");
        StartLogin("1001");
        ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") == before + 1; }, 60));
        ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 120)) << Chat().Received("sync_private_chat");
    }
    /// Runs the statement on the closed database file.
    static void Change(const char* sql) {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(DatabaseFile().c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
        sqlite3_close(database);
    }
    [[nodiscard]] std::vector<std::string> StoredTexts() {
        std::vector<std::string> texts;
        for (const ChatMessageDataBaseModel& row : Store().GetPrivateMessageWithTimeDesc()) {
            texts.insert(texts.begin(), TextOf(ChatMessage::CreateChatMessage(row)));
        }
        return texts;
    }
    /// Asks for the newest ten messages with 1002 and answers their texts, oldest first.
    std::vector<std::string> NewestTen() {
        const size_t before = Handler().Count("OnHistoryMessage");
        Client().GetHistoryMessageByTimeStamp(JidOf("1002"), Base::DateTime::MaxValue().Ticks(), false, 10);
        EXPECT_TRUE(StepUntil([&] { return Handler().Count("OnHistoryMessage") > before; }, 30));
        std::vector<std::string> texts;
        for (const ChatMessage& message : Handler().History) {
            texts.push_back(TextOf(message));
        }
        return texts;
    }
};

TEST_F(ChatPrivateHistory, FortyFiveMessagesSyncInThreePagesWithALiveOneBetweenAndOutliveARestartUntilTheServerClears) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_NO_FATAL_FAILURE(SendNumbered(other, 45));

    // The first page is answered and the second held, so that a live message comes while the sync runs.
    Chat().AnswerSyncPages(1);
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("sync_private_chat") == 2; }, 30));
    EXPECT_FALSE(Store().IsSyncOver());
    other.Send(JidOf("1001"), "live");
    ASSERT_TRUE(StepUntil([&] { return !Handler().Received.empty(); }, 30));
    EXPECT_EQ(TextOf(Handler().Received.back()), "live");
    EXPECT_EQ(Store().BufferedCount(), 1u);

    Chat().AnswerSyncPages(-1);
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver() && Store().BufferedCount() == 0; }, 30));
    // 20, 20 and 6: the live message is also the last page's, and is stored once.
    EXPECT_EQ(Chat().Received("sync_private_chat"), 3u);
    ASSERT_TRUE(StepUntil([&] { return Store().GetPrivateMessageWithTimeDesc().size() == 46; }, 30))
        << Store().GetPrivateMessageWithTimeDesc().size();
    const auto sessions = Client().GetSessionList();
    ASSERT_TRUE(sessions.contains(JidOf("1002")));
    EXPECT_EQ(TextOf(sessions.at(JidOf("1002")).latestMessage), "live");

    std::vector<std::string> expected;
    for (int index = 37; index <= 45; ++index) {
        expected.push_back("message " + std::to_string(index));
    }
    expected.push_back("live");
    EXPECT_EQ(NewestTen(), expected);
    EXPECT_EQ(Chat().Received("muc_history"), 0u);

    Handler().History.clear();
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Chat().Received("sync_private_chat"), 4u);
    EXPECT_EQ(NewestTen(), expected);
    EXPECT_EQ(Chat().Received("muc_history"), 0u);

    ASSERT_TRUE(Base::File::Exists(DatabaseFile()));
    Chat().ClearPrivateChat("1001");
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("clear_private_chat_notify_ack") == 1; }, 30));
    EXPECT_FALSE(Base::File::Exists(DatabaseFile()));
    EXPECT_FALSE(Store().IsSyncOver());
    // Until the next sync, history comes from the server again.
    Handler().History.clear();
    EXPECT_EQ(NewestTen().size(), 10u);
    EXPECT_EQ(Chat().Received("muc_history"), 1u);
}

// A write of the chat's database that a full disk refuses, once, wherever it comes in a login and its sync, is no
// failure of the login: the game hears the login and no failure, the reconnect has nothing to retry, and the sync
// stores every message once the disk takes the write.
TEST_F(ChatPrivateHistory, AWriteOfTheDatabaseRefusedOnceIsNoFailureOfTheLogin) {
    const auto failures = [&] { return Handler().Count("OnLogin false") + Handler().Count("OnReLogin false"); };
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_NO_FATAL_FAILURE(SendNumbered(other, 3));
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 60));
    for (int at = 1;; ++at) {
        SCOPED_TRACE("write " + std::to_string(at) + " of the journal refused");
        std::optional<JournalWriteRefused> refused;
        // Each login makes the database afresh, so that it writes its table and every message again.
        ASSERT_NO_FATAL_FAILURE(Restart([&] {
            NYX::RealmManager::Instance().DeleteRealmInstance();
            refused.emplace(at, ENOSPC);
        }));
        EXPECT_EQ(failures(), 0u) << Base::Join("|", Handler().Events);
        EXPECT_FALSE(ConnectionMgr::Instance().IsReconnecting());
        EXPECT_TRUE(Client().IsOnline());
        EXPECT_EQ(StoredTexts(), (std::vector<std::string>{"message 1", "message 2", "message 3"}));
        if (!JournalWriteRefused::Met()) {
            EXPECT_GT(at, 1) << "no write of the journal came to refuse";
            break;
        }
    }
}

TEST_F(ChatPrivateHistory, APageTooLongToTakeIsAskedSmallerAndAMessageTooLongForAnyPageIsSkipped) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    // Twenty-five messages of 60 KiB, so that a page of twenty is over the limit; then one over the limit alone, and
    // three small ones after it.
    SendLong(other, 25);
    other.Send(JidOf("1001"), "huge" + std::string(ChatLimits::MaxFrameBytes, 'y'));
    for (int index = 1; index <= 3; ++index) {
        other.Send(JidOf("1001"), "after " + std::to_string(index));
    }
    ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == 29; }, 60));

    EnableLogs();
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 120)) << Chat().Received("sync_private_chat");
    ASSERT_TRUE(StepUntil([&] { return Store().GetPrivateMessageWithTimeDesc().size() == 28; }, 30))
        << Store().GetPrivateMessageWithTimeDesc().size();
    EXPECT_TRUE(Logged("asking 10 messages a page"));
    EXPECT_TRUE(Logged("too long to take"));
    const std::vector<std::string> newest = NewestTen();
    ASSERT_EQ(newest.size(), 10u);
    EXPECT_EQ(newest.back(), "after 3");
    EXPECT_EQ(std::ranges::count_if(newest, [](const std::string& text) { return text.starts_with("huge"); }), 0);
    EXPECT_TRUE(Client().IsOnline());
}

TEST_F(ChatPrivateHistory, AMessageSkippedAsTooLongStaysSkippedAcrossARestartAndASpoiltSkipPointLosesNothing) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    other.Send(JidOf("1001"), "one");
    other.Send(JidOf("1001"), "two");
    other.Send(JidOf("1001"), "huge" + std::string(ChatLimits::MaxFrameBytes, 'y'));
    ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == 3; }, 60));

    // Every page comes twice: the copy of an answer, too long or not, asks for nothing more. Pages of 20, 10, 5 and 2
    // are too long; then "one" and "two", the huge one alone, skipped, and the empty end.
    Chat().AnswerTwice(true);
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 120)) << Chat().Received("sync_private_chat");
    EXPECT_TRUE(Logged("too long to take"));
    StepFor(0.5);
    EXPECT_EQ(Chat().Received("sync_private_chat"), 7u);
    EXPECT_EQ(Handler().Count("OnLogin true"), 1u);
    ASSERT_TRUE(StepUntil([&] { return StoredTexts().size() == 2; }, 30));
    Chat().AnswerTwice(false);

    // After a restart the sync goes on past the skipped message at once.
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Chat().Received("sync_private_chat"), 8u);
    EXPECT_EQ(StoredTexts(), (std::vector<std::string>{"one", "two"}));

    // A message comes while the player is away, and the kept skip point is spoilt to one past it: trusted, it would
    // pass over that message. It is asked for again instead, and skipped again.
    other.Send(JidOf("1001"), "after");
    ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == 4; }, 60));
    ASSERT_NO_FATAL_FAILURE(Restart([] { Change("UPDATE ChatMessageSyncSkip SET Dbid = '999999'"); }));
    EXPECT_TRUE(Logged("the kept skip point is damaged"));
    ASSERT_TRUE(StepUntil([&] { return StoredTexts().size() == 3; }, 30));
    EXPECT_EQ(StoredTexts(), (std::vector<std::string>{"one", "two", "after"}));
    const size_t asked = Chat().Received("sync_private_chat");

    // A skip point gone from the file is asked for again too: the sync ends with what it had, and nothing twice.
    ASSERT_NO_FATAL_FAILURE(Restart([] { Change("DELETE FROM ChatMessageSyncSkip"); }));
    EXPECT_EQ(Chat().Received("sync_private_chat"), asked + 1);
    EXPECT_EQ(StoredTexts(), (std::vector<std::string>{"one", "two", "after"}));
    EXPECT_TRUE(Client().IsOnline());
}

/// A number that the closed database file answers to the query.
int64_t AskFile(const std::string& file, const char* sql) {
    sqlite3* database = nullptr;
    sqlite3_open(file.c_str(), &database);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
    const int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

TEST_F(ChatPrivateHistory, AMessageTheDiskChangedIsNeverShownAndTheHistoryComesWholeFromTheServerAgain) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_NO_FATAL_FAILURE(SendNumbered(other, 5));
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver() && StoredTexts().size() == 5; }, 60));
    const std::vector<std::string> whole{"message 1", "message 2", "message 3", "message 4", "message 5"};

    const auto flip = [](int64_t offset) {
        Base::Bytes bytes = Base::File::ReadBytes(DatabaseFile());
        ASSERT_TRUE(offset >= 0 && static_cast<size_t>(offset) < bytes.size());
        bytes[static_cast<size_t>(offset)] ^= 0x01;
        Base::File::WriteAtomic(DatabaseFile(), bytes);
    };
    const auto textAt = [](std::string_view text) {
        const Base::Bytes bytes = Base::File::ReadBytes(DatabaseFile());
        const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return file.find(text) == std::string_view::npos ? int64_t{-1} : static_cast<int64_t>(file.find(text));
    };
    struct Case {
        const char* Damage;
        std::function<void()> Do;
        bool SetAside;
    };
    const Case cases[] = {
        // A flip that leaves the text valid: "message 2" would read as a second "message 3".
        {"a byte of a message's text", [&] { flip(textAt("message 2") + 8); }, true},
        // The last byte of the first entry of the time index: its row id, which then names a row that is not there.
        {"an entry of an index",
         [&] {
             const int64_t page = AskFile(DatabaseFile(), "PRAGMA page_size");
             const int64_t root =
                 AskFile(DatabaseFile(), "SELECT rootpage FROM sqlite_master WHERE name = 'ChatMessageTime'");
             flip(root * page - 1);
         },
         true},
        // What an older store left: the same rows without their guards. They are taken as they stand.
        {"none: the table of an older store",
         [] {
             Change(R"(CREATE TABLE Older (Dbid TEXT PRIMARY KEY NOT NULL, Tid TEXT, TimeStamp INTEGER NOT NULL,
"From" TEXT, "To" TEXT, MessageSubType TEXT, Body TEXT, ReferMessage TEXT, MessageType TEXT);
INSERT INTO Older SELECT Dbid, Tid, TimeStamp, "From", "To", MessageSubType, Body, ReferMessage, MessageType
FROM ChatMessageDataBaseModel;
DROP TABLE ChatMessageDataBaseModel; ALTER TABLE Older RENAME TO ChatMessageDataBaseModel;)");
         },
         false},
        // Then a row of that older store, now guarded, is changed as the first was.
        {"a byte of a message of the older store", [&] { flip(textAt("message 4") + 8); }, true},
    };
    for (const Case& c : cases) {
        Base::File::Delete(DatabaseFile() + ".damaged");
        ClearLog();
        ASSERT_NO_FATAL_FAILURE(Restart(c.Do)) << c.Damage;
        EXPECT_EQ(StoredTexts(), whole) << c.Damage;
        EXPECT_EQ(Base::File::Exists(DatabaseFile() + ".damaged"), c.SetAside) << c.Damage;
        EXPECT_EQ(Logged("the rows of an older store are guarded now"), !c.SetAside) << c.Damage;
    }
}

TEST_F(ChatPrivateHistory, EveryAnswerThatTheServerSendsTwiceReachesTheGameOnce) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_NO_FATAL_FAILURE(SendNumbered(other, 25));

    Chat().AnswerTwice(true);
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 60));
    WsChatManager& core = WsChatManager::Instance();
    const std::string room = "reserved|world";
    core.EnterMucRoom(room, "", false);
    ASSERT_TRUE(StepUntilHeard("OnEnterMucRoom"));
    const TextPayloadVal text = PayloadHelper::CreateTextPayloadValue("hello", std::nullopt);
    core.SendMessage(room, MsgType::PeerToGroup, &text, std::nullopt, nullptr, std::nullopt);
    core.SendMessage(JidOf("1002"), MsgType::PeerToPeer, &text, std::nullopt, nullptr, std::nullopt);
    core.GetHistoryMessage(room, 0, false, 10);
    core.GetReferenceMessage(room, "1", 0, 10);
    core.GetStickyAnnouncementMessage(room);
    core.GetStrangerSwitch();
    core.SetStrangerSwitch(false);
    core.AddBlacklist("q9:1.2.3", {"1003"});
    ASSERT_TRUE(StepUntilHeard("OnSetBlackListCallBack"));
    core.GetBlackList();
    ASSERT_TRUE(StepUntilHeard("OnGetBlackListCallBack"));
    core.LeaveMucRoom(room);
    ASSERT_TRUE(StepUntilHeard("OnLeaveMucRoom"));
    StepFor(0.5);

    for (const std::string& heard :
         {std::string("OnLogin true"), std::string("OnSessionListInit true"), "OnEnterMucRoom " + room + " true",
          std::string("OnSendMessageComplete"), "OnHistoryMessage " + room, "OnReferenceMessage " + room,
          std::string("OnGetStrangerSwitchCallBack true"), std::string("OnSetStrangerSwitchCallBack true"),
          std::string("OnSetBlackListCallBack true"), std::string("OnGetBlackListCallBack true"),
          "OnLeaveMucRoom " + room + " true"}) {
        EXPECT_EQ(Handler().Count(heard), heard == "OnSendMessageComplete" ? 2u : 1u) << heard;
    }
    EXPECT_FALSE(Handler().Has("OnSendMessageFailed"));
    // The sync asked each of its two pages once, and stored each message once, beside the one sent to 1002.
    EXPECT_EQ(Chat().Received("sync_private_chat"), 2u);
    EXPECT_EQ(StoredTexts().size(), 26u);
    EXPECT_TRUE(Logged("dropped a second answer"));
    EXPECT_EQ(core.PendingAnswerCount(), 0u);
}

TEST_F(ChatPrivateHistory, ASyncPageOutWhenTheConnectionIsCutFailsAndTheNextLoginsSyncBringsEachMessageOnce) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_NO_FATAL_FAILURE(SendNumbered(other, 25));

    // The first page is held, and the connection cut while it is out: it fails, and the reconnect's login syncs anew.
    Chat().AnswerSyncPages(0);
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("sync_private_chat") == 1; }, 30));
    Chat().DropClients();
    ASSERT_TRUE(StepUntil([&] { return Logged("requests awaiting answers fail"); }, 30));
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") == 2; }, 120))
        << Base::Join("|", Handler().Events);
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("sync_private_chat") == 2; }, 30));
    // The held page of the cut connection goes nowhere; the new one's pages of 20 and 5 are answered.
    Chat().AnswerSyncPages(-1);
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 60));
    StepFor(0.5);
    EXPECT_EQ(Chat().Received("sync_private_chat"), 3u);
    ASSERT_TRUE(StepUntil([&] { return StoredTexts().size() == 25; }, 30)) << StoredTexts().size();
    EXPECT_EQ(WsChatManager::Instance().PendingAnswerCount(), 0u);
}

TEST_F(ChatPrivateHistory, AConnectionCutWhileALongPageIsOnItsWayLosesNothingAndStoresEachMessageOnce) {
    Discover();
    Sender other("1002", Chat().Port());
    ASSERT_TRUE(StepUntil([&] { return other.Count("login") == 1; }, 30));
    // Twelve messages of 60 KiB: one page of some 740 KB, which the cut may find whole, half sent or not yet begun.
    SendLong(other, 12);
    ASSERT_TRUE(StepUntil([&] { return other.Count("chat_ack") == 12; }, 60));

    Chat().AnswerSyncPages(0);
    ASSERT_TRUE(LoginAs("1001"));
    ASSERT_TRUE(StepUntil([&] { return Chat().Received("sync_private_chat") == 1; }, 30));
    Chat().AnswerSyncPages(1);
    Chat().DropClients();
    ASSERT_TRUE(StepUntil([&] { return Handler().Count("OnLogin true") == 2; }, 120))
        << Base::Join("|", Handler().Events);
    Chat().AnswerSyncPages(-1);
    ASSERT_TRUE(StepUntil([&] { return Store().IsSyncOver(); }, 60));
    ASSERT_TRUE(StepUntil([&] { return StoredTexts().size() == 12; }, 30)) << StoredTexts().size();
    std::vector<std::string> heads;
    for (const std::string& text : StoredTexts()) {
        heads.push_back(text.substr(0, text.find('x')));
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_TRUE(Client().IsOnline());
}

} // namespace
} // namespace Testing
