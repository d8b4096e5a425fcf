#include "WorldChat.h"

#include "base/async/Cancellation.h"
#include "base/async/Task.h"
#include "base/codec/Json.h"
#include "base/time/DateTime.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/Waits.h"
#include "sdk/chat/ChatClient.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/manager/V3SDKManager.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace Sample {

using namespace NYX::Chat;

namespace {

constexpr int32_t LoginSeconds = 10;
constexpr int32_t HeartbeatSeconds = 15;
/// A refused login that the client has not tried again by itself this much later, nor is trying, is one it has given
/// up (it retries a first login only so many times until one succeeds): the sample logs in again then.
constexpr double RetrySeconds = 10;
static_assert(RetrySeconds > ConnectionMgr::reconnectInterval, "the client's own retry comes first");

/// "name: text", the name from the sender's meta, where a room message names its sender.
std::string LineOf(const ChatMessage& message) {
    std::string name = "?";
    std::string text;
    if (message.payload) {
        const std::optional<Base::Value> meta = Base::Json::TryParse(message.payload->meta.value_or(""));
        if (meta && meta->IsMap() && meta->Find("name") && (*meta)["name"].IsText()) {
            name = (*meta)["name"].AsText();
        }
        if (message.payload->textPayloadValue) {
            text = message.payload->textPayloadValue->content.value_or("");
        }
    }
    return name + ": " + text;
}

} // namespace

/// Hears the chat: keeps the connection's state and the room's lines.
class WorldChatHandler final : public IChatClientHandler {
public:
    std::string State = "offline";
    std::vector<std::string> Lines;
    std::function<void()> OnConnected;
    /// Called at each refused login, the client's retries too.
    std::function<void()> OnRefused;
    /// How many login outcomes, either way, the chat has heard.
    uint64_t Outcomes = 0;

    void SetState(const std::string& state) {
        if (state != State) {
            State = state;
            KVN::D::Log("[Sample] Chat: {0}", state);
        }
    }
    void Keep(const ChatMessage& message) {
        Lines.push_back(LineOf(message));
        if (Lines.size() > static_cast<size_t>(WorldChat::LastMessages)) {
            Lines.erase(Lines.begin());
        }
    }

    void OnLogin(bool success, const std::string& message) override { Connected(success, message); }
    void OnReLogin(bool success, const std::string& message) override { Connected(success, message); }
    // The client reconnects by itself, which the chat was built to do.
    void OnDisconnect() override { SetState("reconnecting"); }
    void OnSendMessageFailed(const ChatMessage&, const std::string& error) override {
        KVN::D::Warning("[Sample] Chat: a message was not sent: {0}", error);
    }
    void OnSendMessageComplete(const ChatMessage&) override {}
    void OnReceiveMessage(const ChatMessage& message) override {
        if (message.from.value_or("").starts_with(WorldChat::Room)) {
            Keep(message);
        }
    }
    void OnEnterMucRoom(const std::string& room, bool success, const std::string& error) override {
        if (!success) {
            KVN::D::Warning("[Sample] Chat: the room {0} refused us: {1}", room, error);
        }
    }
    void OnReEnterMucRoom(const std::string&, bool, const std::string&) override {}
    void OnLeaveMucRoom(const std::string&, bool, const std::string&) override {}
    void OnGetMucRoomMember(const std::string&, const std::vector<MucRoomMemberInfo>&, bool,
                            const std::string&) override {}
    void OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messages, bool success,
                          const std::string&) override {
        if (!success || with != WorldChat::Room) {
            return;
        }
        Lines.clear();
        std::vector<ChatMessage> ordered = messages;
        std::ranges::sort(ordered, {}, &ChatMessage::timeStamp);
        for (const ChatMessage& message : ordered) {
            Keep(message);
        }
    }
    void OnReferenceMessage(const std::string&, const std::vector<ChatMessage>&, bool, const std::string&) override {}
    void OnStickyAnnouncementMessage(const std::string&, const std::vector<StickyAnnounceMsg>&, bool,
                                     const std::string&) override {}
    void OnSessionUpdate(const std::vector<std::string>&) override {}
    void OnSessionListUpdate() override {}
    void OnSessionListInit(bool, const std::string&) override {}
    void OnSendMessageFailedWithError(const ChatMessage&, const ChatError*) override {}
    void OnSendMessageFailedWithMute(const ChatMessage&, const std::string& error, const ChatError*) override {
        KVN::D::Warning("[Sample] Chat: muted: {0}", error);
    }
    void OnActiveBlackList(bool, bool, const std::string&) override {}
    void OnGetBlackListCallBack(bool, const std::vector<std::string>&, const std::string&) override {}
    void OnSetBlackListCallBack(bool, const std::optional<std::vector<std::string>>&, const std::string&) override {}
    void OnGetStrangerSwitchCallBack(bool, bool, const std::string&) override {}
    void OnSetStrangerSwitchCallBack(bool, bool, const std::string&) override {}

private:
    void Connected(bool success, const std::string& message) {
        ++Outcomes;
        if (!success) {
            // A refused login is retried by the client's own reconnect, for as long as it does.
            KVN::D::Warning("[Sample] Chat: the login failed: {0}", message);
            SetState("reconnecting");
            if (OnRefused) {
                OnRefused();
            }
            return;
        }
        SetState("connected");
        if (OnConnected) {
            OnConnected();
        }
    }
};

namespace {

/// A new login once the wait after a refused one is over, unless the client has tried again by itself meanwhile (a
/// later outcome, or a connect under way), the chat has come back, or it has ended.
Base::Task<> LogInUnlessRetried(ChatClient* client, const WorldChatHandler* handler, uint64_t refused,
                                Base::CancellationToken cancel) {
    try {
        co_await Engine::DelayUnscaled(RetrySeconds, cancel);
    } catch (const Base::OperationCanceledException&) {
        co_return;
    }
    if (handler->Outcomes == refused && !client->IsOnline() && !ConnectionMgr::Instance().IsReconnecting()) {
        client->Login(LoginSeconds);
    }
}

} // namespace

WorldChat::WorldChat() : m_Handler(std::make_shared<WorldChatHandler>()) {}

WorldChat::~WorldChat() {
    m_Ending.Cancel();
    if (m_Client) {
        m_Client->QuitChat();
    }
}

void WorldChat::Start() {
    m_Client = std::make_unique<ChatClient>(m_Handler, Engine::Application::PersistentDataPath(), false, true,
                                            HeartbeatSeconds, 0);
    // Each login enters the room again and asks for its last messages, so that a reconnect misses none.
    m_Handler->OnConnected = [client = m_Client.get()] {
        client->EnterMucRoom(Room, "");
        // Before the end of time: the newest messages, whatever the device's clock says.
        client->GetHistoryMessageByTimeStamp(Room, Base::DateTime::MaxValue().Ticks(), false, LastMessages);
    };
    m_Handler->OnRefused = [client = m_Client.get(), handler = m_Handler.get(), cancel = m_Ending.Token()] {
        LogInUnlessRetried(client, handler, handler->Outcomes, cancel).Forget();
    };
    m_Handler->SetState("logging in");
    m_Client->Login(LoginSeconds);
}

bool WorldChat::Send(const std::string& text) {
    if (!m_Client || m_Handler->State != "connected") {
        return false;
    }
    const TextPayloadVal payload = PayloadHelper::CreateTextPayloadValue(text, std::nullopt);
    // The room's other players see the sender by the name in the meta.
    const auto& character = NYX::V3SDKManager::Instance().CharacterInfo();
    const std::string meta =
        Base::Json::Write(Base::ValueMap{{"playerID", character.CharacterId}, {"name", character.NickName}});
    m_Client->SendMessage(Room, MsgType::PeerToGroup, &payload, meta, nullptr, std::nullopt);
    return true;
}

const std::vector<std::string>& WorldChat::Lines() const {
    return m_Handler->Lines;
}

const std::string& WorldChat::State() const {
    return m_Handler->State;
}

std::shared_ptr<IChatClientHandler> WorldChat::Handler() const {
    return m_Handler;
}

} // namespace Sample
