#pragma once

#include "platform/java/Object.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/login/ChannelSupport.h"

namespace NYX {

/// The shape that the studio's VK and partner wrappers share: static initSDK, login and logout on a Java class, and a
/// listener told a code (0 success, 1 the player cancelled) and a message. Each operation's answer reaches its
/// caller once, on the main thread. Main thread.
class CodeWrapperLogin : public Login::Proxy {
public:
    struct Names {
        const char* JavaClass;
        const char* ListenerInterface;
        const char* LogoutCallback;
        /// The tag of its log lines, as "SDKAuthVK".
        const char* Tag;
    };

    CodeWrapperLogin(Login::Platform platform, Names names) : Proxy(platform), m_Names(names) {}

    void Login(Login::LoginCallBack cb, bool force, const std::string& pers) override;
    void Logout(Login::LoginCallBack cb) override;

protected:
    /// Calls initSDK with the activity, `key` when there is one, and the listener; answers Error when Java fails.
    void StartWrapper(Login::LoginCallBack cb, const std::optional<std::string>& key);
    /// On the main thread, after a login that the wrapper reports with code 0.
    virtual void OnLoggedIn(const std::string& userId, const std::string& token) = 0;
    /// Before the wrapper's logout is called.
    virtual void OnLoggingOut() {}

private:
    void CallWrapper(const char* method, Login::Support::Pending& pending);
    static void Settle(Login::Support::Pending& pending, int code, const std::string& message, bool canCancel);

    Names m_Names;
    Java::Object mListener;
    Login::Support::Pending mInitCallback;
    Login::Support::Pending mLoginCallback;
    /// The session that the login under way was asked for: what it gives is remembered only while no logout has come.
    std::optional<SessionTicket> m_LoginAsked;
    Login::Support::Pending mLogoutCallback;
};

} // namespace NYX
