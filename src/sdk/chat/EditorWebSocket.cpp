/*
 * Keeps one WebSocket connection to the chat server and tells a listener of logins, failures and
 * received text. Login stores the credentials, then Connect either keeps the open socket or has a
 * new one made on the main thread, whose events come back to the handlers here. Login outcomes
 * pass through Later and Report, so the listener hears them from a queued action. m_SocketLock
 * guards the socket pointer, and m_FailureReported keeps offline sends from repeating a failure.
 * Init comes before Login, since the client id it reads goes into the connection's address.
 */
#include "sdk/chat/EditorWebSocket.h"

#include "base/io/Path.h"
#include "platform/engine/Application.h"
#include "platform/engine/web/WebSocketClient.h"
#include "platform/vendors/ChatProxy.h"
#include "sdk/chat/ChatJson.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <chrono>

namespace NYX::Chat {
namespace {

const char* Bool(bool value) {
    return value ? "True" : "False";
}

// A relative name is a file in the player's data folder, where a local chat proxy can leave its certificate.
std::string TrustedCertificateFile() {
    const std::string file = SDKSettings::Current().ChatTrustedCertificateFile;
    // An empty setting stays empty rather than becoming the data folder's own path, and a name
    // starting with "/" is used as it stands.
    return file.empty() || file.starts_with('/') ? file
                                                 : Base::Path::Combine(Engine::Application::PersistentDataPath(), file);
}

} // namespace

std::shared_ptr<EditorWebSocket> EditorWebSocket::Shared() {
    // Ownership by a shared_ptr is what makes weak_from_this work in Later; on an instance held
    // any other way, each queued action would be dropped silently.
    static const auto s_Instance = std::make_shared<EditorWebSocket>();
    return s_Instance;
}

EditorWebSocket::EditorWebSocket() = default;

EditorWebSocket::~EditorWebSocket() {
    const std::lock_guard lock(m_SocketLock);
    if (m_WebSocket) {
        // The event handlers given to the socket capture a plain `this`, so it is detached before
        // the object goes.
        m_WebSocket->Detach();
        m_WebSocket.reset();
    }
}

void EditorWebSocket::Init(std::shared_ptr<IChatCoreListener> listener) {
    m_Listener = std::move(listener);
    const auto& app = SDKContext::Instance().appInfo;
    m_ClientID = app ? app->ClientId() : std::string();
}

void EditorWebSocket::Login(const std::string& /*clientID*/, const std::string& characterId,
                            const std::string& password, const std::string& serverUrl, int32_t serverPort,
                            int32_t loginTimeout) {
    // Compared before m_CharacterId is overwritten, or it would always be true. The first login
    // has no earlier id and counts as another user.
    const bool sameUser = m_CharacterId && *m_CharacterId == characterId;
    m_CharacterId = characterId;
    m_Password = password;
    m_ServerUrl = serverUrl;
    m_ServerPort = serverPort;
    m_LoginTimeout = loginTimeout;
    NYX_LOG(Base::Format("NyxWebSocketCore Login clientID:{0} characterId:{1} serverUrl:{2} serverPort:{3} timeout:{4}",
                         m_ClientID, characterId, serverUrl, serverPort, loginTimeout));
    Connect(ReconnectType::Login, false, sameUser);
}

void EditorWebSocket::Connect(ReconnectType type, bool autoReconnect, bool isSameUserConnect) {
    NYX_LOG("NyxWebSocketCore Connect.");
    m_LoginType = type;
    // An open socket is kept for the same character or an automatic reconnect, and success is
    // reported for it again. A login as B while A is online goes on to CreateWebSocket, which
    // releases A's socket first.
    if (IsOnline() && (isSameUserConnect || autoReconnect)) {
        Later([autoReconnect](EditorWebSocket& self) { self.Report(true, autoReconnect); });
        return;
    }
    NyxThreadMgr::RunInMainThread(
        [this, autoReconnect] {
            try {
                CreateWebSocket();
            } catch (const std::exception& error) {
                NYX_ERROR(std::string("NyxWebSocketCore Connect Error:") + error.what());
                // A socket that could not be created or started ends as a failed login, so the
                // listener still gets an answer to this attempt.
                Later([autoReconnect](EditorWebSocket& self) { self.Report(false, autoReconnect); });
            }
        },
        true);
}

void EditorWebSocket::Later(std::function<void(EditorWebSocket&)> action) {
    // The queue holds a weak reference only, so a waiting action neither prolongs the object's
    // life nor runs after its end.
    NyxThreadMgr::RunInMainThread([self = weak_from_this(), action = std::move(action)] {
        if (const auto alive = self.lock()) {
            action(*alive);
        }
    });
}

void EditorWebSocket::Report(bool success, bool autoReconnect) {
    // Set before the listener is called and even when there is none: a listener that reconnects
    // from its callback may clear the flag through CreateWebSocket, and a later write here would
    // undo that.
    m_FailureReported = !success;
    if (!m_Listener) {
        return;
    }
    if (success) {
        m_Listener->OnLoginSuccess(autoReconnect, m_LoginType);
    } else {
        m_Listener->OnLoginFail(autoReconnect, m_LoginType);
    }
}

void EditorWebSocket::CreateWebSocket() {
    NYX_LOG("CreateWebSocket");
    // ReleaseWebSocket takes m_SocketLock itself, so it runs before the lock is taken below.
    ReleaseWebSocket();
    const std::string characterId = m_CharacterId.value_or("");
    NYX_LOG("NyxWebSocketCore url:" +
            Vendors::ChatProxy::SocketUrl(m_ServerUrl, m_ServerPort, GlobalUtil::sBundleId, m_ClientID, characterId));
    Engine::WebSocketOptions options{
        .Host = m_ServerUrl,
        .Port = m_ServerPort,
        .Target = Vendors::ChatProxy::SocketTarget(GlobalUtil::sBundleId, m_ClientID, characterId),
        .Headers = {{"Authorization", "Bearer " + m_Password.value_or("")}},
        .TrustedCertificateFile = TrustedCertificateFile(),
        .MaxFrameBytes = ChatLimits::MaxFrameBytes,
        .KeepAlive = std::chrono::seconds(KeepAliveSeconds),
    };
    Engine::WebSocketEvents events{
        .Open = [this] { OnOpen(); },
        .Message = [this](std::string text, bool binary) { OnMessage(text, binary); },
        .Closed = [this](int code, std::string reason) { OnClosed(code, reason); },
        .Error = [this](std::string message) { OnError(message); },
        .Oversized =
            [this](Engine::OversizedMessage dropped) {
                NYX_ERROR(Base::Format("NyxWebSocketCore dropped a frame longer than {0} bytes", dropped.Limit));
                if (m_Listener) {
                    // An oversized frame never reaches onMessageReceived; the listener gets only
                    // its head and tail.
                    m_Listener->OnOversizedFrame(dropped.Head, dropped.Tail);
                }
            },
    };
    const std::lock_guard lock(m_SocketLock);
    // A new attempt may report a failure of its own, even if the last connection's was already
    // told.
    m_FailureReported = false;
    m_WebSocket = std::make_shared<Engine::WebSocketClient>(
        std::move(options), std::move(events),
        [](std::function<void()> event) { NyxThreadMgr::RunInMainThread(std::move(event)); });
    m_WebSocket->Start();
}

void EditorWebSocket::OnOpen() {
    NYX_LOG("NyxWebSocketCore onOpen.");
    std::weak_ptr<Engine::WebSocketClient> opened;
    {
        const std::lock_guard lock(m_SocketLock);
        opened = m_WebSocket;
    }
    // The login is reported a turn later, by when a new connect may have replaced this socket: only the socket in use
    // is reported, so that one connection's login is heard once.
    Later([opened](EditorWebSocket& self) {
        const std::shared_ptr<Engine::WebSocketClient> socket = opened.lock();
        bool current = false;
        {
            // Held for the comparison alone, because a listener called by Report may send, and
            // SendMessage takes this lock too.
            const std::lock_guard lock(self.m_SocketLock);
            // The null check matters: after a release both pointers can be null and would compare
            // equal.
            current = socket && socket == self.m_WebSocket;
        }
        if (!current) {
            NYX_LOG("NyxWebSocketCore onOpen of a socket since replaced ignored");
            return;
        }
        self.Report(true, false);
    });
}

void EditorWebSocket::OnMessage(const std::string& text, bool binary) {
    if (binary) {
        NYX_ERROR("NyxWebSocketCore OnMessageReceived IsBinary.");
        return;
    }
    NYX_LOG(Base::Format("NyxWebSocketCore OnMessageReceived isText: {0}, message={1}", Bool(true), text));
    if (m_Listener) {
        m_Listener->onMessageReceived(text);
    }
}

void EditorWebSocket::OnClosed(int code, const std::string& reason) {
    NYX_LOG(Base::Format("NyxWebSocketCore OnClosed code:{0}, message:{1}", code, reason));
    // Released before the report, so that a listener reconnecting from it finds IsOnline false and
    // gets a new socket.
    ReleaseWebSocket();
    Later([](EditorWebSocket& self) { self.Report(false, true); });
}

void EditorWebSocket::OnError(const std::string& message) {
    NYX_LOG("NyxWebSocketCore onError :" + message);
    ReleaseWebSocket();
    Later([](EditorWebSocket& self) { self.Report(false, true); });
}

void EditorWebSocket::SendMessage(const std::string& msg) {
    const bool online = IsOnline();
    NYX_LOG(Base::Format("NyxWebSocketCore isOnline:{0} sendMsgStr:{1}", Bool(online), msg));
    if (!online) {
        // The loss of the connection is reported once: a send that finds it gone after that tells nothing new.
        Later([](EditorWebSocket& self) {
            // Read when the action runs, not when it is queued: of three offline sends in a row,
            // the first reports and sets the flag, and the other two stop here unless a new
            // connect has cleared it.
            if (self.m_FailureReported) {
                NYX_LOG("NyxWebSocketCore offline send dropped, the connection's failure is already reported");
                return;
            }
            self.Report(false, true);
        });
        return;
    }
    // Checked after the online test, so an empty message sends nothing but can still bring a lost
    // connection to light.
    if (msg.empty()) {
        return;
    }
    const std::lock_guard lock(m_SocketLock);
    // IsOnline gave up the lock when it returned, so the socket may have been released since.
    if (m_WebSocket) {
        m_WebSocket->Send(msg);
    }
}

bool EditorWebSocket::IsOnline() {
    const std::lock_guard lock(m_SocketLock);
    return m_WebSocket && m_WebSocket->IsOpen();
}

void EditorWebSocket::Disconnect() {
    // Queues no report and leaves m_FailureReported alone, so a send made afterwards can still
    // report the connection as lost.
    ReleaseWebSocket();
}

void EditorWebSocket::ReleaseWebSocket() {
    NYX_LOG("ReleaseWebSocket");
    std::shared_ptr<Engine::WebSocketClient> socket;
    {
        const std::lock_guard lock(m_SocketLock);
        // The move leaves the member null, so IsOnline turns false at once and a second release
        // returns early. Detaching and closing then happen outside the lock.
        socket = std::move(m_WebSocket);
    }
    if (!socket) {
        return;
    }
    NYX_LOG("ReleaseWebSocket...if");
    try {
        socket->Detach();
        socket->Close();
    } catch (const std::exception& error) {
        // A failing close is only logged, so that callers go on to report the loss or create the
        // next socket.
        NYX_LOG(std::string("NyxWebSocketCore close websocket exception:") + error.what());
    }
}

} // namespace NYX::Chat
