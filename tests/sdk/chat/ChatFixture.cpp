#include "ChatFixture.h"

#include "base/io/File.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/assets/Assets.h"

namespace Testing {

// Being offline is not enough to lose a frame: with FailOfflineSends unset it is still kept in
// Sent, so a test can read what was sent before it plays a login.
void ScriptedTransport::SendMessage(const std::string& frame) {
    if (!Online && FailOfflineSends) {
        // The lambda holds its own copy of the shared listener, so the report does not depend on
        // the transport still being alive, or on its Listener being unchanged, when the main
        // thread runs it.
        NYX::NyxThreadMgr::RunInMainThread([listener = Listener] {
            if (listener) {
                listener->OnLoginFail(true, NYX::Chat::ReconnectType::None);
            }
        });
        // The failed frame is left out of Sent, so LastId and OfType see only the frames that went
        // through.
        return;
    }
    Sent.push_back(frame);
}

std::vector<Base::Value> ScriptedTransport::OfType(std::string_view type) const {
    std::vector<Base::Value> found;
    for (const std::string& frame : Sent) {
        // Frames are parsed anew on each call and returned in sending order, so the last element
        // is the newest of its type.
        Base::Value value = Base::Json::Parse(frame);
        if (value["type"].AsText() == type) {
            found.push_back(std::move(value));
        }
    }
    return found;
}

size_t RecordingChatHandler::Count(std::string_view prefix) const {
    // A prefix also matches longer callback names: "OnSendMessageFailed" counts the WithError and
    // WithMute lines too, while "OnSendMessageFailed " with its space counts the plain callback
    // alone.
    return static_cast<size_t>(
        std::ranges::count_if(Events, [&](const std::string& event) { return event.starts_with(prefix); }));
}

std::string RecordingChatHandler::Last(std::string_view prefix) const {
    // The search runs from the back, so its first hit is the newest line.
    const auto found = std::ranges::find_if(Events.rbegin(), Events.rend(),
                                            [&](const std::string& event) { return event.starts_with(prefix); });
    return found == Events.rend() ? std::string() : *found;
}

void RecordingChatHandler::OnLogin(bool success, const std::string& message) {
    // The space before the message is written even when the message is empty, so a plain success
    // reads "OnLogin true " with a space at its end. LoginAs compares against exactly that.
    Add(std::string("OnLogin") + std::string(success ? " true" : " false") + " " + message);
}

void RecordingChatHandler::OnReLogin(bool success, const std::string& message) {
    Add(std::string("OnReLogin") + std::string(success ? " true" : " false") + " " + message);
}

void RecordingChatHandler::OnDisconnect() {
    Add(std::string("OnDisconnect"));
}

void RecordingChatHandler::OnSendMessageFailed(const NYX::Chat::ChatMessage& message, const std::string& errorMsg) {
    // A message without an id leaves its place empty, which puts two spaces between the callback's
    // name and the error text.
    Add(std::string("OnSendMessageFailed ") + message.id.value_or("") + " " + errorMsg);
}

void RecordingChatHandler::OnSendMessageComplete(const NYX::Chat::ChatMessage& message) {
    Add("OnSendMessageComplete " + message.id.value_or(""));
}

void RecordingChatHandler::OnReceiveMessage(const NYX::Chat::ChatMessage& message) {
    // The message is stored before the line is added, because Add calls Heard at once and a test
    // reacting there may look in Received.
    Received.push_back(message);
    Add(std::string("OnReceiveMessage"));
}

void RecordingChatHandler::OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    Add(std::string("OnEnterMucRoom") + " " + roomID + std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    Add(std::string("OnReEnterMucRoom") + " " + roomID + std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
    Add(std::string("OnLeaveMucRoom") + " " + roomID + std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnGetMucRoomMember(const std::string& roomID,
                                              const std::vector<NYX::Chat::MucRoomMemberInfo>& memberInfo, bool success,
                                              const std::string& errorMsg) {
    // Only the number of members is kept, not who they are: two members of "lobby" give
    // "OnGetMucRoomMember lobby 2 true ".
    Add(std::string("OnGetMucRoomMember") + " " + roomID + " " + std::to_string(memberInfo.size()) +
        std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnHistoryMessage(const std::string& with,
                                            const std::vector<NYX::Chat::ChatMessage>& messageList, bool success,
                                            const std::string& errorMsg) {
    // Each answer replaces the list of the one before, even a failed or empty answer, so History
    // belongs to the newest OnHistoryMessage line.
    History = messageList;
    Add(std::string("OnHistoryMessage") + " " + with + " " + std::to_string(messageList.size()) +
        std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnReferenceMessage(const std::string& with,
                                              const std::vector<NYX::Chat::ChatMessage>& messageList, bool success,
                                              const std::string& errorMsg) {
    Add(std::string("OnReferenceMessage") + " " + with + " " + std::to_string(messageList.size()) +
        std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnStickyAnnouncementMessage(const std::string& with,
                                                       const std::vector<NYX::Chat::StickyAnnounceMsg>& messageList,
                                                       bool success, const std::string& errorMsg) {
    Add(std::string("OnStickyAnnouncementMessage") + " " + with + " " + std::to_string(messageList.size()) +
        std::string(success ? " true" : " false") + " " + errorMsg);
}

void RecordingChatHandler::OnSessionUpdate(const std::vector<std::string>& sessionIDs) {
    Add(std::string("OnSessionUpdate") + " " + Base::Join(",", sessionIDs));
}

void RecordingChatHandler::OnSessionListUpdate() {
    Add(std::string("OnSessionListUpdate"));
}

void RecordingChatHandler::OnSessionListInit(bool success, const std::string& message) {
    Add(std::string("OnSessionListInit") + std::string(success ? " true" : " false") + " " + message);
}

void RecordingChatHandler::OnSendMessageFailedWithError(const NYX::Chat::ChatMessage& message,
                                                        const NYX::Chat::ChatError* error) {
    // The error is reduced to whether a pointer came, "error" or "null", and its contents are not
    // recorded.
    Add(std::string("OnSendMessageFailedWithError ") + message.id.value_or("") + (error ? " error" : " null"));
}

void RecordingChatHandler::OnSendMessageFailedWithMute(const NYX::Chat::ChatMessage& message,
                                                       const std::string& errorMessage,
                                                       const NYX::Chat::ChatError* error) {
    // Stored ahead of the line for the same reason as in OnReceiveMessage, and kept apart from
    // Received, so a refusal is not taken for an incoming message.
    Muted.push_back(message);
    Add(std::string("OnSendMessageFailedWithMute ") + message.id.value_or("") + " " + errorMessage +
        (error ? " error" : " null"));
}

void RecordingChatHandler::OnActiveBlackList(bool hasBlackList, bool activedBlackList, const std::string& message) {
    Add(std::string("OnActiveBlackList") + std::string(hasBlackList ? " true" : " false") +
        std::string(activedBlackList ? " true" : " false") + " " + message);
}

void RecordingChatHandler::OnGetBlackListCallBack(bool hasBlackList, const std::vector<std::string>& characterList,
                                                  const std::string& message) {
    Add(std::string("OnGetBlackListCallBack") + std::string(hasBlackList ? " true" : " false") + " " +
        Base::Join(",", characterList) + " " + message);
}

void RecordingChatHandler::OnSetBlackListCallBack(bool success,
                                                  const std::optional<std::vector<std::string>>& characterList,
                                                  const std::string& message) {
    // A missing list is written as "null" and an empty one as "0", so a test can tell the two
    // apart.
    Add(std::string("OnSetBlackListCallBack") + std::string(success ? " true" : " false") +
        std::string(characterList ? " " + std::to_string(characterList->size()) : " null") + " " + message);
}

void RecordingChatHandler::OnGetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) {
    // The first flag is whether the request succeeded and the second is the switch itself: a
    // successful answer of "off" reads "OnGetStrangerSwitchCallBack true false ".
    Add(std::string("OnGetStrangerSwitchCallBack") + std::string(success ? " true" : " false") +
        std::string(isOn ? " true" : " false") + " " + message);
}

void RecordingChatHandler::OnSetStrangerSwitchCallBack(bool success, bool isOn, const std::string& message) {
    Add(std::string("OnSetStrangerSwitchCallBack") + std::string(success ? " true" : " false") +
        std::string(isOn ? " true" : " false") + " " + message);
}

void RecordingCoreListener::OnLoginSuccess(bool autoReconnect, NYX::Chat::ReconnectType type) {
    Events.push_back(std::string("OnLoginSuccess ") + (autoReconnect ? "true " : "false ") + NYX::Chat::ToString(type));
}

void RecordingCoreListener::OnLoginFail(bool autoReconnect, NYX::Chat::ReconnectType type) {
    Events.push_back(std::string("OnLoginFail ") + (autoReconnect ? "true " : "false ") + NYX::Chat::ToString(type));
}

std::string TextOfBody(const std::string& body) {
    // A body that is not JSON, or is JSON but not a map, ends as an empty string rather than a
    // failure, so callers can pass any kept body. An empty result therefore does not tell an empty
    // text from another kind of payload.
    const std::optional<Base::Value> payload = Base::Json::TryParse(body);
    if (!payload || !payload->IsMap()) {
        return {};
    }
    const Base::Value& content = (*payload)["textPayloadValue"]["content"];
    return content.IsText() ? content.AsText() : std::string();
}

void ServeChat(const DevServer::ChatServer& chat, DevServer::SdkServices& services, const std::string& trusted) {
    Base::File::WriteAtomic(trusted, chat.CertificatePem());
    // The address uses TLS, so the client accepts this server only with the certificate written
    // above, which TrustChat must name in the settings.
    services.Relocate(DevServer::ChatServer::ServiceKey, "wss://127.0.0.1:" + std::to_string(chat.Port()));
}

void TrustChat(const std::string& trusted) {
    // Doubled braces are the format's escape for the JSON's own braces, while {0} and {1} take the
    // log key and the certificate's path.
    WriteSettings<NYX::SDKSettings>(Base::Format(R"({{"LogSecretKey": "{0}", "ChatTrustedCertificateFile": "{1}"}})",
                                                 SdkTest::LogSecretKey, trusted));
}

// The server is made in the initialiser because the body reads its certificate and port straight
// away.
ChatTest::ChatTest() : m_Chat(std::make_unique<DevServer::ChatServer>()) {
    m_Trusted = Engine::Application::PersistentDataPath() + "/chat-proxy.pem";
    ServeChat(*m_Chat, Services(), m_Trusted);
    TrustChat(m_Trusted);
    // The tokens follow the "token-" plus id pattern that StartLogin builds, so logging in another
    // character needs its own AllowToken first.
    m_Chat->AllowToken("1001", "token-1001");
    m_Chat->AllowToken("1002", "token-1002");
    EnableLogs();
    // The desktop socket, on which each test starts, takes the client id of the app that Discover() gives as it is put
    // in the chat's core.
    NYX::V3SDKManager::Instance().appInfo = std::make_shared<NYX::SDKAppInfo>(AppInfo());
    // The manager outlives a single test, so this also replaces a transport that an earlier test
    // in the same process had set.
    NYX::Chat::WsChatManager::Instance().SetTransport(NYX::Chat::EditorWebSocket::Shared());
}

ChatTest::~ChatTest() {
    // The client is null in a test that never called StartLogin.
    if (m_Client) {
        m_Client->QuitChat();
        // Gives the quit a moment to run while the server and the handler still exist, as the
        // members are destroyed only after this body.
        StepFor(0.2);
    }
}

void ConnectChat(DevServer::ChatServer& chat, DevServer::SdkServices& services, const DevServer::Gateway& gateway) {
    const std::string trusted = Engine::Application::PersistentDataPath() + "/chat-proxy.pem";
    ServeChat(chat, services, trusted);
    TrustChat(trusted);
    // The gateway is captured by reference and must outlive the server's use of this check. Note
    // the argument order: the check receives the character first, while IsCharacterToken takes the
    // token first.
    chat.SetTokenCheck([&gateway](const std::string& character, const std::string& token) {
        return gateway.IsCharacterToken(token, character);
    });
}

std::string JidOf(const std::string& characterId) {
    // This is the bare jid, to which a logged-in client adds its resource, as in "/desktop".
    return "gateway2|q9:1.2.3|" + characterId + "@chat.kvn.local";
}

bool ChatTest::LoginAs(const std::string& characterId, bool autoReconnect, int heartbeat) {
    StartLogin(characterId, autoReconnect, heartbeat);
    // False covers both a refusal and no OnLogin within the limit. A success that carries a
    // message fails the comparison too.
    return StepUntilHeard("OnLogin ") && m_Handler->Last("OnLogin ") == "OnLogin true ";
}

void ChatTest::StartLogin(const std::string& characterId, bool autoReconnect, int heartbeat) {
    Discover();
    NYX::V3SDKManager::Instance().CharacterInfo().CharacterId = characterId;
    NYX::GlobalUtil::SetCharacterJwtToken("token-" + characterId);
    // On a second login the new client is built before the assignment destroys the old one, and
    // both share m_Handler, whose earlier lines stay.
    m_Client = std::make_unique<NYX::Chat::ChatClient>(m_Handler, ScratchDir(), false, autoReconnect, heartbeat, 0);
    m_Client->Login(10);
}

bool ChatTest::StepUntilHeard(std::string_view prefix, double limit) {
    // Lines heard earlier count as well, so this returns at once if the callback has already come.
    // To wait for a second one, compare Count with its earlier value.
    return StepUntil([&] { return m_Handler->Has(prefix); }, limit);
}

} // namespace Testing
