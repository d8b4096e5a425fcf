#include "sdk/chat/WsChatManager.h"

#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "sdk/chat/ChatJson.h"
#include "sdk/chat/EditorWebSocket.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"

#include <charconv>

namespace NYX::Chat {
namespace {

using Event = SDKContext::V3EventType;

constexpr const char* PendingAnswersTimerId = "TimerId_Chat_PendingAnswers";

IChatClientHandler& Handler() {
    return GlobalValues::chatClientHandler();
}

std::vector<ChatMessage> MessagesOf(const std::optional<WsGetHistoryMessageResult>& result,
                                    const std::optional<std::string>& loginJid) {
    std::vector<ChatMessage> messages;
    if (result && result->chat_record) {
        for (const WsChatMessageContent& record : *result->chat_record) {
            messages.push_back(ChatMessage::CreateChatMessage(record, loginJid));
        }
    }
    return messages;
}

/// The text of the first member `name` of a cut frame whose value is a plain string; empty when there is none. Only
/// a name whose quote is not escaped counts, so that text within a carried record cannot stand in for it.
std::string MemberTextIn(std::string_view text, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\"";
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        if (at > 0 && text[at - 1] == '\\') {
            continue;
        }
        size_t position = text.find_first_not_of(" \t\r\n", at + key.size());
        if (position == std::string_view::npos || text[position] != ':') {
            continue;
        }
        position = text.find_first_not_of(" \t\r\n", position + 1);
        if (position == std::string_view::npos || text[position] != '"') {
            return {};
        }
        const size_t end = text.find_first_of("\"\\", position + 1);
        if (end == std::string_view::npos || text[end] != '"') {
            return {};
        }
        return std::string(text.substr(position + 1, end - position - 1));
    }
    return {};
}

/// A "dbid" named in a cut frame, whether its record is carried as an object or as text: the last one, or the first.
/// Only the record's own key counts; one within a record's body is escaped once more.
std::optional<int64_t> DbidIn(std::string_view text, bool last) {
    std::optional<int64_t> found;
    size_t foundAt = 0;
    for (const std::string_view key : {std::string_view("\"dbid\":"), std::string_view("\\\"dbid\\\":")}) {
        const size_t at = last ? text.rfind(key) : text.find(key);
        if (at == std::string_view::npos || (key.front() == '"' && at > 0 && text[at - 1] == '\\') ||
            (found && (last ? at < foundAt : at > foundAt))) {
            continue;
        }
        std::string_view value = text.substr(at + key.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '"' || value.front() == '\\')) {
            value.remove_prefix(1);
        }
        int64_t dbid = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dbid);
        if (error == std::errc() && end != value.data()) {
            found = dbid;
            foundAt = at;
        }
    }
    return found;
}

/// The answer that stands in for one that will never come: the request's own callback hears it as a failure.
Base::ValueMap FailureFrame(const std::string& type, const std::string& msgId, int64_t code,
                            const std::string& message) {
    Base::ValueMap failure;
    failure.Set("type", type);
    failure.Set("msg_id", msgId);
    failure.Set("content", nullptr);
    failure.Set("result", nullptr);
    failure.Set("success", false);
    failure.Set("err_code", code);
    failure.Set("err_msg", message);
    return failure;
}

/// The error code of a request that was never sent, or whose connection went before its answer came.
constexpr int64_t UnsentCode = 503;
/// The error code of a request whose answer did not come in time.
constexpr int64_t NoAnswerCode = 504;

/// The type of the answer to a request of that type: a sent message is answered by an acknowledgement.
std::string AnswerTypeOf(const std::string& requestType) {
    return requestType == "chat" ? "chat_ack" : requestType;
}

} // namespace

/// Forwards the transport's reports to the core.
class WsChatManager::CoreListener final : public IChatCoreListener {
public:
    void OnLoginSuccess(bool autoReconnect, ReconnectType type) override {
        NYX_LOG("WsChatManager ChatCoreListener...OnLoginSuccess");
        WsChatManager& core = Instance();
        // The open is reported a turn late: the socket may have been let go since, its login refused.
        if (!core.IsOnline()) {
            NYX_LOG("WsChatManager login report of a socket already let go ignored");
            return;
        }
        // The socket is open before the server has named the jid; until it does, the jid is the one it will give. The
        // open is reported a turn of the main thread late, so the login frame may have named it already.
        if (!core.m_JidNamed) {
            core.SetLoginJid(CreatFullChatUserId(core.m_ClientID.value_or(""), core.m_CharacterId.value_or("")));
        }
        core.m_LoginReported = true;
        core.OnLoginSuccess(autoReconnect, type, false);
    }
    void OnLoginFail(bool autoReconnect, ReconnectType type) override {
        NYX_LOG("WsChatManager ChatCoreListener...OnLoginFail");
        Instance().OnLoginFail(autoReconnect, type);
    }
    void onMessageReceived(const std::string& message) override {
        NYX_LOG("WsChatManager ChatCoreListener...onMessageReceived message:" + message);
        Instance().OnReceiveStanza(message);
    }
    void OnOversizedFrame(const std::string& head, const std::string& tail) override {
        Instance().OnOversizedFrame(head, tail);
    }
};

WsChatManager& WsChatManager::Instance() {
    static Base::Immortal<WsChatManager> s_Instance;
    return *s_Instance;
}

IChatTransport& WsChatManager::Transport() {
    if (!m_Transport) {
        SetTransport(EditorWebSocket::Shared());
    }
    return *m_Transport;
}

void WsChatManager::SetTransport(std::shared_ptr<IChatTransport> transport) {
    m_Transport = std::move(transport);
    if (m_Transport) {
        m_Transport->Init(std::make_shared<CoreListener>());
    }
}

void WsChatManager::Init(std::shared_ptr<IChatClientHandler> handler, std::string savePath, int32_t heartbeat,
                         int32_t longterm, bool autoReconnect) {
    GlobalValues::SetExternalChatHandler(std::move(handler));
    m_Callbacks.Clear();
    // A run hears its messages and ends its requests afresh, as a new process would: what an earlier run heard or ended
    // is no repeat of this one's.
    m_HeardDbids = RecentIds();
    m_Ended = RecentIds();
    m_HoldFrames = false;
    m_HeldFrames.clear();
    m_FailureTold = false;
    ConnectionMgr::Instance().Init(autoReconnect, heartbeat, longterm);
    m_SavePath = std::move(savePath);
    Engine::Application::Quitting.Remove({this, &WsChatManager::Disconnect});
    Engine::Application::Quitting.Add({this, &WsChatManager::Disconnect});
}

void WsChatManager::Login(std::string clientID, std::string characterId, std::string password, std::string serverUrl,
                          int32_t serverPort, int32_t loginTimeout) {
    const bool sameUser = m_CharacterId && *m_CharacterId == characterId;
    m_ClientID = std::move(clientID);
    m_CharacterId = std::move(characterId);
    m_Password = std::move(password);
    m_ServerUrl = std::move(serverUrl);
    m_ServerPort = serverPort;
    m_LoginTimeout = loginTimeout;
    // Answers to requests of an earlier login are no longer awaited: each of them hears that it failed.
    FailAllPending("A new login began before the answer came.");
    m_FailureTold = false;
    SDKContext::Instance().RegisterEvent("OnApplicationQuit", [this](const Base::ValueList&) { OnQuit(); }, this);
    NYX_LOG(Base::Format("WsChatManager Login clientID:{0} characterId:{1} serverUrl:{2} serverPort:{3} timeout:{4}",
                         *m_ClientID, *m_CharacterId, *m_ServerUrl, m_ServerPort, m_LoginTimeout));
    ConnectionMgr::Instance().Resume();
    // The game's own login replaces a retry that is waiting for its time.
    ConnectionMgr::Instance().OnLoginStarted();
    HeartBeat::Instance().SetEnabled(true);
    if (sameUser && IsOnline() && !m_LoginReported) {
        // A socket of this character has opened and its login is about to be reported: that report answers this call,
        // as a login, so that one connection's login is heard once.
        NYX_LOG("WsChatManager Login joins the connection whose login is on its way");
        m_AttemptType = ReconnectType::Login;
        m_AttemptAutoReconnect = false;
        return;
    }
    Connect(ReconnectType::Login, false, sameUser);
}

void WsChatManager::Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) {
    NYX_LOG("WsChatManager Connect.");
    NyxThreadMgr::RunInMainThread(
        [this, type, autoReconnect, isSameUserConnect] { DoConnect(type, autoReconnect, isSameUserConnect); });
}

void WsChatManager::DoConnect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) {
    NYX_LOG("WsChatManager DoConnect.");
    if ((autoReconnect || isSameUserConnect) && IsOnline()) {
        // An open socket whose login has not been reported yet reports it itself; told here too, it would be heard
        // twice.
        if (m_LoginReported) {
            OnLoginSuccess(autoReconnect, type, isSameUserConnect);
        }
        return;
    }
    NYX_LOG("WsChatManager DoConnect...Login");
    // A new socket replaces the old one: what went out on the old one will not be answered.
    FailAllPending("The connection was replaced before the answer came.");
    ++m_Attempt;
    m_HoldFrames = true;
    m_HeldFrames.clear();
    m_AttemptType = type;
    m_AttemptAutoReconnect = autoReconnect;
    m_LoginReported = false;
    m_JidNamed = false;
    try {
        IChatTransport& transport = Transport();
        if (type == ReconnectType::Login) {
            transport.Login(m_ClientID.value_or(""), m_CharacterId.value_or(""), m_Password.value_or(""),
                            m_ServerUrl.value_or(""), m_ServerPort, m_LoginTimeout);
        } else {
            transport.Connect(type, autoReconnect, false);
        }
        NYX_LOG("WsChatManager DoConnect...Login...end");
    } catch (const std::exception& error) {
        NYX_ERROR(std::string("WsChatManager Connect Error:") + error.what());
        OnLoginFail(autoReconnect, type);
    }
}

void WsChatManager::Disconnect() {
    NYX_LOG("WsChatManager Disconnect");
    NyxThreadMgr::RunInMainThread([this] {
        if (m_Transport) {
            m_Transport->Disconnect();
        }
    });
}

void WsChatManager::OnQuitChat() {
    NyxThreadMgr::RunInMainThread(
        [this] {
            if (m_History) {
                m_History->OnQuit();
            }
        },
        true);
}

bool WsChatManager::IsOnline() {
    NYX_LOG("WsChatManager IsOnline");
    return m_Transport && m_Transport->IsOnline();
}

void WsChatManager::OnQuit() {
    NyxThreadMgr::RunInMainThread([this] {
        try {
            if (m_Transport) {
                m_Transport->Release();
            }
        } catch (const std::exception& error) {
            NYX_ERROR(std::string("WsChatManager OnDestroy Error:") + error.what());
        }
    });
}

void WsChatManager::SendMessage(const std::string& frame) {
    NYX_LOG("WsChatManager SendMessage:" + frame);
    if (frame.size() > ChatLimits::MaxFrameBytes) {
        NYX_ERROR(Base::Format("WsChatManager SendMessage refused a frame of {0} bytes, over the limit of {1}",
                               frame.size(), ChatLimits::MaxFrameBytes));
        return FailUnsent(frame);
    }
    // A request that has ended (failed, as its connection went) by the time its turn comes is not sent after all.
    std::string awaited = MemberTextIn(frame, "msg_id");
    if (Pending* pending = awaited.empty() ? nullptr : m_Callbacks.Find(awaited)) {
        pending->Type = MemberTextIn(frame, "type");
    } else {
        awaited.clear();
    }
    NyxThreadMgr::RunInMainThread(
        [this, frame, failures = m_Failures, awaited] {
            if (!awaited.empty() && !m_Callbacks.Find(awaited)) {
                NYX_LOG("WsChatManager SendMessage dropped a request that ended before it was sent: {0}", awaited);
                return;
            }
            if (failures != m_Failures) {
                NYX_LOG("WsChatManager SendMessage dropped a request queued before the login failed");
                return FailUnsent(frame);
            }
            if (m_FailureTold && !IsOnline()) {
                // The game has heard that the connection failed; an offline send would only tell it again. The
                // request itself hears of it at once, not when its wait runs out.
                NYX_LOG("WsChatManager SendMessage dropped, offline after a failure already told");
                return FailUnsent(frame);
            }
            Transport().SendMessage(frame);
        },
        true);
}

void WsChatManager::AddStanzaCallback(const std::string& msgId, StanzaCallback callback) {
    DropExpiredAnswers();
    while (m_Callbacks.size() >= MaxPendingAnswers) {
        const std::string oldest = m_Callbacks.begin()->first;
        const std::string type = m_Callbacks.begin()->second.Type;
        NYX_LOG("WsChatManager too many requests awaited: the oldest, {0}, fails", oldest);
        FailPending(oldest, type, UnsentCode, "Too many chat requests were awaiting answers.");
    }
    m_Callbacks.Set(msgId, {std::move(callback), CommonUtil::CurrentTimeMillis() + PendingAnswerMilliseconds, {}});
    // A silent server brings no frame to look at the deadlines: while requests are awaited, a timer looks each second.
    if (!TimerManager::Instance().HasTimer(PendingAnswersTimerId)) {
        TimerManager::Instance().RegisterTimer(PendingAnswersTimerId, 1.0F, [this] {
            DropExpiredAnswers();
            if (m_Callbacks.empty()) {
                TimerManager::Instance().UnregisterTimer(PendingAnswersTimerId);
            }
        });
    }
}

void WsChatManager::DropExpiredAnswers() {
    const int64_t now = CommonUtil::CurrentTimeMillis();
    std::vector<std::pair<std::string, std::string>> expired;
    for (const auto& [msgId, pending] : m_Callbacks) {
        if (pending.Deadline < now) {
            expired.emplace_back(msgId, pending.Type);
        }
    }
    if (!expired.empty()) {
        NYX_LOG("WsChatManager {0} requests whose answers never came fail", expired.size());
    }
    for (const auto& [msgId, type] : expired) {
        FailPending(msgId, type, NoAnswerCode, "No answer came in time.");
    }
}

bool WsChatManager::IsEcho(const std::string& frame) {
    try {
        const Base::Value value = ParseBounded(frame);
        const Base::Value* type = value.IsMap() ? value.Find("type") : nullptr;
        const Base::Value* success = value.IsMap() ? value.Find("success") : nullptr;
        return type && type->IsText() && type->AsText() == "chat" && success && success->IsBool() && success->AsBool();
    } catch (const std::exception&) {
        return false;
    }
}

bool WsChatManager::HasEnded(const std::string& msgId) const {
    return m_Ended.Contains(msgId);
}

void WsChatManager::RecentIds::Add(const std::string& id) {
    if (m_Ids.size() < Capacity) {
        m_Ids.push_back(id);
    } else {
        m_Ids[m_Next] = id;
        m_Next = (m_Next + 1) % Capacity;
    }
}

void WsChatManager::FailPending(const std::string& msgId, const std::string& type, int64_t code,
                                const std::string& message) {
    InvokeStanzaCallbacks(WriteJson(FailureFrame(AnswerTypeOf(type), msgId, code, message)), msgId);
}

void WsChatManager::FailAllPending(const std::string& message) {
    if (m_Callbacks.empty()) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> awaited;
    for (const auto& [msgId, pending] : m_Callbacks) {
        awaited.emplace_back(msgId, pending.Type);
    }
    NYX_LOG("WsChatManager {0} requests awaiting answers fail: {1}", awaited.size(), message);
    for (const auto& [msgId, type] : awaited) {
        FailPending(msgId, type, UnsentCode, message);
    }
}

void WsChatManager::OnReceiveStanza(const std::string& frame) {
    // Read once here; a new message, the most common frame, is read from its members, or from the tree of a frame
    // that the quick reader left to the general one.
    QuickObject members;
    const bool quick = ReadQuickObject(frame, members);
    std::optional<Base::Value> parsed;
    const auto [type, msgId] = quick ? GetMessageTypeWithMembers(members) : GetMessageTypeWithJson(frame, parsed);
    if (ConnectionMgr::Instance().IsQuit()) {
        // What the connection of a chat that the game quit still brings, an answer that came late among it, is for
        // nobody: the game's next login begins afresh.
        NYX_LOG("WsChatManager OnReceiveStanza dropped a frame that came after QuitChat");
        return;
    }
    if (type != WsChatMessageType::Login && m_HoldFrames) {
        // A frame of a connection whose login the game has not heard of yet waits for that.
        if (m_HeldFrames.size() >= MaxHeldFrames) {
            NYX_LOG("WsChatManager OnReceiveStanza dropped the oldest frame held for the login");
            m_HeldFrames.erase(m_HeldFrames.begin());
        }
        m_HeldFrames.push_back(frame);
        return;
    }
    switch (type) {
    case WsChatMessageType::Login:
        OnReceiveLoginResult(frame);
        return;
    case WsChatMessageType::UnKnown:
        NYX_LOG("=>WsChatManager OnReceiveStanza UnKnown type,message : " +
                frame.substr(0, std::min<size_t>(frame.size(), 512)));
        return;
    case WsChatMessageType::Chat:
        OnReceiveNewMessage(frame, quick ? &members : nullptr, parsed ? &*parsed : nullptr);
        break;
    case WsChatMessageType::Ping:
        OnReceivePing(frame);
        break;
    case WsChatMessageType::Notify:
        OnReceiveNotify(frame);
        break;
    case WsChatMessageType::StickyAnnouncementChanged:
        OnReceiveAnnouncementChanged(frame);
        break;
    case WsChatMessageType::NotifyDeleteLocalPrivateChat:
        if (m_History) {
            m_History->DeleteDatabaseFile();
        }
        break;
    default:
        break;
    }
    HeartBeat::Instance().mReceiveStanzaUtcTime = CommonUtil::CurrentTimeMillis();
    // Every frame lets requests whose time ran out fail, so that a late answer finds them ended.
    DropExpiredAnswers();
    // A pushed frame, and the answer to a ping, carries an id of its own: only one under an awaited id is handed on,
    // and of "chat" frames only a refusal, not a sent message's echo, answers its send.
    const bool pushed = type == WsChatMessageType::Chat || type == WsChatMessageType::Ping ||
                        type == WsChatMessageType::Notify || type == WsChatMessageType::StickyAnnouncementChanged ||
                        type == WsChatMessageType::NotifyDeleteLocalPrivateChat;
    if (pushed && (msgId.empty() || !m_Callbacks.Find(msgId))) {
        return;
    }
    // A frame of another kind under an awaited id is no answer to that request: taken as one, it would end the
    // request with a reply it cannot read, and the real answer would then be dropped as a second one.
    const std::string kind = GetMessageNameWithType(type);
    if (const Pending* pending = msgId.empty() ? nullptr : m_Callbacks.Find(msgId);
        pending && !pending->Type.empty() && kind != pending->Type && kind != AnswerTypeOf(pending->Type)) {
        NYX_LOG("WsChatManager dropped a {0} frame under {1}, which awaits the answer to a {2} request", kind, msgId,
                pending->Type);
        return;
    }
    InvokeStanzaCallbacks(frame, msgId, type != WsChatMessageType::Chat || !IsEcho(frame));
}

void WsChatManager::InvokeStanzaCallbacks(const std::string& frame, const std::string& msgId, bool ends) {
    if (msgId.empty()) {
        NYX_LOG("=>WsChatManager InvokeStanzaCallbacks...id is null or empty");
        return;
    }
    const Pending* pending = m_Callbacks.Find(msgId);
    if (!pending) {
        NYX_LOG(HasEnded(msgId) ? "WsChatManager dropped a second answer to {0}, whose request has ended"
                                : "WsChatManager dropped a frame for {0}, which no request awaits",
                msgId);
        return;
    }
    // A copy, since the callback may add to the table or empty it. The answer ends the request before it is heard, so
    // that one that comes again, or one the callback itself brings about, finds nobody waiting.
    const StanzaCallback callback = pending->Callback;
    if (ends) {
        m_Callbacks.Remove(msgId);
        m_Ended.Add(msgId);
    }
    try {
        callback(frame);
    } catch (const std::exception& error) {
        NYX_LOG(std::string("=>WsChatManager InvokeStanzaCallbacks...Exception:") + error.what() +
                ",message : " + frame);
    }
}

void WsChatManager::FailUnsent(const std::string& frame) {
    const std::string msgId = MemberTextIn(frame, "msg_id");
    if (msgId.empty() || !m_Callbacks.Find(msgId)) {
        return;
    }
    FailPending(msgId, MemberTextIn(frame, "type"), UnsentCode, "The chat is not connected: the request was not sent.");
}

void WsChatManager::OnOversizedFrame(const std::string& head, const std::string& tail) {
    const std::string msgId = MemberTextIn(head, "msg_id");
    DropExpiredAnswers();
    if (msgId.empty() || !m_Callbacks.Find(msgId)) {
        NYX_LOG("WsChatManager dropped a frame too long to take, which answers no request awaited");
        return;
    }
    NYX_LOG("WsChatManager the answer to {0} was too long to take: the request fails", msgId);
    Base::ValueMap failure = FailureFrame(
        AnswerTypeOf(MemberTextIn(head, "type")), msgId, ChatLimits::OversizedAnswerCode,
        Base::Format("The answer was longer than the chat's limit of {0} bytes.", ChatLimits::MaxFrameBytes));
    // A record's dbid may come before or after its body: the end names the last record's, else the head the first's.
    if (const std::optional<int64_t> dbid = tail.empty() ? std::nullopt : DbidIn(tail, true)) {
        failure.Set("last_dbid", *dbid);
    } else if (const std::optional<int64_t> first = DbidIn(head, false)) {
        failure.Set("last_dbid", *first);
    }
    InvokeStanzaCallbacks(WriteJson(failure), msgId);
}

void WsChatManager::SetLoginJid(std::string jid) {
    m_UserName = std::string(jid.substr(0, std::min(jid.find('@'), jid.size())));
    m_CurrentLoginJid = std::move(jid);
}

void WsChatManager::OnReceiveLoginResult(const std::string& frame) {
    try {
        const auto answer = WsChatMessage<WsChatLoginResult>::FromJson(frame);
        const std::string jid = answer.Result ? answer.Result->jid.value_or("") : "";
        if (!answer.Success || Base::IsBlank(jid)) {
            NYX_LOG("WsChatManager OnReceiveLoginResult failed, errMsg:" + answer.ErrorMsg.value_or(""));
            // The socket that the server refused is let go first, so that the reconnect opens a new one and logs in
            // again rather than finding this one online. The game hears of it, and the reconnect state leaves
            // "reconnecting".
            if (m_Transport) {
                m_Transport->Disconnect();
            }
            // What the login queued, and its report to the game, are let go now: they would run on no socket, and
            // the game would hear of the failure twice.
            EndAttempt();
            const bool autoReconnect = m_AttemptAutoReconnect;
            const ReconnectType type = m_AttemptType;
            NyxThreadMgr::RunInMainThread([this, autoReconnect, type] { OnLoginFail(autoReconnect, type); });
            return;
        }
        SetLoginJid(jid);
        m_JidNamed = true;
        NYX_LOG("Android WsChatWebSocketListener onLoginSuccess message: " + frame);
        if (m_LoginReported || (m_Transport && m_Transport->ReportsLoginAtOpen())) {
            // The transport counts the open socket as the login, whether or not it has reported it yet; the frame
            // only names the jid.
            return;
        }
        m_LoginReported = true;
        const bool autoReconnect = m_AttemptAutoReconnect;
        const ReconnectType type = m_AttemptType;
        NyxThreadMgr::RunInMainThread([this, autoReconnect, type] { OnLoginSuccess(autoReconnect, type, false); });
    } catch (const std::exception& error) {
        NYX_LOG("WsChatManager OnReceiveLoginResult Exception, data:" + frame + ", ex:" + error.what());
    }
}

void WsChatManager::OnLoginSuccess(bool autoReconnect, ReconnectType type, bool isSameUser) {
    if (ConnectionMgr::Instance().IsQuit()) {
        // The outcome of a connect that was under way when the game quit the chat: the game hears nothing more of
        // the login, and the connection's frames are held no longer.
        NYX_LOG("WsChatManager login outcome after QuitChat ignored");
        ReleaseHeldFrames();
        return;
    }
    if (m_Sessions && (!isSameUser || !m_Sessions->HasSessionList())) {
        m_Sessions->InitSessionList(m_UserName.value_or(""));
    }
    if (m_Sessions) {
        m_Sessions->GetPrivateSessionListFromServer();
    }
    m_FailureTold = false;
    const uint64_t attempt = m_Attempt;
    if (m_History) {
        m_History->OnLogin();
        m_History->DeleteExpiredMessagesAsync();
        NyxThreadMgr::RunInMainThread([this, attempt] {
            if (m_History && attempt == m_Attempt) {
                m_History->SyncChatHistoryFormServer();
            }
        });
    }
    ConnectionMgr::Instance().OnLoginSuccess(type);
    NyxThreadMgr::RunInMainThread([this, autoReconnect, attempt] {
        if (attempt != m_Attempt) {
            // The login was refused, or another connect began, before the game could hear of it.
            NYX_LOG("WsChatManager login of an attempt since ended not told");
            return;
        }
        if (autoReconnect) {
            NYX_LOG("WsChatManager OnReLogin callback!");
            Handler().OnReLogin(true, "");
        } else {
            NYX_LOG("WsChatManager OnLogin callback!");
            Handler().OnLogin(true, "");
        }
        ReleaseHeldFrames();
    });
}

void WsChatManager::EndAttempt() {
    ++m_Attempt;
    ++m_Failures;
    m_HoldFrames = false;
    m_HeldFrames.clear();
    m_FailureTold = true;
}

void WsChatManager::ReleaseHeldFrames() {
    m_HoldFrames = false;
    // A frame may begin a new connect, which holds the frames of its own connection afresh.
    const uint64_t attempt = m_Attempt;
    std::vector<std::string> held = std::move(m_HeldFrames);
    m_HeldFrames.clear();
    for (const std::string& frame : held) {
        if (attempt != m_Attempt) {
            return;
        }
        OnReceiveStanza(frame);
    }
}

void WsChatManager::OnLoginFail(bool autoReconnect, ReconnectType type) {
    if (ConnectionMgr::Instance().IsQuit()) {
        NYX_LOG("WsChatManager login outcome after QuitChat ignored");
        return;
    }
    // The connection is gone, or never came: what went out on it will not be answered.
    FailAllPending("The connection was lost before the answer came.");
    EndAttempt();
    ConnectionMgr::Instance().OnLoginFail(type);
    NyxThreadMgr::RunInMainThread([autoReconnect] {
        if (autoReconnect) {
            Handler().OnReLogin(false, "重新连接至聊天服失败!!!");
        } else {
            Handler().OnLogin(false, "连接至聊天服失败!!!");
        }
    });
}

void WsChatManager::OnReceiveNewMessage(const std::string& frame, const QuickObject* members,
                                        const Base::Value* parsed) {
    NYX_LOG("WsChatManager OnReceiveNewMessage");
    using Envelope = WsChatMessage<WsChatMessageContent>;
    try {
        std::optional<Envelope> quick = members ? Envelope::FromMembers(*members) : std::nullopt;
        const Envelope envelope = quick    ? std::move(*quick)
                                  : parsed ? Envelope::FromValue(*parsed)
                                           : Envelope::FromValue(ParseBounded(frame));
        if (!envelope.Success) {
            // The refusal of a send that is still awaited settles that send, with its message; one of no send known
            // here is told as it stands.
            DropExpiredAnswers();
            const std::string id = envelope.MessageId.value_or("");
            if (envelope.ErrorCode == MutedErrorCode && !m_Callbacks.Find(id) && !HasEnded(id)) {
                Handler().OnSendMessageFailedWithMute({}, envelope.ErrorMsg.value_or(""), nullptr);
            }
            return;
        }
        if (!envelope.Result) {
            NYX_LOG("OnReceiveNewMessage message is null");
            return;
        }
        const ChatMessage message = ChatMessage::CreateChatMessage(*envelope.Result, m_CurrentLoginJid);
        if (message.IsEmpty()) {
            // A body that is no payload gives no message, and no session to file it under.
            NYX_LOG("WsChatManager OnReceiveNewMessage dropped a message whose body is no payload");
            return;
        }
        // A message is known by its conversation and its dbid, which a server may number per conversation; one that
        // names no dbid (0) cannot be told from another, and is heard as it comes.
        if (envelope.Result->Dbid > 0) {
            const std::string heard = message.from.value_or("") + "\n" + message.to.value_or("") + "\n" +
                                      std::to_string(envelope.Result->Dbid);
            if (m_HeardDbids.Contains(heard)) {
                NYX_LOG("WsChatManager OnReceiveNewMessage dropped message {0}, which the game heard already",
                        envelope.Result->Dbid);
                return;
            }
            m_HeardDbids.Add(heard);
        }
        if (message.messageType == MsgType::PeerToPeer && m_History) {
            m_History->StoreReceived(*envelope.Result, message);
        }
        if (m_Sessions) {
            m_Sessions->UpdateSessionList(message);
        }
        Handler().OnReceiveMessage(message);
    } catch (const std::exception& error) {
        NYX_LOG(Base::Format("WsChatManager OnReceiveNewMessage message exception {0}", error.what()));
    }
}

void WsChatManager::OnReceivePing(const std::string& frame) {
    if (frame.empty()) {
        NYX_LOG("WsChatManager OnReceivePing...ping is null");
        return;
    }
    try {
        const auto envelope = WsChatMessage<std::string>::FromJson(frame);
        const std::string id = envelope.MessageId.value_or("");
        const std::vector<std::string> fired = HeartBeat::Instance().HeartBeatFiredIdList();
        if (!Base::IsBlank(id) && std::ranges::find(fired, id) != fired.end()) {
            HeartBeat::Instance().RemoveHeartBeatFiredId(id);
        }
    } catch (const std::exception& error) {
        NYX_LOG(std::string("WsChatManager OnReceivePing...Exception:") + error.what());
    }
}

void WsChatManager::OnReceiveNotify(const std::string& frame) {
    NYX_LOG("WsChatManager OnReceiveNotify");
    std::optional<WsChatMessage<WsNotifyResult>> envelope;
    try {
        envelope = WsChatMessage<WsNotifyResult>::FromJson(frame);
    } catch (const std::exception& error) {
        NYX_LOG(std::string("WsChatManager OnReceiveNotify exception ") + error.what());
        return;
    }
    if (!envelope->Result || !envelope->Result->Content) {
        NYX_LOG("WsChatManager OnReceiveNotify message is null,json is " + frame);
        return;
    }
    const WsNotifyResult& notice = *envelope->Result;
    if (notice.to != m_CharacterId) {
        NYX_LOG("WsChatManager OnReceiveNotify but not for current characterId, current characterId is " +
                m_CharacterId.value_or("") + ", notify to " + notice.to.value_or("") + ",json is " + frame);
        return;
    }
    const Payload& body = *notice.Content;
    const Base::Value bodyValue(std::make_shared<Payload>(body));
    SDKContext& hub = SDKContext::Instance();
    if (body.payloadTypeInEnum == PayloadType::MailType) {
        // A notice without its mail value has no kind, like one of a kind unknown here.
        if (!body.mailAnnouncePayloadValue) {
            return;
        }
        const MailAnnouncePayloadValue& mail = *body.mailAnnouncePayloadValue;
        const std::string kind = mail.message_type.value_or("");
        if (kind == MailAnnounceMessageType::MESSAGE_TYPE_MAIL_NEW_MAIL_TO_USER) {
            hub.FireEvent(Event::RefreshMail, {bodyValue});
        } else if (kind == MailAnnounceMessageType::MESSAGE_TYPE_MAIL_NEW_MAIL_TO_GROUP) {
            // One argument: the list of the group's id and type.
            const Base::Value group(
                Base::ValueList{mail.need_copy_mail_group_id, int64_t{mail.need_copy_mail_group_type}});
            hub.FireEvent(Event::NewMailToGroup, Base::ValueList{group});
        } else if (kind == MailAnnounceMessageType::MESSAGE_TYPE_MAIL_GROUP_MEMBER_LEAVE) {
            hub.FireEvent(Event::GroupMemberLeave, {bodyValue});
        } else if (kind == MailAnnounceMessageType::MESSAGE_TYPE_MAIL_GROUP_MEMBER_ADD) {
            hub.FireEvent(Event::GroupMemberAdd, {bodyValue});
        } else if (kind == MailAnnounceMessageType::MESSAGE_TYPE_MAIL_STATUS_CHANGE) {
            hub.FireEvent(Event::MailStatusChange, {bodyValue});
        }
    } else if (body.payloadTypeInEnum == PayloadType::ChatType) {
        hub.FireEvent("NYX.ChatUI.Notification", {bodyValue});
    }
}

void WsChatManager::OnReceiveAnnouncementChanged(const std::string& frame) {
    NYX_LOG("WsChatManager OnReceiveAnnouncementChanged");
    try {
        const auto envelope = WsChatMessage<WsStickyAnnouncementResult>::FromJson(frame);
        if (!envelope.Result) {
            NYX_LOG("WsChatManager OnReceiveAnnouncementChanged message is null,json is " + frame);
            return;
        }
        const WsStickyAnnouncementResult& result = *envelope.Result;
        if (!result.exist || !result.Content || !result.Content->body || result.Content->body->empty()) {
            NYX_LOG("WsChatManager OnReceiveAnnouncementChanged but not notify,json is " + frame);
            return;
        }
        StickyAnnounceMsg message{result.muc_jid, m_CurrentLoginJid, Payload::Parse(result.Content->body)};
        Handler().OnStickyAnnouncementMessage(result.muc_jid.value_or(""), {std::move(message)}, true, "");
    } catch (const std::exception& error) {
        NYX_LOG(Base::Format("WsChatManager OnReceiveAnnouncementChanged Exception {0}", error.what()));
    }
}

void WsChatManager::OnGetHistoryMessageOver(const WsChatMessage<WsGetHistoryMessageResult>& answer,
                                            const std::string& with) {
    NYX_LOG("WsChatManager OnGetHistoryMessageOver");
    if (!answer.Success) {
        Handler().OnHistoryMessage(with, {}, false, answer.ErrorMsg.value_or(""));
        return;
    }
    std::vector<ChatMessage> messages = MessagesOf(answer.Result, m_CurrentLoginJid);
    if (!messages.empty() && m_Sessions) {
        m_Sessions->UpdateSessionList(messages.back());
    }
    Handler().OnHistoryMessage(with, messages, true, "");
}

void WsChatManager::OnGetReferenceMessageOver(const WsChatMessage<WsGetHistoryMessageResult>& answer,
                                              const std::string& with) {
    NYX_LOG("WsChatManager OnGetReferenceMessageOver");
    if (!answer.Success) {
        Handler().OnReferenceMessage(with, {}, false, answer.ErrorMsg.value_or(""));
        return;
    }
    Handler().OnReferenceMessage(with, MessagesOf(answer.Result, m_CurrentLoginJid), true, "");
}

void WsChatManager::OnUpdateRoomTitle(const std::string& roomId, const std::string& title) {
    m_RoomTitles[roomId] = title;
}

std::string WsChatManager::NextQueryID() {
    return "queryID" + std::to_string(++m_QueryIDCounter);
}

std::string WsChatManager::ChatDomain() {
    return "im." + GlobalUtil::sTargetInfo + ".chat";
}

std::string WsChatManager::CreatFullChatUserId(const std::string& clientId, const std::string& characterId) {
    return std::string(PeerJidPrefix) + "|" + clientId + "|" + characterId + "@" + ChatDomain();
}

std::string WsChatManager::BareJid(std::string_view jid) {
    return std::string(jid.substr(0, std::min(jid.find('/'), jid.size())));
}

std::string WsChatManager::GetCharacterId(const ChatMessage* message) {
    if (!message || !message->payload || !message->payload->meta || Base::IsBlank(*message->payload->meta)) {
        return {};
    }
    try {
        const Base::Value meta = ParseBounded(*message->payload->meta);
        const Base::Value* player = meta.IsMap() ? meta.Find("playerID") : nullptr;
        return player && player->IsText() ? player->AsText() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

MsgType WsChatManager::ConvertSessionType(const std::string& sessionId) {
    if (Base::IsBlank(sessionId)) {
        return MsgType::Error;
    }
    if (sessionId.starts_with(GroupJidPrefix)) {
        return MsgType::PeerToGroup;
    }
    if (sessionId.starts_with(PeerJidPrefix)) {
        return MsgType::PeerToPeer;
    }
    NYX_LOG("Fail convert session type while session id type unknown.");
    return MsgType::Invalid;
}

} // namespace NYX::Chat
