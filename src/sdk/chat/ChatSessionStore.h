#pragma once

#include "sdk/chat/ChatStores.h"
#include "sdk/core/runtime/Backoff.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

namespace NYX::Chat {

/// One line of the session file, read back.
struct SessionRecord {
    std::string Id;
    std::optional<SessionInfo> Info;
    bool Deleted = false;
    bool Success = false;
};

/// The player's conversations: a table in memory, loaded from and compacted into a per-user text file at login, and
/// reconciled with the server. The file is a log of tab-separated, escaped lines, one per session, read top to
/// bottom; in a run only deletions are appended. Main thread, but for the file work on the pool.
class ChatSessionStore final : public IChatSessionStore, public std::enable_shared_from_this<ChatSessionStore> {
public:
    static constexpr const char* FileBaseName = "sessionList";
    /// How long the refresh of the latest messages waits before it reads again the private sessions whose read the
    /// device's history refused for what may pass (a failing disk, a refused lock call, a busy file): doubled each
    /// time, up to the longest, until every one is read. A try reads the device alone, so that it is short: the
    /// sessions are read soon after the disk takes their reads again, however many it refused in a row.
    static constexpr float ReadRetrySeconds = 1;
    static constexpr float ReadRetryLongestSeconds = 4;
    static constexpr const char* ReadRetryTimerId = "TimerId_ChatSession_readRetry";

    /// The chat core that the store reads the login from and sends through; it outlives the store.
    explicit ChatSessionStore(IChatStoreHost& host) : m_Host(host) {}

    void InitSessionList(const std::string& userName) override;
    [[nodiscard]] bool HasSessionList() const override;
    void GetPrivateSessionListFromServer() override;
    void UpdateSessionList(const ChatMessage& message) override;
    void UpdateSessionList(const std::string& channelId) override;
    [[nodiscard]] std::optional<SessionMap> SessionList() const override;
    bool RemoveSession(const std::string& sessionId) override;
    void DeleteSessionListFormServer(const std::vector<std::string>& sessionIds) override;
    /// A session whose read the history refused is left as it was and read again later (see ReadRetrySeconds); once
    /// none is left unread after this login's list was told as a failure, the list is told as loaded.
    std::vector<std::string> SessionListQueryLastMessage() override;

    void InitSessionFilePath(const std::string& userName);
    [[nodiscard]] const std::string& SessionFilePath() const { return m_FilePath; }
    /// Merges the file into the table; false when reading it failed part way.
    bool UpdateSession();
    void UploadLocalPrivateSessions();
    /// Appends one line, on the pool.
    void SyncListToFile(const std::string& line);
    /// Whether the private sessions were offered to the server in this run.
    [[nodiscard]] bool SessionListUploaded() const { return m_Uploaded; }
    /// The private sessions whose latest message the history refused to give at their last read.
    [[nodiscard]] const std::set<std::string>& UnreadSessions() const { return m_Unread; }

    /// One line without its line feed; no info writes the JSON null.
    [[nodiscard]] static std::string SerializeSessionInfo(const std::string& id, const std::optional<SessionInfo>& info,
                                                          bool deleteFlag);
    [[nodiscard]] static SessionRecord DeserializeSessionInfo(std::string_view line);
    /// The part of a jid before the first "/"; the jid itself when it is blank.
    [[nodiscard]] static std::string GetBareID(const std::string& jid);
    /// The file's escaping: a space is "+", control bytes, bytes above 0x7E and the characters that mean something
    /// in a URL are "%" and two lower-case hex digits.
    [[nodiscard]] static std::string Escape(std::string_view text);
    [[nodiscard]] static std::string Unescape(std::string_view text);
    [[nodiscard]] static std::string SessionInfoJson(const SessionInfo& info);
    /// Throws for text that is no session.
    [[nodiscard]] static SessionInfo ParseSessionInfo(std::string_view json);

private:
    // The table and the file lock are shared with pool work, which may outlast a login's table.
    struct Table {
        mutable std::mutex Lock;
        SessionMap Sessions;
    };
    struct FileState {
        std::shared_mutex Lock;
    };

    std::shared_ptr<Table> CurrentTable() const;
    // A write before the first login makes the table rather than being lost.
    std::shared_ptr<Table> TableToWrite();
    static bool Merge(Table& table, FileState& file, const std::string& path);
    static void LoadTask(std::weak_ptr<ChatSessionStore> store, std::shared_ptr<Table> table,
                         std::shared_ptr<FileState> file, std::string path);
    /// Takes the latest message of each private session (or of those left unread alone) from the history; the ids
    /// that changed. One whose read was refused stays as it was, among the unread, and the others are still read; a
    /// refusal that may pass reads them again a while later. The words of what refused the last, or none.
    std::vector<std::string> ReadLatestMessages(bool unreadOnly, std::string* refusal);
    void ReadUnreadLater(const std::exception_ptr& why);
    /// Once every session is read after the list was told as a failure, it is told as loaded.
    void TellWholeOnceRead();

    IChatStoreHost& m_Host;
    mutable std::mutex m_Lock;
    std::shared_ptr<Table> m_Table;
    std::shared_ptr<FileState> m_File = std::make_shared<FileState>();
    std::string m_FilePath;
    bool m_Uploaded = false;
    /// This login's private sessions whose last read was refused, and the waits before they are read again.
    std::set<std::string> m_Unread;
    Backoff m_ReadRetry{ReadRetrySeconds, ReadRetryLongestSeconds};
    bool m_RetryWaits = false;
    /// Whether this login's list was told to the game as a failure, for a session left unread.
    bool m_ToldUnread = false;
    // Bumped by each login's new table, so that a retry of an earlier one reads nothing.
    uint64_t m_Generation = 0;
};

} // namespace NYX::Chat
