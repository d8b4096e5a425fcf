/*
 * Keeps the player's conversation list in memory, in step with a file on the device, the server's
 * list and the message history. At login a fresh table is installed, and a pool task merges the
 * file into it, rewrites the file compactly and then has the main thread upload the private
 * sessions. Later messages change the table and tell the game's handler, while a removal also adds
 * a line to the file. Latest messages refused by the history are remembered and read again by
 * timer. One lock guards the table pointer, another each table's sessions and a third the file;
 * where the file and table locks are both held, the file's is taken first.
 */
#include "sdk/chat/ChatSessionStore.h"

#include "base/ErrorText.h"
#include "base/async/Threads.h"
#include "base/codec/Url.h"
#include "base/crypto/Random.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "platform/engine/KeptWrites.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/WsChatMessage.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/storage/ObjectDatabase.h"

#include <string_view>

namespace NYX::Chat {
namespace {

IChatClientHandler& Handler() {
    return GlobalValues::chatClientHandler();
}

/// What the game is told once the session list is loaded.
constexpr const char* LoadedText = "初始化成功";

// A session's message as the file keeps it: its fields by name, the type and time as numbers, the payloads as
// objects, and whether it is the server's own.
struct MessageFields {
    // A reference, so that the one field list serves both ways: writing reads the message through
    // it, and reading fills the message in place.
    ChatMessage& Message;
    template <class IO>
    void Fields(IO& io) {
        io("id", Message.id);
        io("from", Message.from);
        io("to", Message.to);
        io("dbid", Message.dbid);
        io("tid", Message.tid);
        io("payload", Message.payload);
        io("referPayload", Message.referPayload);
        // The number goes into the file, so renumbering MsgType would change the meaning of files
        // already written.
        io("messageType", Message.messageType);
        io("timeStamp", Message.timeStamp);
        io("historyId", Message.historyId);
        io("messageSubType", Message.messageSubType);
        // Derived from `from`, which stands earlier in the list. On reading, the stored value
        // lands in this local and is dropped.
        bool isSystem = Message.isSystem();
        io("isSystem", isSystem);
    }
};

struct SessionFields {
    SessionInfo& Info;
    template <class IO>
    void Fields(IO& io) {
        // Wraps the message held inside Info, so reading the nested object fills the session
        // directly.
        MessageFields message{Info.latestMessage};
        io("latestMessage", message);
        io("hasLatestMessage", Info.hasLatestMessage);
        io("meta", Info.meta);
    }
};

// Accepts either word in any letter case and with blanks around it, so the "True" that
// SerializeSessionInfo writes reads back. For any other text, such as "1", it returns false and
// leaves `value` untouched.
bool ParseBoolean(std::string_view text, bool& value) {
    const std::string lower = Base::ToLower(Base::Trim(text));
    if (lower == "true" || lower == "false") {
        value = lower == "true";
        return true;
    }
    return false;
}

} // namespace

// Makes a text fit for one field of a line: tabs and line feeds become percent codes, so the
// separators of the file cannot occur inside a field. For example "room 1@x" becomes "room+1%40x".
std::string ChatSessionStore::Escape(std::string_view text) {
    return Base::Url::Escape(text, {.Kept = "()*-._~", .SpaceAsPlus = true, .LowerCaseHex = true});
}

std::string ChatSessionStore::Unescape(std::string_view text) {
    // Escape writes a '+' as "%2b", so every '+' of a line is a space.
    return Base::Url::Unescape(text, {.PlusAsSpace = true});
}

std::string ChatSessionStore::SessionInfoJson(const SessionInfo& info) {
    // Fields takes its members as changeable references because it also reads, so a const session
    // has to be copied first.
    SessionInfo copy = info;
    return ToJsonText(SessionFields{copy});
}

// Members missing from the text are left to ReadField; an exception from the parse passes to
// DeserializeSessionInfo, which gives up that one line.
SessionInfo ChatSessionStore::ParseSessionInfo(std::string_view json) {
    SessionInfo info;
    SessionFields fields{info};
    ReadField(ParseBounded(json), fields);
    return info;
}

// One line of the file without its line feed: id, session and delete flag, parted by tabs.
// Removing "a@b" gives "a%40b", "null" and "True".
std::string ChatSessionStore::SerializeSessionInfo(const std::string& id, const std::optional<SessionInfo>& info,
                                                   bool deleteFlag) {
    return Escape(id) + "\t" + Escape(info ? SessionInfoJson(*info) : "null") + "\t" +
           Escape(deleteFlag ? "True" : "False");
}

SessionRecord ChatSessionStore::DeserializeSessionInfo(std::string_view line) {
    // Split before unescaping, so that an escaped tab inside an id or a message does not count as
    // a separator. An empty piece after the last line feed fails the count of three and gives an
    // empty record, which Merge skips.
    const std::vector<std::string> parts = Base::Split(line, '\t');
    if (parts.size() != 3) {
        return {};
    }
    try {
        SessionRecord record;
        record.Id = Unescape(parts[0]);
        const std::string json = Unescape(parts[1]);
        // "null" leaves Info unset, as in a delete line.
        if (Base::Trim(json) != "null") {
            record.Info = ParseSessionInfo(json);
        }
        // The exception is caught just below, so a bad flag costs this line only and the rest of
        // the file is still read.
        if (!ParseBoolean(Unescape(parts[2]), record.Deleted)) {
            throw Base::FormatException("The delete flag \"" + Unescape(parts[2]) + "\" is no boolean.");
        }
        // Set last, once all three fields have been read.
        record.Success = true;
        return record;
    } catch (const std::exception& error) {
        NYX_LOG(std::string("deserialize sessionInfo fail! exception:") + error.what());
        return {};
    }
}

std::string ChatSessionStore::GetBareID(const std::string& jid) {
    if (Base::IsBlank(jid)) {
        return jid;
    }
    // Without a '/', find gives npos and the size is taken instead, so the whole jid is returned:
    // "a@b/phone" gives "a@b", and "a@b" stays as it is.
    return jid.substr(0, std::min(jid.find('/'), jid.size()));
}

void ChatSessionStore::InitSessionFilePath(const std::string& userName) {
    const std::string& savePath = m_Host.SavePath();
    if (Base::IsBlank(savePath)) {
        // An empty path is the sign for having no file: loading, merging and writing each check
        // for it.
        m_FilePath.clear();
        return;
    }
    // A login jid may hold characters that would split the path or do not suit a file name, so
    // "u|1@s/r" ends the name as "u_1_s_r".
    std::string name = userName;
    for (char& character : name) {
        if (character == '|' || character == '@' || character == '/') {
            character = '_';
        }
    }
    m_FilePath = savePath + (savePath.ends_with('/') ? "" : "/") + FileBaseName + "_" + name;
}

void ChatSessionStore::InitSessionList(const std::string& userName) {
    const bool cacheEnable = m_Host.SessionCacheEnabled();
    NYX_LOG(std::string("chat=>InitSessionList.") + (cacheEnable ? "True" : "False"));
    InitSessionFilePath(userName);
    // A new table rather than a cleared one: a load still running for an earlier login holds its
    // own table and path, so its sessions cannot end up in this login's list. It is installed
    // before any loading, so HasSessionList is true even when no file is read.
    auto table = std::make_shared<Table>();
    {
        const std::lock_guard lock(m_Lock);
        m_Table = table;
    }
    // What an earlier login left unread belongs to its table.
    ++m_Generation;
    m_Unread.clear();
    m_ReadRetry.Reset();
    // A timer still waiting from an earlier login stops at its generation check without touching
    // this flag, so the new login may register its own.
    m_RetryWaits = false;
    m_ToldUnread = false;
    // This skips only the reading; the path stays set for later use by SyncListToFile and
    // UpdateSession.
    if (!cacheEnable || m_FilePath.empty() || NyxSwitch::GetSwitch("disable_read_sessionList", false)) {
        NYX_LOG("chat=>InitSessionList sessionCacheEnable is false or sessionFilePath is empty, return");
        return;
    }
    // A folder or anything else in the file's place is set aside by the read, and a held write is read in its stead;
    // a folder that its owner may not enter would hide the file, which the next write would then replace.
    Base::KeptFile::MendRights(m_FilePath);
    if (Base::File::Exists(m_FilePath) || Base::Directory::Exists(m_FilePath) || Base::KeptFile::IsHeld(m_FilePath)) {
        // The task owns the table and the file's lock, but holds the store only weakly, so it can
        // finish safely after the store is gone without keeping it alive.
        Base::ThreadPool::Post([store = weak_from_this(), table, file = m_File, path = m_FilePath] {
            LoadTask(store, table, file, path);
        });
    }
    NYX_LOG("chat<=InitSessionList." + m_FilePath);
}

// Runs on a pool thread and gets all it needs as arguments, as the store may be gone or serve
// another login by then.
void ChatSessionStore::LoadTask(std::weak_ptr<ChatSessionStore> store, std::shared_ptr<Table> table,
                                std::shared_ptr<FileState> file, std::string path) {
    if (!Merge(*table, *file, path)) {
        // What is left unread is kept, rather than compacted away.
        return;
    }
    try {
        // Merge has let go of its shared hold by now; asking for the exclusive one while still
        // holding it would block this thread on itself.
        const std::unique_lock lock(file->Lock);
        SessionMap copy;
        {
            // Copied, so that the table is locked only briefly and messages can still update it
            // while the text is built and written.
            const std::lock_guard tableLock(table->Lock);
            copy = table->Sessions;
        }
        std::string text;
        // Each session gets a single line and delete lines vanish: a file with A, B and a deletion
        // of A shrinks to B alone.
        for (const auto& [id, info] : copy) {
            text += SerializeSessionInfo(id, info, false);
            text += '\n';
        }
        // A crash while writing leaves the old file, never half of the new one; a full disk holds the write, which
        // is read in the file's stead and lands once there is space.
        std::string why;
        if (!Engine::KeptWrites::WriteOrHold(path, std::string_view(text), &why)) {
            NYX_LOG("chat...the compacted session list is held until the disk takes it: {0}", why);
        }
        // Reached after a held write as well, since that is only logged. The upload goes to the
        // main thread and is skipped if the store has gone.
        NyxThreadMgr::RunInMainThread([store] {
            if (const auto self = store.lock()) {
                self->UploadLocalPrivateSessions();
            }
        });
    } catch (const std::exception& error) {
        const std::string message = std::string("write back session list fail! exception:") + error.what();
        NYX_ERROR(message);
        NyxThreadMgr::RunInMainThread([message] { Handler().OnSessionListInit(false, message); });
    }
}

// Merges the file into the current table again, without compacting it. False means that there is
// no table or no path, or that the reading failed.
bool ChatSessionStore::UpdateSession() {
    const auto table = CurrentTable();
    return table && !m_FilePath.empty() && Merge(*table, *m_File, m_FilePath);
}

// Applies the file line by line, in order, so a later line overrules an earlier one. With no file
// the text is empty, which counts as success. On an exception the lines already applied stay in
// the table, and the false result keeps LoadTask from rewriting the file.
bool ChatSessionStore::Merge(Table& table, FileState& file, const std::string& path) {
    NYX_LOG("chat=>UpdateSession");
    bool success = true;
    try {
        // Shared, since merging only reads the file; the writers take the lock exclusively.
        const std::shared_lock lock(file.Lock);
        const std::optional<Base::Bytes> bytes = Base::KeptFile::Read(path);
        const std::string text = bytes ? std::string(Base::AsText(*bytes)) : std::string();
        for (const std::string& line : Base::Split(text, '\n')) {
            SessionRecord record = DeserializeSessionInfo(line);
            if (!record.Success || Base::IsBlank(record.Id)) {
                continue;
            }
            // Taken for each record after it has been parsed, so that a long file does not keep
            // the table locked throughout.
            const std::lock_guard tableLock(table.Lock);
            // A deletion removes what the table holds for the id so far; a later line for the same
            // id adds it again.
            if (record.Deleted) {
                table.Sessions.erase(record.Id);
                continue;
            }
            if (!record.Info) {
                continue;
            }
            const auto found = table.Sessions.find(record.Id);
            if (found == table.Sessions.end()) {
                // Of two versions with a latest message the newer wins, and on a tie the line
                // does: against a session at time 100, a line at 100 replaces it and one at 99
                // does not. A line without a message never replaces a session already there. The
                // replacement takes over the meta too.
                table.Sessions.emplace(record.Id, std::move(*record.Info));
            } else if (record.Info->hasLatestMessage &&
                       (!found->second.hasLatestMessage ||
                        record.Info->latestMessage.timeStamp >= found->second.latestMessage.timeStamp)) {
                found->second = std::move(*record.Info);
            }
        }
    } catch (const std::exception& error) {
        NYX_LOG(std::string("chat<=UpdateSession error: ") + error.what());
        success = false;
    }
    NYX_LOG("chat<=UpdateSession");
    return success;
}

// Hands out shared ownership, so a caller can go on using its table after the lock is released,
// even if a new login installs another.
std::shared_ptr<ChatSessionStore::Table> ChatSessionStore::CurrentTable() const {
    const std::lock_guard lock(m_Lock);
    return m_Table;
}

// Creates the table on demand, so a message that arrives before InitSessionList still has a place
// to go. InitSessionList then installs its own.
std::shared_ptr<ChatSessionStore::Table> ChatSessionStore::TableToWrite() {
    const std::lock_guard lock(m_Lock);
    if (!m_Table) {
        m_Table = std::make_shared<Table>();
    }
    return m_Table;
}

bool ChatSessionStore::HasSessionList() const {
    return CurrentTable() != nullptr;
}

// No value means that no table exists yet, which differs from an empty list. The map is a copy, so
// callers can walk it without holding the lock.
std::optional<SessionMap> ChatSessionStore::SessionList() const {
    const auto table = CurrentTable();
    if (!table) {
        return std::nullopt;
    }
    const std::lock_guard lock(table->Lock);
    return table->Sessions;
}

void ChatSessionStore::UpdateSessionList(const ChatMessage& message) {
    NYX_LOG("UpdateSessionList...message:{0}", message.ToString());
    // Both sides bare, so that a login jid with a resource still knows the player's own messages.
    const std::string self = GetBareID(m_Host.CurrentLoginJid().value_or(""));
    // The session belongs to the other side. For the login "me@s", a message from "me@s/phone" to
    // "bob@s/pc" belongs to "bob@s"; for a room message, `from` is the room. The check for an
    // empty `self` matters before the login jid is known: otherwise a message without a sender
    // would match it and count as the player's own.
    const std::string& peer = GetBareID(message.from.value_or("")) == self && !self.empty() ? message.to.value_or("")
                                                                                            : message.from.value_or("");
    const std::string id = GetBareID(peer);
    if (Base::IsBlank(id)) {
        NYX_LOG("UpdateSessionList...message has no session id, ignored");
        return;
    }
    const auto table = TableToWrite();
    bool added = false;
    bool advanced = false;
    {
        const std::lock_guard lock(table->Lock);
        const auto found = table->Sessions.find(id);
        if (found == table->Sessions.end()) {
            table->Sessions.emplace(id, SessionInfo::CreateSessionInfo(message, std::nullopt));
            added = true;
        } else if (!found->second.hasLatestMessage || found->second.latestMessage.timeStamp < message.timeStamp) {
            found->second.latestMessage = message;
            found->second.hasLatestMessage = true;
            advanced = true;
        }
    }
    // The handler is told after the lock is released, so that one which asks for the session list
    // does not find it still locked. A new session is announced as a change of the list, a newer
    // message as a change of that session.
    if (added) {
        Handler().OnSessionListUpdate();
    } else if (advanced) {
        Handler().OnSessionUpdate({id});
    }
}

// Adds a session that has no message yet. An existing one is left alone, and the id is used as
// given, without cutting off a resource.
void ChatSessionStore::UpdateSessionList(const std::string& channelId) {
    NYX_LOG("chat=>UpdateSessionList");
    if (Base::IsBlank(channelId)) {
        NYX_LOG("chat=>UpdateSessionList...channelID is null, return");
        return;
    }
    const auto table = TableToWrite();
    bool added = false;
    {
        const std::lock_guard lock(table->Lock);
        added = table->Sessions.try_emplace(channelId, SessionInfo::CreateSessionInfo(std::nullopt)).second;
    }
    if (added) {
        Handler().OnSessionListUpdate();
    }
    NYX_LOG("chat<=UpdateSessionList");
}

bool ChatSessionStore::RemoveSession(const std::string& sessionId) {
    const auto table = CurrentTable();
    if (!table) {
        return false;
    }
    {
        const std::lock_guard lock(table->Lock);
        if (table->Sessions.erase(sessionId) == 0) {
            return false;
        }
    }
    // The file still has the session's own line, so without a delete line the next load would
    // bring the session back.
    if (m_Host.SessionCacheEnabled()) {
        SyncListToFile(SerializeSessionInfo(sessionId, std::nullopt, true));
    }
    return true;
}

void ChatSessionStore::SyncListToFile(const std::string& line) {
    if (m_FilePath.empty()) {
        return;
    }
    Base::ThreadPool::Post([file = m_File, path = m_FilePath, line] {
        try {
            // Written whole rather than appended, so that a full disk holds the line with the rest rather than losing
            // it, and a kill leaves the old file or the new one. The file is compacted at each login, so it stays
            // short.
            const std::unique_lock lock(file->Lock);
            // An exception here skips the write, so a file that could not be read is not replaced
            // by this line alone.
            const std::optional<Base::Bytes> kept = Base::KeptFile::Read(path);
            std::string text = kept ? std::string(Base::AsText(*kept)) : std::string();
            // Without the line feed, the last line and the new one would run together into five
            // fields, and DeserializeSessionInfo would drop both.
            if (!text.empty() && !text.ends_with('\n')) {
                text += '\n';
            }
            text += line + "\n";
            std::string why;
            if (!Engine::KeptWrites::WriteOrHold(path, std::string_view(text), &why)) {
                NYX_LOG("chat...SyncListToFile held until the disk takes it: {0}", why);
            }
        } catch (const std::exception& error) {
            NYX_LOG("chat...SyncListToFile ex:{0}", error.what());
        }
    });
}

std::vector<std::string> ChatSessionStore::SessionListQueryLastMessage() {
    std::vector<std::string> changed = ReadLatestMessages(false, nullptr);
    TellWholeOnceRead();
    return changed;
}

// Brings private sessions up to the newest message in the history and returns the ids that
// changed. With `unreadOnly` it reads just those refused last time. `refusal`, if given, receives
// the words of the last failure and stays untouched when there is none.
std::vector<std::string> ChatSessionStore::ReadLatestMessages(bool unreadOnly, std::string* refusal) {
    std::vector<std::string> changed;
    IChatHistoryStore* history = m_Host.HistoryStore();
    const auto table = CurrentTable();
    if (!history || !table) {
        // Nothing is left to read the unread from, or they went with their table: none is waited for, so that the
        // game hears that the list is loaded.
        m_Unread.clear();
        m_ReadRetry.Reset();
        return changed;
    }
    std::set<std::string> unread;
    std::exception_ptr passing;
    std::exception_ptr lasting;
    // Walks a copy, so no lock is held during the reads from the history.
    for (const auto& [id, info] : SessionList().value_or(SessionMap())) {
        if ((unreadOnly && !m_Unread.contains(id)) || m_Host.SessionType(id) != MsgType::PeerToPeer) {
            continue;
        }
        std::optional<ChatMessage> latest;
        try {
            latest = history->LatestPrivateMessage(id);
        } catch (const std::exception& error) {
            // A failing disk or a refused lock call refused this one read: the session keeps what it had until it is
            // read again, and the sessions after it are still read.
            NYX_LOG("SessionListQueryLastMessage Exception: {0}", error.what());
            unread.insert(id);
            // Failures are kept apart by whether waiting may help. A single passing one is enough
            // for a retry, which then covers all of the unread sessions, the lasting failures
            // included.
            if (std::exception_ptr why = std::current_exception(); MayPassLater(why)) {
                passing = std::move(why);
            } else {
                lasting = std::move(why);
            }
            if (refusal) {
                // Never empty, which would tell the game that the list was read.
                *refusal = *error.what() != 0 ? error.what() : "The latest messages of the sessions could not be read.";
            }
            continue;
        }
        // Nothing to do without a message that has an id, or when the session already shows that
        // message.
        if (!latest || !latest->dbid || latest->dbid->empty() || latest->dbid == info.latestMessage.dbid) {
            continue;
        }
        const std::lock_guard lock(table->Lock);
        // Looked up again, as the session may have been removed while the history was being read.
        if (const auto found = table->Sessions.find(id); found != table->Sessions.end()) {
            found->second.latestMessage = *latest;
            found->second.hasLatestMessage = true;
            changed.push_back(id);
        }
    }
    // Those read by now, and those no longer in the list or no longer private, are no longer waited for.
    m_Unread = std::move(unread);
    if (m_Unread.empty()) {
        m_ReadRetry.Reset();
    } else if (passing) {
        ReadUnreadLater(passing);
    } else {
        // Here `lasting` is set: something was refused and none of it may pass. No timer is
        // started.
        NYX_LOG("chat session list: {0} sessions keep their latest message until the next login, as what refused its "
                "read does not pass: {1}",
                m_Unread.size(), Base::TextOf(lasting).Message);
    }
    return changed;
}

void ChatSessionStore::ReadUnreadLater(const std::exception_ptr& why) {
    if (m_RetryWaits) {
        // A read of the unread is waited for already, and takes those refused since too.
        return;
    }
    m_RetryWaits = true;
    // The next wait is drawn only when a timer is really registered, so refusals during a wait do
    // not use up further steps.
    const float wait = m_ReadRetry.Next();
    NYX_LOG("chat session list: the history refused the latest message of {0} sessions ({1}), read again in {2} "
            "seconds",
            m_Unread.size(), Base::TextOf(why).Message, wait);
    TimerManager::Instance().RegisterTimer(
        ReadRetryTimerId, wait,
        [store = weak_from_this(), generation = m_Generation] {
            const auto self = store.lock();
            // The generation was copied at registration; after another InitSessionList it differs,
            // and the unread sessions are no longer this timer's.
            if (!self || self->m_Generation != generation) {
                return;
            }
            // Cleared before reading: a read that is refused again calls ReadUnreadLater, which
            // would otherwise return at once and end the retries.
            self->m_RetryWaits = false;
            if (ConnectionMgr::Instance().IsQuit()) {
                // The game quit its chat: it hears nothing more of this login, and the next one reads them all.
                return;
            }
            if (const std::vector<std::string> changed = self->ReadLatestMessages(true, nullptr); !changed.empty()) {
                Handler().OnSessionUpdate(changed);
            }
            self->TellWholeOnceRead();
        },
        1);
}

// Sends the good news that was held back when GetPrivateSessionListFromServer reported a refusal,
// and only once. The flag is cleared before the call, so a handler that queries again does not
// cause a second notice.
void ChatSessionStore::TellWholeOnceRead() {
    if (m_ToldUnread && m_Unread.empty()) {
        m_ToldUnread = false;
        Handler().OnSessionListInit(true, LoadedText);
    }
}

void ChatSessionStore::GetPrivateSessionListFromServer() {
    NYX_LOG("chat=>GetPrivateSessionListFromServer");
    WsChatMessage<WsGetPrivateSessionMessage> envelope;
    envelope.Type = WsChatMessageType::PrivateSession;
    envelope.MessageId = Base::Guid::New().ToString("D");
    envelope.Content = WsGetPrivateSessionMessage{};
    // The callback holds the store weakly, so a request still open does not keep it alive.
    m_Host.Request(envelope, [store = weak_from_this()](const std::string& frame) {
        const auto self = store.lock();
        if (!self) {
            return;
        }
        std::optional<WsChatMessage<WsGetPrivateSessionResult>> answer;
        try {
            // An unreadable answer leaves `answer` unset and the work goes on: the game still
            // hears about the sessions known here.
            answer = WsChatMessage<WsGetPrivateSessionResult>::FromJson(frame);
        } catch (const std::exception&) {
            NYX_LOG("chat=>GetPrivateSessionListFromServer args is empty");
        }
        // A result without its list, or none at all, is an empty list.
        if (answer && answer->Result && answer->Result->private_session_list) {
            const auto table = self->TableToWrite();
            const std::lock_guard lock(table->Lock);
            for (const std::string& id : *answer->Result->private_session_list) {
                // Adds ids only: a session already known keeps its message and meta, and one that
                // the server does not list is not removed.
                table->Sessions.try_emplace(id, SessionInfo::CreateSessionInfo(std::nullopt));
            }
        }
        // The unread set and the retry flags have no lock, so the reading moves to the main thread
        // rather than running in the answer's callback.
        NyxThreadMgr::RunInMainThread([store] {
            const auto self = store.lock();
            std::string refusal;
            if (self) {
                self->ReadLatestMessages(false, &refusal);
                // Makes TellWholeOnceRead report the loaded list later, once a retry or a query
                // has emptied the unread set.
                self->m_ToldUnread = !self->m_Unread.empty();
            }
            if (self && self->m_ToldUnread) {
                // Not a list loaded while the history refused some session's latest message: the game hears the
                // store's words now, and that the list is loaded once every one is read.
                Handler().OnSessionListInit(false, refusal);
                return;
            }
            Handler().OnSessionListInit(true, LoadedText);
        });
    });
}

void ChatSessionStore::UploadLocalPrivateSessions() {
    if (m_Uploaded) {
        return;
    }
    // Set before anything is sent, so a second call does nothing even if the first found no
    // sessions.
    m_Uploaded = true;
    NYX_LOG("chat=>UploadLocalPrivateSessions...");
    const std::optional<SessionMap> sessions = SessionList();
    // A count of -1 stands for no table at all, 0 for an empty one.
    NYX_LOG("Upload local private sessions.sessionCacheEnable = {0} count={1}",
            m_Host.SessionCacheEnabled() ? "True" : "False",
            sessions ? static_cast<int64_t>(sessions->size()) : int64_t{-1});
    if (sessions && !sessions->empty()) {
        WsSyncPrivateSessionMessage content;
        // Gives the field an empty list rather than null, which is what is sent if no session
        // below proves private.
        content.sync_private_session.emplace();
        for (const auto& [id, info] : *sessions) {
            // Either sign is enough: the kept message is a private one, or the host classifies the
            // id as private.
            if (!Base::IsBlank(id) &&
                ((info.hasLatestMessage && info.latestMessage.messageType == MsgType::PeerToPeer) ||
                 m_Host.SessionType(id) == MsgType::PeerToPeer)) {
                content.sync_private_session->push_back(id);
            }
        }
        WsChatMessage<WsSyncPrivateSessionMessage> envelope;
        envelope.Type = WsChatMessageType::SyncPrivateSession;
        envelope.MessageId = Base::Guid::New().ToString("D");
        envelope.Content = std::move(content);
        // Sent without a callback, unlike the requests in this class that wait for an answer.
        m_Host.SendMessage(envelope.ToJson());
    }
    NYX_LOG("chat<=UploadLocalPrivateSessions...");
}

void ChatSessionStore::DeleteSessionListFormServer(const std::vector<std::string>& sessionIds) {
    // One private id is enough for a request, which then carries the ids as they were given. The
    // table and the file are left alone; RemoveSession changes those.
    const bool anyPrivate = std::ranges::any_of(
        sessionIds, [this](const std::string& id) { return m_Host.SessionType(id) == MsgType::PeerToPeer; });
    if (!anyPrivate) {
        NYX_LOG("chat=>DeleteSessionListFormServer.PeerToPeer sessionIds is empty.");
        return;
    }
    NYX_LOG("chat=>DeleteSessionListFormServer. " + Base::Join(",", sessionIds));
    WsChatMessage<WsDeletePrivateSessionMessage> envelope;
    envelope.Type = WsChatMessageType::DeletePrivateSession;
    envelope.MessageId = Base::Guid::New().ToString("D");
    envelope.Content = WsDeletePrivateSessionMessage{sessionIds};
    m_Host.Request(envelope, [](const std::string& frame) {
        bool success = false;
        // An answer that cannot be read counts as a failure, and the outcome is only logged.
        try {
            success = WsChatMessage<std::string>::FromJson(frame).Success;
        } catch (const std::exception&) {
        }
        NYX_LOG("chat=>DeleteSessionListFormServer isSuccess: {0}", success ? "True" : "False");
    });
}

} // namespace NYX::Chat
