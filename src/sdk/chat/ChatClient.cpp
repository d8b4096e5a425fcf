#include "sdk/chat/ChatClient.h"

#include "base/text/Strings.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/ChatSessionStore.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/Codes.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"

#include <charconv>

namespace NYX::Chat {
namespace {

IChatClientHandler& Handler() {
    return GlobalValues::chatClientHandler();
}

std::optional<int32_t> ParsePort(const std::string& text) {
    int32_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return port;
}

template <class T>
Base::Task<Reply<T>> Unsupported() {
    const Base::CompletionSource<Reply<T>> source;
    source.TrySetResult(Reply<T>(false, Codes::CODE_FAIL, ChatClient::NotSupported));
    return source.GetTask();
}

} // namespace

bool ChatClient::ServiceOpened() {
    if (SDKContext::Instance().ServiceStatus().ChatServiceOpened) {
        return true;
    }
    NYX_WARNING(ServiceClosed);
    return false;
}

ChatClient::ChatClient(std::shared_ptr<IChatClientHandler> handler, std::string savePath,
                       bool /*enableChatInternalLog*/, bool autoReconnect, int32_t heartbeat, int32_t longterm) {
    if (!ServiceOpened()) {
        return;
    }
    WsChatManager& core = WsChatManager::Instance();
    // The session file and the private history on the device, unless other stores were installed.
    if (!core.SessionStore()) {
        core.SetSessionStore(std::make_shared<ChatSessionStore>(core));
    }
    if (!core.HistoryStore()) {
        core.SetHistoryStore(std::make_shared<ChatHistoryStore>(core));
    }
    core.Init(std::move(handler), std::move(savePath), heartbeat, longterm, autoReconnect);
}

void ChatClient::Login(int32_t loginTime) {
    if (!ServiceOpened()) {
        Handler().OnLogin(false, ServiceClosed);
        return;
    }
    const auto server = Names::SharedInstance().GetChatServer();
    const std::string* host = server.Find("host");
    const std::string* port = server.Find("https_port");
    // A port that is no number is as unusable as none.
    const std::optional<int32_t> portNumber = port ? ParsePort(*port) : std::nullopt;
    if (!host || host->empty() || !portNumber) {
        Handler().OnLogin(false, "serverurl error");
        return;
    }
    const auto& app = SDKContext::Instance().appInfo;
    if (!app || app->GameId.empty()) {
        Handler().OnLogin(false, "gameid error");
        return;
    }
    const std::string characterId = SDKContext::Instance().CharacterInfo().CharacterId;
    if (characterId.empty()) {
        Handler().OnLogin(false, "characterId error");
        return;
    }
    const std::string token = GlobalUtil::CharacterJwtToken();
    if (token.empty()) {
        Handler().OnLogin(false, "password error");
        return;
    }
    NYX_LOG("websocket login");
    WsChatManager::Instance().Login(app->ClientId(), characterId, token, *host, *portNumber, loginTime);
}

void ChatClient::ReConnect() {
    if (!ServiceOpened()) {
        Handler().OnReLogin(false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().Connect(ReconnectType::None, true, true);
}

std::string ChatClient::SendMessage(const std::string& to, MsgType messageType, const PayloadValueBase* payloadValue,
                                    const std::optional<std::string>& meta, const ChatMessage* referMsg,
                                    const std::optional<std::string>& msgSubType) {
    if (!ServiceOpened()) {
        Handler().OnSendMessageFailed({}, ServiceClosed);
        return {};
    }
    return WsChatManager::Instance().SendMessage(to, messageType, payloadValue, meta, referMsg, msgSubType);
}

void ChatClient::EnterMucRoom(const std::string& roomID, const std::string& password) {
    if (!ServiceOpened()) {
        Handler().OnEnterMucRoom(roomID, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().EnterMucRoom(roomID, password, false);
}

void ChatClient::LeaveMucRoom(const std::string& roomID) {
    if (!ServiceOpened()) {
        Handler().OnLeaveMucRoom(roomID, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().LeaveMucRoom(roomID);
}

void ChatClient::EnterRoom(const std::string& roomId, const std::string& password) {
    if (!ServiceOpened()) {
        Handler().OnEnterMucRoom(roomId, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().EnterRoom(roomId, password);
}

void ChatClient::LeaveRoom(const std::string& roomId) {
    if (!ServiceOpened()) {
        Handler().OnLeaveMucRoom(roomId, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().LeaveRoom(roomId);
}

void ChatClient::GetHistoryMessageByTimeStamp(const std::string& with, int64_t ticks, bool afterTimeStamp,
                                              int32_t count) {
    if (!ServiceOpened()) {
        Handler().OnHistoryMessage(with, {}, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().GetHistoryMessage(with, ticks, afterTimeStamp, count);
}

void ChatClient::GetReferenceMessage(const std::string& /*ownId*/, const std::string& with, const std::string& dbid,
                                     int32_t offset, int32_t count) {
    if (!ServiceOpened()) {
        Handler().OnReferenceMessage(with, {}, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().GetReferenceMessage(with, dbid, offset, count);
}

void ChatClient::GetStickyAnnouncementMessage(const std::string& with) {
    if (!ServiceOpened()) {
        Handler().OnStickyAnnouncementMessage(with, {}, false, ServiceClosed);
        return;
    }
    WsChatManager::Instance().GetStickyAnnouncementMessage(with);
}

void ChatClient::GetBlackList() {
    if (!ServiceOpened()) {
        Handler().OnGetBlackListCallBack(false, {}, ServiceClosed);
        return;
    }
    WsChatManager::Instance().GetBlackList();
}

void ChatClient::SetBlackList(const std::string& clientID,
                              const std::optional<std::vector<std::string>>& characterIDList) {
    if (!ServiceOpened()) {
        Handler().OnSetBlackListCallBack(false, std::vector<std::string>(), ServiceClosed);
        return;
    }
    WsChatManager::Instance().AddBlacklist(clientID, characterIDList.value_or(std::vector<std::string>()));
}

void ChatClient::GetStrangerSwitch() {
    WsChatManager::Instance().GetStrangerSwitch();
}

void ChatClient::SetStrangerSwitch(bool isOn) {
    WsChatManager::Instance().SetStrangerSwitch(isOn);
}

SessionMap ChatClient::GetSessionList() const {
    const IChatSessionStore* store = WsChatManager::Instance().SessionStore();
    SessionMap sessions = store ? store->SessionList().value_or(SessionMap()) : SessionMap();
    NYX_LOG("chat=>GetSessionList sessionList:{0}", sessions.size());
    return sessions;
}

std::optional<SessionMap> ChatClient::GetSessionList(MsgType msgType) const {
    NYX_LOG("chat=>GetSessionList msgType:{0}", MsgTypeName(msgType));
    SessionMap chosen;
    for (auto& [id, session] : GetSessionList()) {
        if (session.latestMessage.messageType == msgType || GetSessionType(id) == msgType) {
            chosen.emplace(id, std::move(session));
        }
    }
    NYX_LOG("chat<=GetSessionList count:{0}", chosen.size());
    return chosen;
}

MsgType ChatClient::GetSessionType(const std::string& sessionId) {
    return WsChatManager::ConvertSessionType(sessionId);
}

void ChatClient::DeleteSession(const std::optional<std::vector<std::string>>& sessionIDs) {
    IChatSessionStore* store = WsChatManager::Instance().SessionStore();
    if (!sessionIDs || !store) {
        return;
    }
    store->DeleteSessionListFormServer(*sessionIDs);
    bool removed = false;
    for (const std::string& id : *sessionIDs) {
        removed = (!Base::IsBlank(id) && store->RemoveSession(id)) || removed;
    }
    if (removed) {
        Handler().OnSessionListUpdate();
    }
}

void ChatClient::SetSessionCacheEnable(bool enable) {
    WsChatManager::Instance().sessionCacheEnable = enable;
}

bool ChatClient::IsOnline() const {
    return ConnectionMgr::Instance().IsOnline();
}

void ChatClient::Disconnect() {
    WsChatManager::Instance().Disconnect();
}

void ChatClient::QuitChat() {
    Disconnect();
    ConnectionMgr::Instance().Quit();
}

ChatMessage ChatClient::CreateChatMessage(const std::optional<std::string>& messageID,
                                          const std::optional<std::string>& from, const std::optional<std::string>& to,
                                          const std::optional<Payload>& payload, MsgType messageType, int64_t timeStamp,
                                          const std::optional<std::string>& historyId,
                                          const std::optional<std::string>& tid,
                                          const std::optional<Payload>& referPayload) const {
    ChatMessage message;
    message.id = messageID && !messageID->empty() ? *messageID : Id::GenerateShortGuid();
    message.from = from;
    message.to = to;
    message.dbid = "";
    message.tid = tid;
    message.payload = payload;
    message.referPayload = referPayload;
    message.messageType = messageType;
    message.timeStamp = timeStamp;
    message.historyId = historyId;
    return message;
}

Base::Task<ChatClient::TextListReply> ChatClient::GetBlackedUsersAsync() const {
    return Unsupported<std::vector<std::string>>();
}

Base::Task<ChatClient::TextListReply> ChatClient::AddBlackUsersAsync(const std::vector<std::string>& /*users*/) const {
    return Unsupported<std::vector<std::string>>();
}

Base::Task<ChatClient::TextListReply>
ChatClient::DeleteBlackUsersAsync(const std::vector<std::string>& /*users*/) const {
    return Unsupported<std::vector<std::string>>();
}

Base::Task<Reply<std::string>> ChatClient::CleanBlackUsersAsync() const {
    return Unsupported<std::string>();
}

Base::Task<ChatClient::TextListReply> ChatClient::GetFriendsAsync() const {
    return Unsupported<std::vector<std::string>>();
}

Base::Task<ChatClient::TextListReply> ChatClient::AddFriendsAsync(const std::vector<std::string>& /*users*/) const {
    return Unsupported<std::vector<std::string>>();
}

Base::Task<ChatClient::TextListReply> ChatClient::DeleteFriendsAsync(const std::vector<std::string>& /*users*/) const {
    return Unsupported<std::vector<std::string>>();
}

Base::Task<Reply<std::string>> ChatClient::CleanFriendsAsync() const {
    return Unsupported<std::string>();
}

Base::Task<Reply<std::vector<ChatSession>>> ChatClient::GetSessionsListAsync() const {
    return Unsupported<std::vector<ChatSession>>();
}

Base::Task<ChatClient::TextListReply> ChatClient::DeleteSessionAsync(const std::vector<std::string>& /*users*/) const {
    return Unsupported<std::vector<std::string>>();
}

} // namespace NYX::Chat
