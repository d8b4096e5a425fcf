#pragma once

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "sdk/chat/ChatStores.h"
#include "sdk/chat/IChatTransport.h"
#include "sdk/chat/WsChatMessage.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX::Chat {

class IChatClientHandler;
struct PayloadValueBase;

/// The chat core: drives the transport, runs the login sequence and dispatches every received frame, first by its
/// type and then to the request that is awaiting its "msg_id". Main thread.
class WsChatManager final : public IChatStoreHost {
public:
    static constexpr const char* PeerJidPrefix = "gateway2";
    static constexpr const char* GroupJidPrefix = "reserved";
    /// A request has one outcome: its first answer, or a failure when its answer has not come within this time, when
    /// the connection it went out on is gone, or when the table, which never holds more than MaxPendingAnswers, needs
    /// its place. A later frame for it is dropped.
    static constexpr int64_t PendingAnswerMilliseconds = 120'000;
    static constexpr size_t MaxPendingAnswers = 1024;
    /// The error code of a "chat" frame that refuses a muted sender's message.
    static constexpr int32_t MutedErrorCode = 405;

    [[nodiscard]] static WsChatManager& Instance();

    /// The transport in use; the desktop WebSocket unless another was installed. Null goes back to that, made at its
    /// first use.
    [[nodiscard]] IChatTransport& Transport();
    /// Null puts back the desktop WebSocket, taken at the next use as at launch, with the client id of the app then.
    void SetTransport(std::shared_ptr<IChatTransport> transport);
    void SetSessionStore(std::shared_ptr<IChatSessionStore> store) { m_Sessions = std::move(store); }
    void SetHistoryStore(std::shared_ptr<IChatHistoryStore> store) { m_History = std::move(store); }
    [[nodiscard]] IChatSessionStore* SessionStore() const override { return m_Sessions.get(); }
    [[nodiscard]] IChatHistoryStore* HistoryStore() const override { return m_History.get(); }

    void Init(std::shared_ptr<IChatClientHandler> handler, std::string savePath, int32_t heartbeat, int32_t longterm,
              bool autoReconnect);
    void Login(std::string clientID, std::string characterId, std::string password, std::string serverUrl,
               int32_t serverPort, int32_t loginTimeout);
    void Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect);
    void DoConnect(ReconnectType type, bool autoReconnect, bool isSameUserConnect);
    void Disconnect();
    /// The game quit the chat: what the stores keep going for its login ends, so that nothing of it reaches a later
    /// one.
    void OnQuitChat();
    [[nodiscard]] bool IsOnline();

    void SendMessage(const std::string& frame) override;
    template <class T>
    void SendMessage(const WsChatMessage<T>& envelope) {
        SendMessage(envelope.ToJson());
    }
    void AddStanzaCallback(const std::string& msgId, StanzaCallback callback) override;
    [[nodiscard]] size_t PendingAnswerCount() const { return m_Callbacks.size(); }

    /// The single entry of every received frame.
    void OnReceiveStanza(const std::string& frame);
    /// Hands the frame to the request awaiting `msgId`. A frame that `ends` it (any but the successful "chat" frame
    /// that echoes a send) lets the request go first; one for a request no longer awaited is dropped, logged.
    void InvokeStanzaCallbacks(const std::string& frame, const std::string& msgId, bool ends = true);
    /// A frame too long to take was dropped: the request that it answered, named in its head, fails.
    void OnOversizedFrame(const std::string& head, const std::string& tail);
    /// Whether the frame is a successful "chat" frame: under a sent message's id it is the message's echo, which does
    /// not answer the send.
    [[nodiscard]] static bool IsEcho(const std::string& frame);
    /// The request of a frame that was never sent hears a failure, once.
    void FailUnsent(const std::string& frame);
    void OnReceiveLoginResult(const std::string& frame);
    void OnLoginSuccess(bool autoReconnect, ReconnectType type, bool isSameUser);
    void OnLoginFail(bool autoReconnect, ReconnectType type);
    /// `parsed` is the frame's tree when the caller has it.
    /// From the frame's members where the quick reader took it, else from its parsed tree.
    void OnReceiveNewMessage(const std::string& frame, const QuickObject* members, const Base::Value* parsed);
    void OnReceivePing(const std::string& frame);
    void OnReceiveNotify(const std::string& frame);
    void OnReceiveAnnouncementChanged(const std::string& frame);
    void OnGetHistoryMessageOver(const WsChatMessage<WsGetHistoryMessageResult>& answer, const std::string& with);
    void OnGetReferenceMessageOver(const WsChatMessage<WsGetHistoryMessageResult>& answer, const std::string& with);
    void OnUpdateRoomTitle(const std::string& roomId, const std::string& title);
    [[nodiscard]] std::string NextQueryID();

    // Requests behind the chat client's operations.
    std::string SendMessage(const std::string& to, MsgType messageType, const PayloadValueBase* payloadValue,
                            const std::optional<std::string>& meta, const ChatMessage* referMsg,
                            const std::optional<std::string>& msgSubType);
    void EnterMucRoom(const std::string& roomID, const std::string& password, bool autoReEnter);
    void LeaveMucRoom(const std::string& roomID);
    void EnterRoom(const std::string& roomId, const std::string& password);
    void LeaveRoom(const std::string& roomId);
    void GetHistoryMessage(const std::string& with, int64_t ticks, bool afterTimeStamp, int32_t count);
    void GetReferenceMessage(const std::string& with, const std::string& dbid, int32_t offset, int32_t count);
    void GetStickyAnnouncementMessage(const std::string& with);
    void GetStrangerSwitch();
    void SetStrangerSwitch(bool isOn);
    void GetBlackList();
    void AddBlacklist(const std::string& clientID, const std::vector<std::string>& characterIDList);

    [[nodiscard]] static std::string CreatFullChatUserId(const std::string& clientId, const std::string& characterId);
    /// The domain of every user jid, from the SDK's configuration.
    [[nodiscard]] static std::string ChatDomain();
    /// "playerID" of the message payload's meta; empty when there is none.
    [[nodiscard]] static std::string GetCharacterId(const ChatMessage* message);
    [[nodiscard]] static MsgType ConvertSessionType(const std::string& sessionId);
    [[nodiscard]] MsgType SessionType(const std::string& sessionId) const override {
        return ConvertSessionType(sessionId);
    }
    /// The part before the first "/".
    [[nodiscard]] static std::string BareJid(std::string_view jid);

    // The login values and what the login answer gave.
    [[nodiscard]] const std::optional<std::string>& ClientID() const { return m_ClientID; }
    [[nodiscard]] const std::optional<std::string>& CharacterId() const override { return m_CharacterId; }
    [[nodiscard]] const std::optional<std::string>& ServerUrl() const { return m_ServerUrl; }
    [[nodiscard]] int32_t ServerPort() const { return m_ServerPort; }
    [[nodiscard]] const std::optional<std::string>& UserName() const { return m_UserName; }
    [[nodiscard]] const std::optional<std::string>& CurrentLoginJid() const override { return m_CurrentLoginJid; }
    /// Called by a transport that counts the open socket as the login.
    void SetLoginJid(std::string jid);
    [[nodiscard]] const std::string& SavePath() const override { return m_SavePath; }
    bool sessionCacheEnable = true;
    [[nodiscard]] bool SessionCacheEnabled() const override { return sessionCacheEnable; }
    [[nodiscard]] const std::vector<std::string>& LeaveRoomList() const { return m_LeaveRoomList; }
    [[nodiscard]] const Base::StringMap<std::string>& RoomPasswords() const { return m_RoomPasswords; }
    [[nodiscard]] const Base::StringMap<std::string>& RoomTitles() const { return m_RoomTitles; }

private:
    struct Pending {
        StanzaCallback Callback;
        int64_t Deadline = 0;
        /// The request's frame type, which a failure that stands in for its answer carries.
        std::string Type;
    };
    class CoreListener;
    /// The last ids added, the oldest overwritten first: enough to know a frame that repeats a recent one.
    class RecentIds {
    public:
        void Add(const std::string& id);
        [[nodiscard]] bool Contains(const std::string& id) const { return std::ranges::find(m_Ids, id) != m_Ids.end(); }

    private:
        static constexpr size_t Capacity = 256;
        std::vector<std::string> m_Ids;
        size_t m_Next = 0;
    };

    WsChatManager() = default;
    friend class Base::Immortal<WsChatManager>;
    void DropExpiredAnswers();
    /// Ends the awaited request with a failure frame of the request's `type`, if it is still awaited.
    void FailPending(const std::string& msgId, const std::string& type, int64_t code, const std::string& message);
    /// Every awaited request fails: the connection they went out on is gone, so no answer will come.
    void FailAllPending(const std::string& message);
    /// Whether a request of that id has had its outcome lately, so that a frame repeating it is known for one.
    [[nodiscard]] bool HasEnded(const std::string& msgId) const;
    void OnQuit();

    std::shared_ptr<IChatTransport> m_Transport;
    std::shared_ptr<IChatSessionStore> m_Sessions;
    std::shared_ptr<IChatHistoryStore> m_History;
    Base::OrderedMap<std::string, Pending> m_Callbacks;
    /// The ids of the requests that ended last.
    RecentIds m_Ended;
    /// The messages that the game heard last, each by its sender, receiver and dbid: a proxy that pushes one again (a
    /// retry on its side, a frame repeated on the way) must not have the game hear it, or count it unread, twice.
    RecentIds m_HeardDbids;
    std::string m_SavePath;
    std::optional<std::string> m_ClientID;
    std::optional<std::string> m_CharacterId;
    std::optional<std::string> m_Password;
    std::optional<std::string> m_ServerUrl;
    int32_t m_ServerPort = 0;
    int32_t m_LoginTimeout = 0;
    std::optional<std::string> m_UserName;
    std::optional<std::string> m_CurrentLoginJid;
    std::vector<std::string> m_LeaveRoomList;
    Base::StringMap<std::string> m_RoomTitles;
    Base::StringMap<std::string> m_RoomPasswords;
    int32_t m_QueryIDCounter = -1;
    // The connect under way, so that a refused login frame reports with its flags.
    ReconnectType m_AttemptType = ReconnectType::Login;
    bool m_AttemptAutoReconnect = false;
    // Whether this connection's login has been reported, by the transport or by the login frame.
    bool m_LoginReported = false;
    // Whether this connection's login frame has named the jid, which the open socket's stand-in must not replace.
    bool m_JidNamed = false;
    bool m_QuitRegistered = false;
    /// Counts connection attempts and the failures of logins: what a login queued for later, and its report to the
    /// game, belong to the attempt under which they were queued, and are let go once another has begun or it failed.
    uint64_t m_Attempt = 0;
    /// Counts login failures: a request queued before one is not sent after it.
    uint64_t m_Failures = 0;
    /// The last outcome told to the game was a failure, and no connection has opened since.
    bool m_FailureTold = false;
    /// From a connect until the game has heard of its login, the connection's frames wait here, so that the game
    /// hears of the login before any message of it.
    bool m_HoldFrames = false;
    std::vector<std::string> m_HeldFrames;
    static constexpr size_t MaxHeldFrames = 1024;
    void ReleaseHeldFrames();
    /// The attempt under way failed: what it queued is let go.
    void EndAttempt();
};

} // namespace NYX::Chat
