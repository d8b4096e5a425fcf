#pragma once

#include "sdk/chat/ChatMessage.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Chat {

using SessionMap = std::map<std::string, SessionInfo>;

/// The player's conversations and the file that keeps them, which the chat core consults at login and for each
/// message. Main thread. Without one installed, there are no sessions.
class IChatSessionStore {
public:
    virtual ~IChatSessionStore() = default;
    /// Opens the session list of the user who has just logged in.
    virtual void InitSessionList(const std::string& userName) = 0;
    [[nodiscard]] virtual bool HasSessionList() const = 0;
    virtual void GetPrivateSessionListFromServer() = 0;
    /// The session the message belongs to. A message without a session id is ignored.
    virtual void UpdateSessionList(const ChatMessage& message) = 0;
    /// Makes sure a room the player entered has a session.
    virtual void UpdateSessionList(const std::string& channelId) = 0;
    /// A copy of the table; none before the first login.
    [[nodiscard]] virtual std::optional<SessionMap> SessionList() const = 0;
    /// Removes the session and records the removal in the file; false when there was none.
    virtual bool RemoveSession(const std::string& sessionId) = 0;
    virtual void DeleteSessionListFormServer(const std::vector<std::string>& sessionIds) = 0;
    /// Refreshes the latest message of every private session from the device's history; the ids that changed. A
    /// session whose read the history refused keeps its message, and the sessions after it are still read.
    virtual std::vector<std::string> SessionListQueryLastMessage() = 0;
};

class IChatHistoryStore;

/// What the stores need of the chat core, which hands itself to them: the character and the jid that logged in, the
/// folder of the session files and whether they are kept, the sending of a frame, the answer awaited under a "msg_id",
/// the kind of a session id, and each other. Main thread.
class IChatStoreHost {
public:
    using StanzaCallback = std::function<void(const std::string& frame)>;

    virtual ~IChatStoreHost() = default;
    [[nodiscard]] virtual const std::optional<std::string>& CharacterId() const = 0;
    [[nodiscard]] virtual const std::optional<std::string>& CurrentLoginJid() const = 0;
    /// Blank when the session list keeps no file.
    [[nodiscard]] virtual const std::string& SavePath() const = 0;
    [[nodiscard]] virtual bool SessionCacheEnabled() const = 0;
    virtual void SendMessage(const std::string& frame) = 0;
    virtual void AddStanzaCallback(const std::string& msgId, StanzaCallback callback) = 0;
    /// Registers the callback under the envelope's id, then sends it.
    template <class Envelope>
    void Request(const Envelope& envelope, StanzaCallback callback) {
        AddStanzaCallback(envelope.MessageId.value_or(""), std::move(callback));
        SendMessage(envelope.ToJson());
    }
    /// Private, room, or Error for a blank id and Invalid for an unknown one.
    [[nodiscard]] virtual MsgType SessionType(const std::string& sessionId) const = 0;
    /// Null while none is installed.
    [[nodiscard]] virtual IChatSessionStore* SessionStore() const = 0;
    [[nodiscard]] virtual IChatHistoryStore* HistoryStore() const = 0;
};

/// The player's private history on the device and its sync with the server. Main thread. Without one installed,
/// private history comes from the server.
class IChatHistoryStore {
public:
    virtual ~IChatHistoryStore() = default;
    /// Whether this login's sync has finished, so that the device holds every private message.
    [[nodiscard]] virtual bool IsSyncOver() const = 0;
    /// A private message that arrived: stored now, or once the sync has finished.
    virtual void StoreReceived(const WsChatMessageContent& content, const ChatMessage& message) = 0;
    /// A new login's answer: the sync starts anew.
    virtual void OnLogin() = 0;
    /// The game quit the chat: the sync of its login ends where it stands, a retry that waits included, so that none of
    /// it goes on once a new login lifts the quit. A store that keeps nothing going has nothing to end.
    virtual void OnQuit() {}
    virtual void DeleteExpiredMessagesAsync() = 0;
    virtual void SyncChatHistoryFormServer() = 0;
    /// The server asked for the device's private history to be deleted: acknowledged once it is. The deletion gives the
    /// owner back the rights to the file and its folder first; a file the device still cannot delete (a right the
    /// application cannot give back), when it is the current user's, has the history's own tables emptied instead;
    /// where that is refused too, or the file is another user's, the clear is logged, not thrown, and not
    /// acknowledged. What was asked or held before is dropped all the same. A later clear that cuts an earlier one's
    /// emptying short carries that one out too: both are acknowledged once it is.
    virtual void DeleteDatabaseFile() = 0;
    /// Hands the messages to `callback`, with no failure; or none, with the words of what refused the read (a failing
    /// disk, a refused lock, no database), so that a history the device could not read is not told as an empty one.
    virtual void GetPrivateChatHistoryFormDB(const std::string& peer, int64_t ticks, int32_t count,
                                             std::function<void(std::vector<ChatMessage>, std::string)> callback,
                                             bool isBefore) = 0;
    /// The newest stored message exchanged with the peer up to now; none when there is none.
    [[nodiscard]] virtual std::optional<ChatMessage> LatestPrivateMessage(const std::string& peer) = 0;
};

} // namespace NYX::Chat
