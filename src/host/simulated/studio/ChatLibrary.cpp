/*
 * Stands in for the studio's chat manager on top of the engine's real WebSocket client. A login
 * drops the connection held before, builds the new one from its arguments and the trusted
 * certificate file, and starts it; the socket's events are posted to the UI thread, where they
 * become listener calls. The certificate file is shared by the whole process behind its own lock
 * and is read at login, so a change reaches the next connection and not an open one.
 */
#include "host/simulated/studio/ChatLibrary.h"

#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Application.h"
#include "platform/engine/web/WebSocketClient.h"
#include "platform/vendors/ChatProxy.h"

#include <memory>
#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

std::mutex& TrustLock() {
    static std::mutex s_Lock;
    return s_Lock;
}

std::string& Trusted() {
    static std::string s_File;
    return s_File;
}

// An empty Socket means no login is active. Listener outlives Release, so a login after a
// disconnect needs no new listener.
struct ChatLibrary {
    Object Listener;
    std::shared_ptr<Engine::WebSocketClient> Socket;

    // Login, disconnect and onDestroy all come here, in any order; with no socket held it does
    // nothing. The reset makes isOnline answer false at once.
    void Release() {
        if (Socket) {
            Socket->Detach();
            Socket->Close();
            Socket.reset();
        }
    }
};

void Login(ChatLibrary& library, const Object& /*activity*/, const std::string& clientId,
           const std::string& characterId, const std::string& password, const std::string& host, int port,
           int /*timeout*/, bool /*json*/) {
    library.Release();
    std::string trusted;
    {
        const std::lock_guard lock(TrustLock());
        trusted = Trusted();
    }
    Engine::WebSocketOptions options{
        .Host = host,
        .Port = port,
        // The library names the app it runs in.
        .Target = Vendors::ChatProxy::SocketTarget(Engine::Application::Identifier(), clientId, characterId),
        .Headers = {{"Authorization", "Bearer " + password}},
        .TrustedCertificateFile = trusted,
    };
    // The event handlers hold their own copy, so a listener set after this login hears only the
    // connections of later logins.
    const Object listener = library.Listener;
    Engine::WebSocketEvents events{
        .Open = [] {},
        .Message =
            [listener](std::string text, bool binary) {
                // Binary frames are dropped; only text reaches the listener.
                if (!binary && listener) {
                    listener.Call("onMessage", text);
                }
            },
        .Closed =
            [listener](int, std::string reason) {
                if (listener) {
                    listener.Call("onLoginSuccess", false, reason);
                }
            },
        .Error =
            [listener](std::string message) {
                if (listener) {
                    listener.Call("onLoginSuccess", false, message);
                }
            },
        .Oversized = [](Engine::OversizedMessage) {},
    };
    library.Socket = std::make_shared<Engine::WebSocketClient>(
        std::move(options), std::move(events),
        [](std::function<void()> event) { DeviceThreads::PostToUi(std::move(event)); });
    library.Socket->Start();
}

} // namespace

void TrustCertificates(std::string pemFile) {
    const std::lock_guard lock(TrustLock());
    Trusted() = std::move(pemFile);
}

void InstallChatLibrary() {
    Define(ChatManagerClass)
        .Singleton()
        .Method("setChatWebSocketListener",
                [](ChatLibrary& library, const Object& listener) { library.Listener = listener; })
        .Method("login", &Login)
        .Method("isOnline", [](ChatLibrary& library) { return library.Socket && library.Socket->IsOpen(); })
        .Method("sendMessage",
                [](ChatLibrary& library, const std::string& text) {
                    // Text sent before a login or after a release is dropped silently, as is empty
                    // text.
                    if (library.Socket && !text.empty()) {
                        library.Socket->Send(text);
                    }
                })
        .Method("disconnect", [](ChatLibrary& library) { library.Release(); })
        .Method("onDestroy", [](ChatLibrary& library, const Object& /*activity*/) { library.Release(); });
}

} // namespace Simulated
