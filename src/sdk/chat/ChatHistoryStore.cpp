#include "sdk/chat/ChatHistoryStore.h"

#include "base/ErrorText.h"
#include "base/codec/Compression.h"
#include "base/crypto/Random.h"
#include "base/io/File.h"
#include "base/time/DateTime.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/WsChatMessage.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/storage/RealmManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <span>

namespace NYX::Chat {
namespace {

// Indexed on both parties, and on time within each, so that a conversation's page is a range read.
constexpr const char* CreateTable = R"(
CREATE TABLE IF NOT EXISTS ChatMessageDataBaseModel (
    Dbid TEXT PRIMARY KEY NOT NULL, Tid TEXT, TimeStamp INTEGER NOT NULL, "From" TEXT, "To" TEXT,
    MessageSubType TEXT, Body TEXT, ReferMessage TEXT, MessageType TEXT, Guard INTEGER);
CREATE INDEX IF NOT EXISTS ChatMessageFrom ON ChatMessageDataBaseModel ("From", TimeStamp);
CREATE INDEX IF NOT EXISTS ChatMessageTo ON ChatMessageDataBaseModel ("To", TimeStamp);
CREATE INDEX IF NOT EXISTS ChatMessageTime ON ChatMessageDataBaseModel (TimeStamp);
CREATE TABLE IF NOT EXISTS ChatMessageSyncSkip (Id INTEGER PRIMARY KEY, Dbid TEXT NOT NULL, Guard INTEGER NOT NULL);
)";

/// The guard kept beside a skip point, so that a value spoilt on the disk is known for one rather than taken.
int64_t SkipGuard(std::string_view dbid) {
    return static_cast<int64_t>(Base::Crc32(Base::AsBytes("skip " + std::string(dbid))));
}

constexpr const char* Columns =
    R"(Dbid, Tid, TimeStamp, "From", "To", MessageSubType, Body, ReferMessage, MessageType)";
/// What a read takes: the columns, and the guard kept beside them.
constexpr const char* GuardedColumns =
    R"(Dbid, Tid, TimeStamp, "From", "To", MessageSubType, Body, ReferMessage, MessageType, Guard)";
/// The table's columns as an older store made it, before each row kept a guard; and as it is made now.
constexpr std::string_view UnguardedTable[] = {"Dbid",           "Tid",  "TimeStamp",    "From",       "To",
                                               "MessageSubType", "Body", "ReferMessage", "MessageType"};
constexpr std::string_view GuardedTable[] = {"Dbid",           "Tid",  "TimeStamp",    "From",        "To",
                                             "MessageSubType", "Body", "ReferMessage", "MessageType", "Guard"};

/// The guard kept beside each row, so that a message that a flipped byte on the disk changed, or emptied, is known for
/// one rather than shown. Every field counts, each with its length, so that no shift between fields goes unseen.
int64_t RowGuard(const ChatMessageDataBaseModel& row) {
    uint32_t crc = 0;
    for (const std::string_view field :
         {std::string_view(row.Dbid), std::string_view(row.Tid), std::string_view(row.From), std::string_view(row.To),
          std::string_view(row.MessageSubType), std::string_view(row.Body), std::string_view(row.ReferMessage),
          std::string_view(row.MessageType)}) {
        crc = Base::Crc32(Base::AsBytes(std::to_string(field.size()) + ":"), crc);
        crc = Base::Crc32(Base::AsBytes(field), crc);
    }
    return static_cast<int64_t>(Base::Crc32(Base::AsBytes("time " + std::to_string(row.TimeStamp)), crc));
}

IChatClientHandler& Handler() {
    return GlobalValues::chatClientHandler();
}

/// One prepared statement of the connection; failures throw DatabaseException.
class Statement {
public:
    Statement(sqlite3* connection, const char* sql) : m_Connection(connection) {
        Check(sqlite3_prepare_v2(connection, sql, -1, &m_Statement, nullptr));
    }
    ~Statement() { sqlite3_finalize(m_Statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, std::string_view text) {
        Check(sqlite3_bind_text64(m_Statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    }
    void Bind(int index, int64_t number) { Check(sqlite3_bind_int64(m_Statement, index, number)); }
    /// True while there is a row.
    bool Step() {
        const int result = sqlite3_step(m_Statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        Check(result == SQLITE_DONE ? SQLITE_OK : result);
        return false;
    }
    [[nodiscard]] std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_Statement, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_Statement, column))) : std::string();
    }
    [[nodiscard]] int64_t Number(int column) const { return sqlite3_column_int64(m_Statement, column); }
    [[nodiscard]] bool IsNull(int column) const { return sqlite3_column_type(m_Statement, column) == SQLITE_NULL; }
    /// Ready to run again with new values.
    void Reset() {
        sqlite3_reset(m_Statement);
        sqlite3_clear_bindings(m_Statement);
    }

private:
    void Check(int result) const {
        if (result != SQLITE_OK) {
            throw DatabaseException(sqlite3_errmsg(m_Connection), sqlite3_extended_errcode(m_Connection),
                                    sqlite3_system_errno(m_Connection));
        }
    }

    sqlite3* m_Connection;
    sqlite3_stmt* m_Statement = nullptr;
};

ChatMessageDataBaseModel ReadRow(const Statement& statement, int first = 0) {
    return {statement.Text(first),     statement.Text(first + 1), statement.Number(first + 2),
            statement.Text(first + 3), statement.Text(first + 4), statement.Text(first + 5),
            statement.Text(first + 6), statement.Text(first + 7), statement.Text(first + 8)};
}

/// Whether the row read from GuardedColumns, starting at `first`, is as it was stored.
bool IsWhole(const Statement& statement, const ChatMessageDataBaseModel& row, int first = 0) {
    return !statement.IsNull(first + 9) && statement.Number(first + 9) == RowGuard(row);
}

/// The rows a query of GuardedColumns answers, but for one that the disk changed since it was stored: that one is
/// left out, and logged, never shown changed or empty.
std::vector<ChatMessageDataBaseModel> ReadWholeRows(Statement& query) {
    std::vector<ChatMessageDataBaseModel> rows;
    while (query.Step()) {
        ChatMessageDataBaseModel row = ReadRow(query);
        if (!IsWhole(query, row)) {
            NYX_LOG("chat private history: a stored message does not read as it was stored and is left out");
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

/// The names of the table's columns, in their order.
std::vector<std::string> TableColumns(sqlite3* connection) {
    Statement columns(connection, "PRAGMA table_info(ChatMessageDataBaseModel)");
    std::vector<std::string> names;
    while (columns.Step()) {
        names.push_back(columns.Text(1));
    }
    return names;
}

bool Names(const std::vector<std::string>& names, std::span<const std::string_view> expected) {
    return std::ranges::equal(names, expected);
}

int64_t Limit(size_t limit) {
    return limit > static_cast<size_t>(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(limit);
}

// A dbid is 64-bit; anything else in the newest row stops the sync.
int64_t ParseStart(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw Base::FormatException("The newest stored dbid \"" + text + "\" is no 64-bit integer.");
    }
    return value;
}

// The ticks of the same moment the given number of calendar months earlier, the day kept within the month.
int64_t MonthsBefore(const Base::DateTime& now, int months) {
    int year = now.Year();
    int month = now.Month() - months;
    while (month < 1) {
        month += 12;
        --year;
    }
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : Days[month - 1];
    return Base::DateTime(year, month, std::min(now.Day(), last), 0, 0, 0, Base::DateTimeKind::Utc).Ticks() +
           now.TimeOfDay().Ticks();
}

// Waits for a write, logs its failure, then goes on with `then` on the main thread.
Base::Task<> AfterWrite(Base::Task<> write, std::string failure, std::function<void()> then) {
    try {
        co_await write;
    } catch (const std::exception& error) {
        NYX_LOG(failure + error.what());
    }
    if (then) {
        NyxThreadMgr::RunInMainThread(std::move(then), true);
    }
}

using Rows = std::vector<ChatMessageDataBaseModel>;

/// Whether what refused a row's insert is that a row of its dbid is stored already.
bool IsStoredAlready(const DatabaseException& refusal) {
    return refusal.Result() == SQLITE_CONSTRAINT_PRIMARYKEY || refusal.Result() == SQLITE_CONSTRAINT_UNIQUE;
}

// Waits for a write of rows, then hands the rows that did not land (none, or all of them when the write failed), and
// why, to `then` on the main thread.
Base::Task<> AfterAdd(Base::Task<> write, Rows batch, std::function<void(Rows, std::exception_ptr)> then) {
    Rows unstored;
    std::exception_ptr why;
    try {
        co_await write;
    } catch (const std::exception& error) {
        NYX_LOG(std::string("AddPrivateChatToDB error:") + error.what());
        unstored = std::move(batch);
        why = std::current_exception();
    }
    NyxThreadMgr::RunInMainThread([then = std::move(then), unstored = std::move(unstored),
                                   why = std::move(why)]() mutable { then(std::move(unstored), std::move(why)); },
                                  true);
}

/// Waits for a write, then hands what refused it, if anything did, to `then` on the main thread.
Base::Task<> AfterTry(Base::Task<> write, std::function<void(std::exception_ptr)> then) {
    std::exception_ptr why;
    try {
        co_await write;
    } catch (const std::exception&) {
        why = std::current_exception();
    }
    NyxThreadMgr::RunInMainThread([then = std::move(then), why = std::move(why)] { then(why); }, true);
}

/// Why the store keeps nothing for this login: the current user is another than the character of the login. It touches
/// no disk, so a retry costs nothing, and it may pass: the login's character may be current again, and a login of the
/// one current now begins a sync of its own.
struct AnotherUserCurrent : DatabaseException {
    using DatabaseException::DatabaseException;
};

[[noreturn]] void ThrowAnotherUser(const std::string& owner) {
    throw AnotherUserCurrent("The private history of " + owner +
                             " is not kept in the database of the user current now.");
}

/// As AnotherUserCurrent, for the login's own character while its sign-in is gone: a logout that did not quit the
/// chat. The character's database stays named, but is not in play until the character is signed in again.
[[noreturn]] void ThrowSignedOut(const std::string& owner) {
    throw AnotherUserCurrent("The private history of " + owner + " is not kept while its database user is signed out.");
}

/// Whether the sync waits for the login's character: another user's database current, or the character signed out.
bool IsPause(const std::exception_ptr& why) {
    try {
        if (why) {
            std::rethrow_exception(why);
        }
    } catch (const AnotherUserCurrent&) {
        return true;
    } catch (...) {
    }
    return false;
}

/// Whether the sync may land when it is tried again: what refused it may pass by itself, or another user's database
/// was current at the time.
bool SyncMayPassLater(const std::exception_ptr& why) {
    return MayPassLater(why) || IsPause(why);
}

/// Throws why there is no database for the current user: what refused its open, which tells whether a retry may land.
[[noreturn]] void ThrowNoDatabase() {
    if (const std::exception_ptr refusal = RealmManager::Instance().OpenRefusal()) {
        std::rethrow_exception(refusal);
    }
    throw DatabaseException("There is no database for the current user.");
}

} // namespace

ChatMessageDataBaseModel ChatHistoryStore::RowOf(const WsChatMessageContent& content) {
    return {std::to_string(content.Dbid),
            std::to_string(content.Tid),
            Base::DateTime::FromUnixMilliseconds(content.MessagePublishTime).Ticks(),
            content.SenderJid.value_or(""),
            content.ReceiveJid.value_or(""),
            content.MessageSubType.value_or(""),
            content.Body.value_or(""),
            content.ReferMessage.value_or(""),
            "PeerToPeer"};
}

ChatMessageDataBaseModel ChatHistoryStore::RowOf(const WsChatMessageContent& content, const ChatMessage& message) {
    return {message.dbid.value_or(""), message.tid.value_or(""),          message.timeStamp,
            message.from.value_or(""), message.to.value_or(""),           message.messageSubType.value_or(""),
            content.Body.value_or(""), content.ReferMessage.value_or(""), "PeerToPeer"};
}

ChatHistoryStore::ChatHistoryStore(IChatStoreHost& host)
    : m_Host(host), m_Source([] { return RealmManager::Instance().GetRealmInstance(); }),
      m_User([] { return RealmManager::Instance().UserId(); }) {}

std::shared_ptr<ObjectDatabase> ChatHistoryStore::LoginDatabase() {
    if (m_User) {
        const std::string user = m_User();
        if (user.empty()) {
            // A chat logged in as a character while no database user is signed in: no database is there to keep its
            // history, and no wait makes one. The sync stops; the next login syncs again.
            throw DatabaseException("No database user is signed in to keep the private history in.");
        }
        if (m_Owner && user != *m_Owner) {
            // The next character's database is current before its login is: what this login's server sends is not
            // its.
            ThrowAnotherUser(*m_Owner);
        }
        if (!RealmManager::Instance().SignInLasts()) {
            // A logout that did not quit the chat: its automatic reconnect logs in with a session of its own, while
            // the logged-out character's database stays named. The sync waits for that character's sign-in.
            ThrowSignedOut(m_Owner.value_or(user));
        }
    }
    return Database();
}

std::shared_ptr<ObjectDatabase> ChatHistoryStore::Database() {
    std::shared_ptr<ObjectDatabase> database = m_Source();
    if (!database || m_Prepared.lock() == database) {
        return database;
    }
    if (!Prepare(*database)) {
        // Which messages the damage reached cannot be told: the history is the server's, and it is all fetched again
        // into a new database. What was set aside is kept beside it.
        NYX_LOG("chat private history: the database holds a message that a damage changed, it is set aside and the "
                "history is synced again");
        RealmManager::Instance().SetAside(database);
        database = m_Source();
        if (!database) {
            return nullptr;
        }
        if (!Prepare(*database)) {
            throw DatabaseException("The private history of a new database does not read as it was stored.");
        }
        if (m_SyncOver) {
            // This login's sync had ended into the database now set aside: it runs again into the new one.
            m_SyncOver = false;
            NyxThreadMgr::RunInMainThread([weak = weak_from_this(), generation = m_Generation] {
                if (const auto self = weak.lock(); self && self->m_Generation == generation) {
                    self->SyncChatHistoryFormServer();
                }
            });
        }
    }
    m_Prepared = database;
    return database;
}

bool ChatHistoryStore::Prepare(ObjectDatabase& database) {
    sqlite3* connection = database.Handle();
    char* error = nullptr;
    if (sqlite3_exec(connection, CreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown";
        sqlite3_free(error);
        throw DatabaseException("The private history table cannot be made: " + text,
                                sqlite3_extended_errcode(connection), sqlite3_system_errno(connection));
    }
    const std::vector<std::string> columns = TableColumns(connection);
    if (Names(columns, UnguardedTable)) {
        // An older store kept no guard: the rows it wrote are taken as they stand, and guarded from now on.
        database.Write([connection] {
            Statement(connection, "ALTER TABLE ChatMessageDataBaseModel ADD COLUMN Guard INTEGER").Step();
            Statement rows(connection,
                           (std::string("SELECT rowid, ") + Columns + " FROM ChatMessageDataBaseModel").c_str());
            Statement guard(connection, "UPDATE ChatMessageDataBaseModel SET Guard = ?1 WHERE rowid = ?2");
            while (rows.Step()) {
                guard.Bind(1, RowGuard(ReadRow(rows, 1)));
                guard.Bind(2, rows.Number(0));
                guard.Step();
                guard.Reset();
            }
        });
        NYX_LOG("chat private history: the rows of an older store are guarded now");
        return true;
    }
    if (!Names(columns, GuardedTable)) {
        // The table's own definition was damaged: its rows cannot be read as messages.
        return false;
    }
    Statement rows(connection, (std::string("SELECT ") + GuardedColumns + " FROM ChatMessageDataBaseModel").c_str());
    while (rows.Step()) {
        if (!IsWhole(rows, ReadRow(rows))) {
            return false;
        }
    }
    return true;
}

const char* ChatHistoryStore::PrivateMessageQuery(bool isBefore) {
    // A party is the peer itself or one of its resources ("peer/..."): a range of the index, from "peer/" up to
    // "peer0", "0" following "/".
    return isBefore
               ? R"(SELECT Dbid, Tid, TimeStamp, "From", "To", MessageSubType, Body, ReferMessage, MessageType, Guard
FROM ChatMessageDataBaseModel
WHERE ("To" = ?1 OR ("To" >= ?4 AND "To" < ?5) OR "From" = ?1 OR ("From" >= ?4 AND "From" < ?5)) AND TimeStamp <= ?2
ORDER BY TimeStamp DESC LIMIT ?3)"
               : R"(SELECT Dbid, Tid, TimeStamp, "From", "To", MessageSubType, Body, ReferMessage, MessageType, Guard
FROM ChatMessageDataBaseModel
WHERE ("To" = ?1 OR ("To" >= ?4 AND "To" < ?5) OR "From" = ?1 OR ("From" >= ?4 AND "From" < ?5)) AND TimeStamp >= ?2
ORDER BY TimeStamp DESC LIMIT ?3)";
}

std::vector<ChatMessageDataBaseModel> ChatHistoryStore::GetPrivateMessage(const std::string& peer, int64_t ticks,
                                                                          bool isBefore, size_t limit) {
    const auto database = Database();
    if (!database) {
        ThrowNoDatabase();
    }
    Statement query(database->Handle(), PrivateMessageQuery(isBefore));
    query.Bind(1, peer);
    query.Bind(2, ticks);
    query.Bind(3, Limit(limit));
    query.Bind(4, peer + "/");
    query.Bind(5, peer + "0");
    return ReadWholeRows(query);
}

std::vector<ChatMessageDataBaseModel> ChatHistoryStore::GetPrivateMessageWithTimeDesc(size_t limit) {
    const auto database = Database();
    if (!database) {
        ThrowNoDatabase();
    }
    Statement query(database->Handle(), (std::string("SELECT ") + GuardedColumns +
                                         " FROM ChatMessageDataBaseModel ORDER BY TimeStamp DESC, rowid DESC LIMIT ?1")
                                            .c_str());
    query.Bind(1, Limit(limit));
    return ReadWholeRows(query);
}

void ChatHistoryStore::AddPrivateChatToDB(const std::optional<std::vector<ChatMessageDataBaseModel>>& rows,
                                          std::function<void()> completion) {
    Add(rows.value_or(Rows()), [completion](const Rows&, const std::exception_ptr&) {
        if (completion) {
            completion();
        }
    });
}

void ChatHistoryStore::AddLive(std::vector<ChatMessageDataBaseModel> rows) {
    Add(std::move(rows), [weak = weak_from_this(), generation = m_Generation](Rows unstored, std::exception_ptr why) {
        const auto self = weak.lock();
        if (unstored.empty() || !self || self->m_Generation != generation) {
            return;
        }
        self->m_SyncOver = false;
        self->WaitForTheNextSync(std::move(unstored), why);
    });
}

void ChatHistoryStore::WaitForTheNextSync(Rows unstored, const std::exception_ptr& why) {
    // Stored later, behind others, they would never be asked for again: the next sync starts after the newest
    // stored. They wait in memory with what comes next, for the sync that runs again in this login once the store
    // may take them, which brings them again.
    NYX_LOG("chat private history: {0} received messages were not stored and wait for the next sync", unstored.size());
    m_Buffer.insert(m_Buffer.begin(), std::make_move_iterator(unstored.begin()),
                    std::make_move_iterator(unstored.end()));
    RetryAfterRefusal(why);
}

void ChatHistoryStore::Add(std::vector<ChatMessageDataBaseModel> rows,
                           std::function<void(std::vector<ChatMessageDataBaseModel>, std::exception_ptr)> done) {
    if (rows.empty()) {
        NYX_LOG("AddPrivateChatToDB error,messages is empty");
        done({}, nullptr);
        return;
    }
    NyxThreadMgr::RunInMainThread([self = shared_from_this(), batch = std::move(rows), done = std::move(done),
                                   owner = m_Owner, clears = m_Clears] {
        if (self->m_Clears != clears) {
            // Taken before the server cleared the history, they are part of what it cleared.
            NYX_LOG("chat private history: {0} messages taken before the history was cleared are not stored",
                    batch.size());
            done({}, nullptr);
            return;
        }
        try {
            if (self->m_Owner != owner) {
                // Another character logged in since: its database is not theirs.
                ThrowAnotherUser(owner.value_or(""));
            }
            const auto database = self->LoginDatabase();
            if (!database) {
                ThrowNoDatabase();
            }
            std::function<void()> add = [database, batch] {
                Statement insert(database->Handle(),
                                 (std::string("INSERT INTO ChatMessageDataBaseModel (") + GuardedColumns +
                                  ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
                                     .c_str());
                for (const ChatMessageDataBaseModel& row : batch) {
                    // A row stored already undoes only its own insert, so the others of the page still land. Anything
                    // else, a full or failing disk, refuses the whole batch: kept without it, a row after it would
                    // move the sync's start past it, and it would never be asked for again.
                    try {
                        insert.Bind(1, row.Dbid);
                        insert.Bind(2, row.Tid);
                        insert.Bind(3, row.TimeStamp);
                        insert.Bind(4, row.From);
                        insert.Bind(5, row.To);
                        insert.Bind(6, row.MessageSubType);
                        insert.Bind(7, row.Body);
                        insert.Bind(8, row.ReferMessage);
                        insert.Bind(9, row.MessageType);
                        insert.Bind(10, RowGuard(row));
                        insert.Step();
                    } catch (const DatabaseException& error) {
                        NYX_LOG(std::string("Failed to add message: ") + error.what());
                        if (!IsStoredAlready(error)) {
                            throw;
                        }
                    }
                    insert.Reset();
                }
            };
            AfterAdd(database->WriteAsync(std::move(add)), batch, done).Forget();
        } catch (const std::exception& error) {
            // No row of the batch landed.
            NYX_LOG(std::string("AddPrivateChatToDB error:") + error.what());
            done(batch, std::current_exception());
        }
    });
}

void ChatHistoryStore::GetPrivateChatHistoryFormDB(const std::string& peer, int64_t ticks, int32_t count,
                                                   std::function<void(std::vector<ChatMessage>, std::string)> callback,
                                                   bool isBefore) {
    std::vector<ChatMessage> result;
    std::string failure;
    try {
        // The newest `count` rows of the range, given oldest first; a row that reads as no message still counts.
        const size_t walk = count <= 0 ? 1 : static_cast<size_t>(count);
        const std::vector<ChatMessageDataBaseModel> rows = GetPrivateMessage(peer, ticks, isBefore, walk);
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            ChatMessage message = ChatMessage::CreateChatMessage(*row);
            if (message.dbid && !message.dbid->empty()) {
                result.push_back(std::move(message));
            }
        }
    } catch (const std::exception& error) {
        NYX_LOG("GetPrivateChatHistoryFormDB failed.Exception: {0}", error.what());
        result.clear();
        // Never empty, which would tell the game that the history was read.
        failure = *error.what() != 0 ? error.what() : "The private history could not be read.";
    }
    if (callback) {
        callback(std::move(result), std::move(failure));
    }
}

std::optional<ChatMessage> ChatHistoryStore::LatestPrivateMessage(const std::string& peer) {
    // The stored times are the server's: bounded by the device's clock, a calendar behind it would hide every recent
    // message.
    const std::vector<ChatMessageDataBaseModel> rows =
        GetPrivateMessage(peer, std::numeric_limits<int64_t>::max(), true, 1);
    if (rows.empty()) {
        return std::nullopt;
    }
    return ChatMessage::CreateChatMessage(rows.front());
}

void ChatHistoryStore::StoreReceived(const WsChatMessageContent& content, const ChatMessage& message) {
    ChatMessageDataBaseModel row = RowOf(content, message);
    if (m_SyncOver) {
        AddLive(std::vector{std::move(row)});
        return;
    }
    if (m_Buffer.size() >= MaxBufferedMessages) {
        NYX_LOG("chat private history buffer full, the oldest waiting message is left to the next sync");
        m_Buffer.erase(m_Buffer.begin());
    }
    m_Buffer.push_back(std::move(row));
}

void ChatHistoryStore::OnLogin() {
    // Until this login's sync ends, a live message stored at once would move the sync's start past history that
    // has not come yet.
    m_SyncOver = false;
    ++m_Generation;
    m_PageCount = m_SyncCount;
    m_StoreRetry.Reset();
    m_LoggedIn = true;
    m_Session = SessionTicket::Current();
    // The character whose history the login's pages are: the chat's, whose id names its database too. An automatic
    // reconnect keeps the chat's character while another may be current by then; this login's pages wait for its own.
    // A chat that names none takes the user current at the login.
    const std::optional<std::string> character = m_Host.CharacterId();
    if (character && !character->empty()) {
        m_Owner = character;
    } else {
        m_Owner = m_User ? std::optional(m_User()) : std::nullopt;
    }
    if (m_Character != character) {
        // Messages held for another character belong in that character's store.
        m_Buffer.clear();
        m_Character = character;
        m_SkippedUpTo = 0;
    }
}

void ChatHistoryStore::OnQuit() {
    // A retry left waiting would fire once a new login has lifted the quit, before that login's answer has come, and
    // ask the server a page for the login quit. What is on its way is dropped by its generation.
    TimerManager::Instance().UnregisterTimer(StoreRetryTimerId);
    SyncStopped(m_Generation);
    ++m_Generation;
    m_StoreRetry.Reset();
}

int64_t ChatHistoryStore::NextStart() {
    const std::optional<std::string> highest = HighestStoredDbid();
    return std::max({highest ? ParseStart(*highest) : 0, m_SkippedUpTo, KeptSkipPoint()});
}

std::optional<std::string> ChatHistoryStore::HighestStoredDbid() {
    const auto database = LoginDatabase();
    if (!database) {
        ThrowNoDatabase();
    }
    // By dbid, not by time: a record dated later than the ones after it (a server whose clock stepped back) would
    // start every page at it again, and the sync would never end.
    Statement query(
        database->Handle(),
        "SELECT Dbid FROM ChatMessageDataBaseModel ORDER BY CAST(Dbid AS INTEGER) DESC, rowid DESC LIMIT 1");
    if (!query.Step()) {
        return std::nullopt;
    }
    return query.Text(0);
}

int64_t ChatHistoryStore::KeptSkipPoint() {
    const auto database = LoginDatabase();
    if (!database) {
        return 0;
    }
    Statement query(database->Handle(), "SELECT Dbid, Guard FROM ChatMessageSyncSkip WHERE Id = 1");
    if (!query.Step()) {
        return 0;
    }
    const std::string dbid = query.Text(0);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(dbid.data(), dbid.data() + dbid.size(), value);
    if (dbid.empty() || error != std::errc() || end != dbid.data() + dbid.size() || value <= 0 ||
        query.Number(1) != SkipGuard(dbid)) {
        // Going on from a spoilt value could pass over messages; asking again only costs the oversized answer.
        NYX_LOG("SyncChatHistoryFormServer the kept skip point is damaged, the sync asks for what it skipped again");
        return 0;
    }
    return value;
}

void ChatHistoryStore::KeepSkipPoint(int64_t dbid) {
    try {
        const auto database = LoginDatabase();
        if (!database) {
            return;
        }
        std::function<void()> keep = [database, text = std::to_string(dbid)] {
            Statement replace(database->Handle(),
                              "INSERT OR REPLACE INTO ChatMessageSyncSkip (Id, Dbid, Guard) VALUES (1, ?1, ?2)");
            replace.Bind(1, text);
            replace.Bind(2, SkipGuard(text));
            replace.Step();
        };
        // A skip point not written is held in memory for this run; the next run asks for the message again.
        AfterWrite(database->WriteAsync(std::move(keep)), "SyncChatHistoryFormServer skip point not kept:", {})
            .Forget();
    } catch (const std::exception& error) {
        NYX_LOG(std::string("SyncChatHistoryFormServer skip point not kept:") + error.what());
    }
}

void ChatHistoryStore::SyncChatHistoryFormServer() {
    // Every way a sync goes on comes here: a page's next, a retry, a clear's or a set-aside database's begin again.
    if (LoginEnded(m_Generation)) {
        return;
    }
    m_SyncBegun = m_Generation;
    int64_t start = 0;
    try {
        start = NextStart();
        // The character is in play: a pause after this is told again.
        m_PauseTold.reset();
    } catch (const std::exception& error) {
        // The store refused to say where the sync goes on.
        const bool told = PauseTold(std::current_exception());
        if (!told) {
            NYX_LOG(std::string("SyncChatHistoryFormServer error:") + error.what());
        }
        RetryAfterRefusal(std::current_exception(), told);
        return;
    }
    try {
        const std::string id = Id::GetNextId();
        const uint64_t generation = m_Generation;
        m_Host.AddStanzaCallback(id, [weak = weak_from_this(), start, generation](const std::string& frame) {
            if (const auto self = weak.lock()) {
                self->OnSyncPage(frame, start, generation);
            }
        });
        NYX_LOG("SyncChatHistoryFormServer send...");
        WsChatMessage<WsSyncPrivateHistoryMessage> envelope;
        envelope.Type = WsChatMessageType::SyncPrivateHistory;
        envelope.MessageId = id;
        envelope.Content = WsSyncPrivateHistoryMessage{start, m_PageCount};
        m_Host.SendMessage(envelope.ToJson());
    } catch (const std::exception& error) {
        NYX_LOG(std::string("SyncChatHistoryFormServer error:") + error.what());
        SyncStopped(m_Generation);
    }
}

bool ChatHistoryStore::PauseTold(const std::exception_ptr& why) {
    if (!IsPause(why)) {
        // What refused it now is of another kind: a pause after it is told again.
        m_PauseTold.reset();
        return false;
    }
    if (m_PauseTold == m_Generation) {
        return true;
    }
    m_PauseTold = m_Generation;
    return false;
}

void ChatHistoryStore::RetryAfterRefusal(const std::exception_ptr& why, bool quiet) {
    if (!SyncMayPassLater(why)) {
        // A later schema, rights not ours to give back, a stored dbid that is no number: no wait mends them, and a try
        // each minute would only say so again. The next login syncs again.
        SyncStopped(m_Generation);
        NYX_LOG("chat private history: the sync is not tried again until the next login, as what refused it does not "
                "pass: {0}",
                why ? Base::TextOf(why).Message : "unknown");
        return;
    }
    const float wait = m_StoreRetry.Next();
    if (!quiet) {
        NYX_LOG("chat private history: the store refused the sync, which runs again in {0} seconds", wait);
    }
    TimerManager::Instance().RegisterTimer(
        StoreRetryTimerId, wait,
        [weak = weak_from_this(), generation = m_Generation] {
            if (const auto self = weak.lock()) {
                self->RetrySync(generation);
            }
        },
        1);
}

void ChatHistoryStore::SyncStopped(uint64_t generation) {
    if (m_SyncBegun == generation) {
        m_SyncBegun = 0;
    }
}

bool ChatHistoryStore::LoginEnded(uint64_t generation) {
    if (!ConnectionMgr::Instance().IsQuit() && !(m_Session && m_Session->Gone())) {
        return false;
    }
    NYX_LOG("chat private history: the sync ends, as the chat or its session has ended");
    SyncStopped(generation);
    return true;
}

void ChatHistoryStore::RetrySync(uint64_t generation) {
    // A later login, the end of the login (see LoginEnded), or a sync that is over ends the retry.
    static constexpr auto goesOn = [](ChatHistoryStore& store, uint64_t generation) {
        return store.m_Generation == generation && !store.m_SyncOver && !store.LoginEnded(generation);
    };
    if (!goesOn(*this, generation)) {
        return;
    }
    try {
        const auto database = LoginDatabase();
        if (!database) {
            ThrowNoDatabase();
        }
        // A row of its own in the skip table, made and removed in one transaction: the journal and the file take a
        // write, and nothing stays. A page asked while the disk refuses that could not be stored either.
        std::function<void()> probe = [database] {
            Statement(database->Handle(),
                      "INSERT OR REPLACE INTO ChatMessageSyncSkip (Id, Dbid, Guard) VALUES (0, '', 0)")
                .Step();
            Statement(database->Handle(), "DELETE FROM ChatMessageSyncSkip WHERE Id = 0").Step();
        };
        std::function<void(std::exception_ptr)> then = [weak = weak_from_this(), generation](std::exception_ptr why) {
            const auto self = weak.lock();
            if (!self || !goesOn(*self, generation)) {
                return;
            }
            if (why) {
                NYX_LOG("chat private history: the store still refuses a write: {0}", Base::TextOf(why).Message);
                self->RetryAfterRefusal(why, self->PauseTold(why));
                return;
            }
            self->SyncChatHistoryFormServer();
        };
        AfterTry(database->WriteAsync(std::move(probe)), std::move(then)).Forget();
    } catch (const std::exception& error) {
        const bool told = PauseTold(std::current_exception());
        if (!told) {
            NYX_LOG(std::string("chat private history: the store still refuses the sync: ") + error.what());
        }
        RetryAfterRefusal(std::current_exception(), told);
    }
}

void ChatHistoryStore::OnSyncPage(const std::string& frame, int64_t start, uint64_t generation) {
    if (generation != m_Generation) {
        NYX_LOG("SyncChatHistoryFormServer page of an earlier sync ignored");
        return;
    }
    if (LoginEnded(generation)) {
        // A page answered after the logout: the character's database stays named, but the login it was asked for is
        // gone.
        return;
    }
    if (frame.empty()) {
        NYX_LOG("SyncChatHistoryFormServer error,args count 0");
        SyncStopped(generation);
        return;
    }
    std::optional<WsChatMessage<WsSyncPrivateHistoryResult>> answer;
    try {
        answer = WsChatMessage<WsSyncPrivateHistoryResult>::FromJson(frame);
    } catch (const std::exception&) {
        NYX_LOG("SyncChatHistoryFormServer error,message is null");
        SyncStopped(generation);
        return;
    }
    if (!answer->Success && answer->ErrorCode == ChatLimits::OversizedAnswerCode) {
        if (!OnOversizedPage(frame, start, generation)) {
            SyncStopped(generation);
        }
        return;
    }
    // A page without its result has no records, like one without "chat_record".
    if (!answer->ErrorMsg.value_or("").empty() || !answer->Result || !answer->Result->chat_record) {
        NYX_LOG("SyncChatHistoryFormServer error,error msg is " + answer->ErrorMsg.value_or(""));
        SyncStopped(generation);
        return;
    }
    std::vector<ChatMessageDataBaseModel> rows;
    for (const WsChatMessageContent& record : *answer->Result->chat_record) {
        try {
            rows.push_back(RowOf(record));
        } catch (const std::exception& error) {
            NYX_LOG(std::string("Failed to add message: ") + error.what());
        }
    }
    const bool finished = answer->Result->finished;
    Add(std::move(rows),
        [weak = weak_from_this(), finished, start, generation](const Rows& unstored, const std::exception_ptr& why) {
            const auto self = weak.lock();
            if (!self || self->m_Generation != generation) {
                return;
            }
            if (!unstored.empty()) {
                // Going on past them would leave them out for good: the page is asked again once the store takes it.
                NYX_LOG("SyncChatHistoryFormServer error,{0} messages of the page were not stored", unstored.size());
                self->RetryAfterRefusal(why, self->PauseTold(why));
                return;
            }
            self->OnSyncPageStored(finished, start, generation);
        });
}

bool ChatHistoryStore::OnOversizedPage(const std::string& frame, int64_t start, uint64_t generation) {
    if (m_PageCount > 1) {
        m_PageCount = std::max(1, m_PageCount / 2);
        NYX_LOG("SyncChatHistoryFormServer page too long to take, asking {0} messages a page", m_PageCount);
    } else {
        // One message alone is too long: the page named its dbid near its end, and the sync goes on after it.
        std::optional<int64_t> dbid;
        try {
            const Base::Value failure = ParseBounded(frame);
            const Base::Value* named = failure.IsMap() ? failure.Find("last_dbid") : nullptr;
            dbid = named && named->IsInt() ? std::optional(named->AsInt()) : std::nullopt;
        } catch (const std::exception&) {
        }
        if (!dbid || *dbid <= start) {
            NYX_LOG("SyncChatHistoryFormServer error,a message after {0} is too long to take and names no dbid", start);
            return false;
        }
        NYX_LOG("SyncChatHistoryFormServer skipped the message {0}, too long to take", *dbid);
        m_SkippedUpTo = *dbid;
        KeepSkipPoint(*dbid);
    }
    NyxThreadMgr::RunInMainThread([weak = weak_from_this(), generation] {
        if (const auto self = weak.lock(); self && self->m_Generation == generation) {
            self->SyncChatHistoryFormServer();
        }
    });
    return true;
}

void ChatHistoryStore::OnSyncPageStored(bool finished, int64_t start, uint64_t generation) {
    if (generation != m_Generation || LoginEnded(generation)) {
        return;
    }
    if (!finished) {
        try {
            if (NextStart() == start) {
                // The page brought nothing new; asking again from the same place would never end.
                NYX_LOG("SyncChatHistoryFormServer error,the page did not move the start from {0}", start);
                SyncStopped(generation);
                return;
            }
        } catch (const std::exception& error) {
            // The store refused to say where the next page starts, a read that a failing disk or a lock call refused:
            // the sync runs again from the newest stored, as after a refused page.
            NYX_LOG(std::string("SyncChatHistoryFormServer error:") + error.what());
            RetryAfterRefusal(std::current_exception());
            return;
        }
        NyxThreadMgr::RunInMainThread([weak = weak_from_this(), generation] {
            if (const auto self = weak.lock(); self && self->m_Generation == generation) {
                self->SyncChatHistoryFormServer();
            }
        });
        return;
    }
    NYX_LOG("SyncChatHistoryFormServer end.");
    m_StoreRetry.Reset();
    EndSync(generation);
}

void ChatHistoryStore::EndSync(uint64_t generation) {
    std::vector<ChatMessageDataBaseModel> buffered = std::move(m_Buffer);
    m_Buffer.clear();
    if (!buffered.empty()) {
        // The sync is over once what arrived while it ran is stored too: a history read from the store before would
        // lack them. What arrives while they are stored waits with the buffer still, for the next turn.
        Add(std::move(buffered), [weak = weak_from_this(), generation](Rows unstored, std::exception_ptr why) {
            const auto self = weak.lock();
            if (!self || self->m_Generation != generation) {
                return;
            }
            if (unstored.empty()) {
                self->EndSync(generation);
            } else {
                self->WaitForTheNextSync(std::move(unstored), why);
            }
        });
        return;
    }
    m_SyncOver = true;
    if (IChatSessionStore* sessions = m_Host.SessionStore()) {
        if (std::vector<std::string> ids = sessions->SessionListQueryLastMessage(); !ids.empty()) {
            NyxThreadMgr::RunInMainThread([ids = std::move(ids)] { Handler().OnSessionUpdate(ids); });
        }
    }
}

void ChatHistoryStore::DeleteExpiredMessagesAsync() {
    NyxThreadMgr::RunInMainThread([self = shared_from_this()] {
        try {
            const auto database = self->Database();
            if (!database) {
                return;
            }
            const int64_t cutoff = MonthsBefore(Base::DateTime::UtcNow(), ExpiryMonths);
            std::function<void()> purge = [database, cutoff] {
                Statement remove(database->Handle(), "DELETE FROM ChatMessageDataBaseModel WHERE TimeStamp < ?1");
                remove.Bind(1, cutoff);
                remove.Step();
                NYX_LOG("Deleted {0} expired messages.", sqlite3_changes64(database->Handle()));
            };
            AfterWrite(database->WriteAsync(std::move(purge)), "DeleteExpiredMessagesAsync error:", {}).Forget();
        } catch (const std::exception& error) {
            NYX_LOG(std::string("DeleteExpiredMessagesAsync error:") + error.what());
        }
    });
}

void ChatHistoryStore::DeleteDatabaseFile() {
    // A sync of this login that began and has not finished nor stopped: what it asked is dropped below, so it begins
    // again.
    const bool cutShort = m_LoggedIn && !m_SyncOver && m_SyncBegun == m_Generation;
    // The database user current, and the one whose history the server cleared: the login's own, or the current one
    // before any login or for a chat that names no character.
    const std::string current = m_User ? m_User() : std::string();
    const std::string cleared = m_Owner && !m_Owner->empty() ? *m_Owner : current;
    std::exception_ptr refused;
    try {
        if (m_User && cleared.empty()) {
            // No database user is signed in, and the chat names no character: no file holds a history to delete.
            NYX_LOG("chat private history: a clear heard while no database user is signed in finds nothing to delete");
        } else if (m_User && cleared != current) {
            // The login's server cleared its character's history while another character's database is current: that
            // one is not touched, and the login's own is deleted.
            NYX_LOG("chat private history: the cleared history of {0} is deleted, not the database of the user current",
                    cleared);
            RealmManager::Instance().DeleteUserDatabase(cleared);
        } else {
            RealmManager::Instance().DeleteRealmInstance();
        }
    } catch (const std::exception&) {
        refused = std::current_exception();
    }
    m_Prepared.reset();
    // Private history comes from the server again, and received messages wait, until a sync ends.
    m_SyncOver = false;
    // What was held belongs to the history just wiped, and so does the skip point: the next sync brings what the
    // server keeps, from the start.
    m_Buffer.clear();
    m_SkippedUpTo = 0;
    // So does what was asked, or taken to be stored, before: a page answered after the clear, a retry that was due, and
    // rows whose store was on its way land nowhere.
    ++m_Generation;
    ++m_Clears;
    if (cutShort) {
        // The sync cut short is carried over to the cleared history: a second clear before this one lands, while its
        // emptying waits, begins it again in its stead.
        m_SyncBegun = m_Generation;
    }
    m_PageCount = m_SyncCount;
    m_StoreRetry.Reset();
    if (!refused) {
        ClearDone(cutShort, m_Clears);
        return;
    }
    // The file stays (an unlink refused by a right that the deletion could not give back, a folder in its place): the
    // history's own tables are emptied in the database that still opens, so that neither the game nor the next sync
    // reads what was cleared.
    try {
        // Only the file whose deletion was refused, and only when it is current: a database made anew in place of
        // what stood there (a folder) holds no history to empty, and the one cleared stays as it was.
        const bool emptied =
            m_User && cleared == current && Base::File::Exists(RealmManager::Instance().PathOf(cleared));
        if (!emptied) {
            ClearRefused(refused, nullptr);
            return;
        }
        const std::shared_ptr<ObjectDatabase> database = Database();
        if (!database) {
            ThrowNoDatabase();
        }
        std::function<void()> empty = [database] {
            Statement(database->Handle(), "DELETE FROM ChatMessageDataBaseModel").Step();
            Statement(database->Handle(), "DELETE FROM ChatMessageSyncSkip").Step();
        };
        std::function<void(std::exception_ptr)> then = [weak = weak_from_this(), refused, cutShort,
                                                        generation = m_Generation,
                                                        clear = m_Clears](std::exception_ptr why) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (why && self->m_Clears != clear) {
                // A later clear closed the database under this emptying (its deletion closes them all): that clear
                // carries this one out too, and acknowledges it once it lands, or has landed already.
                NYX_LOG("chat private history: a clear whose emptying a later clear cut short is carried out by that "
                        "one ({0})",
                        Base::TextOf(why).Message);
                if (self->m_ClearsDone > clear) {
                    self->Acknowledge();
                } else {
                    ++self->m_AcksOwed;
                }
                return;
            }
            if (why) {
                ClearRefused(refused, why);
                return;
            }
            NYX_LOG("chat private history: the cleared history's file could not be deleted ({0}), and its messages "
                    "were removed from it",
                    Base::TextOf(refused).Message);
            self->ClearDone(cutShort && self->m_Generation == generation, clear);
        };
        AfterTry(database->WriteAsync(std::move(empty)), std::move(then)).Forget();
    } catch (const std::exception&) {
        ClearRefused(refused, std::current_exception());
    }
}

void ChatHistoryStore::ClearRefused(const std::exception_ptr& deletion, const std::exception_ptr& emptying) {
    // The history stays on the device: the clear is not acknowledged, so the server does not take it for done. What
    // the clear dropped stays dropped, as the history on the device is not the server's any longer; a sync begun again
    // would go on from the history not cleared, and the next login syncs again.
    // An emptying that was tried and refused is told, whatever its words: they may be the deletion's own.
    const std::string deleted = Base::TextOf(deletion).Message;
    NYX_LOG("chat private history: the cleared history could not be deleted, and the clear is not acknowledged: {0}",
            emptying ? deleted + "; nor emptied: " + Base::TextOf(emptying).Message : deleted);
}

void ChatHistoryStore::Acknowledge() {
    WsChatMessage<std::string> ack;
    ack.Type = WsChatMessageType::NotifyDeleteLocalPrivateChatAck;
    ack.MessageId = Base::Guid::New().ToString("D");
    ack.Content = std::string();
    m_Host.SendMessage(ack.ToJson());
}

void ChatHistoryStore::ClearDone(bool beginAgain, uint64_t clear) {
    m_ClearsDone = std::max(m_ClearsDone, clear);
    // The clears before it that it carried out, as their emptying was cut short by it.
    for (; m_AcksOwed > 0; --m_AcksOwed) {
        Acknowledge();
    }
    Acknowledge();
    if (beginAgain) {
        NYX_LOG("SyncChatHistoryFormServer begins again from the cleared history");
        SyncChatHistoryFormServer();
    }
}

} // namespace NYX::Chat
