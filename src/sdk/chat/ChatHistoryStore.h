#pragma once

#include "sdk/chat/ChatStores.h"
#include "sdk/core/runtime/Backoff.h"
#include "sdk/core/session/SessionTicket.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {
class ObjectDatabase;
}

namespace NYX::Chat {

/// The player's private messages, in a table of their own in the current user's database, kept up to date with the
/// server by a paged sync after each login. Until a sync has finished, received private messages wait in memory and
/// history comes from the server. Main thread.
class ChatHistoryStore final : public IChatHistoryStore, public std::enable_shared_from_this<ChatHistoryStore> {
public:
    static constexpr const char* TableName = "ChatMessageDataBaseModel";
    /// Messages asked for per sync page.
    static constexpr int32_t SyncPageCount = 20;
    /// Received messages held while a sync runs; beyond it the oldest go, as the server still has them for the next
    /// sync.
    static constexpr size_t MaxBufferedMessages = 10'000;
    static constexpr int32_t ExpiryMonths = 3;
    /// How long the sync waits before it tries again, when the store refused it for what may pass (a full or failing
    /// disk, a busy file): doubled each time, up to the longest, until the history lands, or the login ends. The waits
    /// are short, so that several writes refused in a row are tried past within seconds. A try first makes the smallest
    /// write the store knows, and asks the server for the page again only once that lands: a disk that refuses every
    /// write costs the device one small write each longest wait, and the server nothing. One that takes the small write
    /// but not a page is asked the page again each time. The retry, as the whole sync, ends with the login's session
    /// too (a logout, another account's login), and with the chat's quit.
    static constexpr float StoreRetrySeconds = 1;
    static constexpr float StoreRetryLongestSeconds = 4;
    static constexpr const char* StoreRetryTimerId = "TimerId_ChatHistory_storeRetry";
    static constexpr size_t NoLimit = std::numeric_limits<size_t>::max();
    /// Answers the database to keep the table in, or null when there is none.
    using DatabaseSource = std::function<std::shared_ptr<ObjectDatabase>()>;
    /// Answers whose database the source answers now: a user that the database manager signs in, whose sign-in the
    /// login's sync follows too.
    using UserSource = std::function<std::string()>;

    /// Keeps the history in the current user's database; it sends and hears through `host`, the chat core.
    explicit ChatHistoryStore(IChatStoreHost& host);
    /// Keeps it in the database that `source` answers; `user` answers whose that is, and without it the store takes the
    /// source's database as the one of every login.
    ChatHistoryStore(IChatStoreHost& host, DatabaseSource source, UserSource user = {})
        : m_Host(host), m_Source(std::move(source)), m_User(std::move(user)) {}

    [[nodiscard]] bool IsSyncOver() const override { return m_SyncOver; }
    void StoreReceived(const WsChatMessageContent& content, const ChatMessage& message) override;
    void OnLogin() override;
    void OnQuit() override;
    void DeleteExpiredMessagesAsync() override;
    void SyncChatHistoryFormServer() override;
    void DeleteDatabaseFile() override;
    void GetPrivateChatHistoryFormDB(const std::string& peer, int64_t ticks, int32_t count,
                                     std::function<void(std::vector<ChatMessage>, std::string)> callback,
                                     bool isBefore) override;
    [[nodiscard]] std::optional<ChatMessage> LatestPrivateMessage(const std::string& peer) override;

    /// Stores each row on its own, so that one already stored fails alone; then runs the completion, on the main
    /// thread. Rows go nowhere while there is no database, nor once the history was cleared or the user changed since
    /// the call.
    void AddPrivateChatToDB(const std::optional<std::vector<ChatMessageDataBaseModel>>& rows,
                            std::function<void()> completion = {});
    /// Rows exchanged with the peer (or one of its resources) at or before (or at or after) the ticks, newest first.
    /// Throws when there is no database.
    [[nodiscard]] std::vector<ChatMessageDataBaseModel> GetPrivateMessage(const std::string& peer, int64_t ticks,
                                                                          bool isBefore, size_t limit = NoLimit);
    /// All rows, newest first.
    [[nodiscard]] std::vector<ChatMessageDataBaseModel> GetPrivateMessageWithTimeDesc(size_t limit = NoLimit);
    /// The statement GetPrivateMessage runs, with the peer, the ticks, the limit, the peer with "/" and the peer with
    /// "0" as its parameters. A party with a resource part counts as its bare id.
    [[nodiscard]] static const char* PrivateMessageQuery(bool isBefore);

    [[nodiscard]] size_t BufferedCount() const { return m_Buffer.size(); }
    void SetSyncPageCount(int32_t count) { m_SyncCount = count; }

    /// A row from a message of a sync page or one that arrived.
    [[nodiscard]] static ChatMessageDataBaseModel RowOf(const WsChatMessageContent& content);
    [[nodiscard]] static ChatMessageDataBaseModel RowOf(const WsChatMessageContent& content,
                                                        const ChatMessage& message);

private:
    /// Stores the rows, each but those stored already, or none of them; then hands those it did not store (all of them
    /// when a write failed, none otherwise), and what refused them, to `done`, on the main thread. They go into the
    /// database of the user of this login, as of the call: none when another user's is current by then, and none when
    /// the server cleared the history since, as they belong to the history cleared.
    void Add(std::vector<ChatMessageDataBaseModel> rows,
             std::function<void(std::vector<ChatMessageDataBaseModel>, std::exception_ptr)> done);
    /// Stores received rows once the sync is over; those the disk refused wait in memory again for the next sync.
    void AddLive(std::vector<ChatMessageDataBaseModel> rows);
    /// The current user's database with the table made; null, logged, when there is none. One that holds a message
    /// the disk changed is set aside, and a new one made. The game's reads go here: they are of whoever is current.
    std::shared_ptr<ObjectDatabase> Database();
    /// Database(), for what this login's server sent or its sync needs: throws when the current user is not the
    /// character of this login, as this login's pages are not that user's, or when that user's sign-in is gone (a
    /// logout that did not quit the chat, whose reconnect logs in with a session of its own). Either may pass (the
    /// login's character current, or signed in, again), and a try of it touches no disk: the sync waits, asking the
    /// server nothing, and goes on once it passes. Throws what does not pass when no database user is signed in.
    std::shared_ptr<ObjectDatabase> LoginDatabase();
    /// Makes the table, or guards the rows of an older one; false when a row, or the table itself, does not read as
    /// it was stored.
    static bool Prepare(ObjectDatabase& database);
    /// The store refused this login's sync, or a message that arrived after it: when what refused it may pass, the sync
    /// runs again a while later, from the newest stored, so that what the disk refused lands once there is space.
    /// `quiet` where the refusal is a pause already told (see PauseTold).
    void RetryAfterRefusal(const std::exception_ptr& why, bool quiet = false);
    /// Whether `why` is a pause of the sync (the login's character not in play) that this generation has told already:
    /// a pause that lasts is retried every longest wait, and is told once, not at each retry.
    bool PauseTold(const std::exception_ptr& why);
    /// A retry of the sync: the smallest write of the store first, then, once it landed, the sync; another wait when
    /// the store refuses that too.
    void RetrySync(uint64_t generation);
    /// Whether the login of this sync has ended: the chat's quit, or the end of the login's session (a logout, another
    /// account's login). The sync of that generation then stops, with one line. The character's database stays named
    /// after a logout: a sync left going would store into it, and ask the server, for a login that is gone.
    bool LoginEnded(uint64_t generation);
    /// The sync of that generation stopped by itself, short of its end: a clear does not begin it again.
    void SyncStopped(uint64_t generation);
    void OnSyncPage(const std::string& frame, int64_t start, uint64_t generation);
    void OnSyncPageStored(bool finished, int64_t start, uint64_t generation);
    /// Stores the messages that arrived while the sync ran, then counts it over and tells the sessions.
    void EndSync(uint64_t generation);
    /// Received messages that the store refused wait in memory for the sync that runs again.
    void WaitForTheNextSync(std::vector<ChatMessageDataBaseModel> unstored, const std::exception_ptr& why);
    /// Where the next page starts: after the highest dbid stored, or after a message skipped as too long.
    [[nodiscard]] int64_t NextStart();
    /// The dbid of the stored record that came last, whatever its time; none in an empty store.
    [[nodiscard]] std::optional<std::string> HighestStoredDbid();
    /// The skip point kept in the database beside the messages, so that a restart goes on past it; 0 when there is
    /// none or it does not read as one.
    [[nodiscard]] int64_t KeptSkipPoint();
    void KeepSkipPoint(int64_t dbid);
    /// The page's answer was too long to take: a smaller page is asked, and a single message too long for any page is
    /// skipped. False when the sync cannot go on.
    bool OnOversizedPage(const std::string& frame, int64_t start, uint64_t generation);
    /// The clear `clear` (its count in m_Clears) is carried out: acknowledged, with the earlier clears it carried out
    /// too, and the sync it cut short begun again where `beginAgain`.
    void ClearDone(bool beginAgain, uint64_t clear);
    /// Tells the server that a clear is carried out.
    void Acknowledge();
    /// The clear could not be carried out, neither the file deleted nor the history emptied: one line says why, with
    /// the emptying's refusal where one was tried (`emptying` null where none was).
    static void ClearRefused(const std::exception_ptr& deletion, const std::exception_ptr& emptying);

    bool m_SyncOver = false;
    std::vector<ChatMessageDataBaseModel> m_Buffer;
    int32_t m_SyncCount = SyncPageCount;
    /// This login's page size, smaller after an answer too long to take; and the dbid of the last message skipped as
    /// too long for any page, after which the sync goes on. It is kept in the database too, and held here as well
    /// for a run whose write of it failed.
    int32_t m_PageCount = SyncPageCount;
    int64_t m_SkippedUpTo = 0;
    std::optional<std::string> m_Character;
    /// Whose database this login's history goes into: the chat's character (the id its database is named by), or the
    /// user current at the login when the chat names none; none before the first login.
    std::optional<std::string> m_Owner;
    /// Whether a login has begun since the store was made.
    bool m_LoggedIn = false;
    /// The session in force at the login: its sync ends with it.
    std::optional<SessionTicket> m_Session;
    // Bumped by each login and each clear of the history, so that a page or a retry of an earlier sync does not go on
    // with this one.
    uint64_t m_Generation = 0;
    /// Bumped by each clear of the history, so that rows taken before it are not stored after it.
    uint64_t m_Clears = 0;
    /// The latest clear carried out, by its count in m_Clears; and the earlier clears whose emptying a later clear cut
    /// short, acknowledged once a later one is carried out.
    uint64_t m_ClearsDone = 0;
    size_t m_AcksOwed = 0;
    /// The generation whose sync last began and has not stopped by itself, so that a clear restarts a sync it cut short
    /// and no other.
    uint64_t m_SyncBegun = 0;
    /// The generation whose pause is told, until a refusal of another kind.
    std::optional<uint64_t> m_PauseTold;
    /// The waits of this login's sync after a refusal since it last went through.
    Backoff m_StoreRetry{StoreRetrySeconds, StoreRetryLongestSeconds};
    IChatStoreHost& m_Host;
    DatabaseSource m_Source;
    UserSource m_User;
    std::weak_ptr<ObjectDatabase> m_Prepared;
};

} // namespace NYX::Chat
