/*
 * Drives the Java chat library through the bridge. Login stores its values and goes on to Connect,
 * which registers a new listener proxy and then logs in. Frames travel from the proxy to the main
 * thread and on to the listener given to Init, so Init has to come before Login.
 */
#include "sdk/chat/JavaChatTransport.h"

#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX::Chat {
namespace {

/// The library's singleton; none, with the reason logged, when there is no library. The next call tries again.
Java::Object GetAndroidChatManagerInstance() {
    // Catching here lets callers treat a failed lookup as an empty object, which IsOnline reads as
    // offline.
    try {
        return Java::Class(JavaChatTransport::ChatManagerClass).CallStatic<Java::Object>("getInstance");
    } catch (const std::exception& error) {
        NYX_LOG(Base::Format("GetAndroidChatManagerInstance e:{0}", error.what()));
        return {};
    }
}

} // namespace

bool JavaChatTransport::IsAvailable() {
    // Looks for the class alone; no instance is requested, so getInstance may still fail later.
    return Java::Registry::Find(ChatManagerClass) != nullptr;
}

void JavaChatTransport::Init(std::shared_ptr<IChatCoreListener> listener) {
    // Affects later connects only: a proxy already registered holds its own copy of the earlier
    // listener.
    m_Listener = std::move(listener);
}

void JavaChatTransport::Login(const std::string& clientID, const std::string& characterId, const std::string& password,
                              const std::string& serverUrl, int32_t serverPort, int32_t loginTimeout) {
    // Kept because Connect receives no credentials; a reconnect logs in again with these.
    m_Values = Values{clientID, characterId, password, serverUrl, serverPort, loginTimeout};
    Connect(ReconnectType::Login, false, false);
}

// The arguments change nothing here: each connect is a full login. Before the first Login there
// are no values, and it returns without a report.
void JavaChatTransport::Connect(ReconnectType /*type*/, bool /*autoReconnect*/, bool /*isSameUserConnect*/) {
    const Java::Object manager = GetAndroidChatManagerInstance();
    if (!manager || !m_Values) {
        return;
    }
    auto proxy = std::make_shared<Java::Proxy>(ListenerInterface);
    // The shared pointer is copied into the callback, so the listener outlives this transport if
    // the library still holds the proxy.
    proxy->On("onMessage", [listener = m_Listener](const std::string& message) {
        NYX_LOG("Android WsChatWebSocketListener onMessage message: " + message);
        NyxThreadMgr::RunInMainThread([listener, message] {
            if (listener) {
                listener->onMessageReceived(message);
            }
        });
    });
    // The outcome of a login is the server's "login" frame; this only shows in the log.
    proxy->On("onLoginSuccess", [](bool success, const std::string& message) {
        NYX_LOG(Base::Format("Android WsChatWebSocketListener onLoginSuccess success:{0} message:{1}",
                             success ? "True" : "False", message));
    });
    // Set before the login call, so that the new connection's first frames, the "login" frame
    // among them, find a listener.
    manager.Call("setChatWebSocketListener", Java::Object(proxy));
    const Values& values = *m_Values;
    manager.Call("login", CommonUtil::GetAndroidCurrentActivity(), values.ClientId, values.CharacterId, values.Password,
                 values.ServerUrl, values.ServerPort, values.LoginTimeout, true);
}

void JavaChatTransport::SendMessage(const std::string& frame) {
    // The frame is copied, since the caller's string may be gone when the task runs, and the
    // manager is looked up at that time.
    NyxThreadMgr::RunInMainThread([frame] {
        if (const Java::Object manager = GetAndroidChatManagerInstance()) {
            manager.Call("sendMessage", frame);
        }
    });
}

bool JavaChatTransport::IsOnline() {
    const Java::Object manager = GetAndroidChatManagerInstance();
    return manager && manager.Call<bool>("isOnline");
}

void JavaChatTransport::Disconnect() {
    if (const Java::Object manager = GetAndroidChatManagerInstance()) {
        manager.Call("disconnect");
    }
}

void JavaChatTransport::Release() {
    if (const Java::Object manager = GetAndroidChatManagerInstance()) {
        manager.Call("onDestroy", CommonUtil::GetAndroidCurrentActivity());
    }
}

} // namespace NYX::Chat
