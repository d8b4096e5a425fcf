/*
 * Runs a channel's login through static methods of a Java wrapper class and one listener. Init,
 * login and logout each park their callback in a slot of their own, call Java, and are answered
 * when the listener's report has been moved to the main thread. StartWrapper has to come first,
 * since CallWrapper refuses to call Java until a listener is stored.
 */
#include "sdk/login/CodeWrapperLogin.h"

#include "base/Exception.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;

constexpr int Success = 0;
constexpr int Cancelled = 1;

} // namespace

void CodeWrapperLogin::StartWrapper(Login::LoginCallBack cb, const std::optional<std::string>& key) {
    mInitCallback.Keep(std::move(cb));
    // The handlers hold a plain pointer to this object, which must therefore outlive the listener.
    auto listener = std::make_shared<Java::Proxy>(m_Names.ListenerInterface);
    const std::string tag = m_Names.Tag;
    // Java's thread only logs; the answers, the fields and the cache belong to the main thread.
    listener->On("initCallback", [this, tag](int code, const std::string& message) {
        NYX_LOG(tag + " onInitResult:" + message);
        NyxThreadMgr::RunInMainThread([this, code, message] { Settle(mInitCallback, code, message, false); });
    });
    listener->On("loginCallback", [this, tag](int code, const std::string& message, const std::string& userId,
                                              const std::string& token) {
        NYX_LOG(tag + " onLoginResult:" + message);
        NyxThreadMgr::RunInMainThread([this, code, message, userId, token] {
            // A success that no login waits for is skipped, so a repeated report does not run
            // OnLoggedIn again.
            if (code == Success && mLoginCallback.Waiting()) {
                // What the login gives is remembered for the next start: after a logout it would log the gone account
                // in again.
                if (m_LoginAsked && m_LoginAsked->Drops(std::string(m_Names.Tag) + " login")) {
                    return Answer(mLoginCallback.Take(), ResultCode::Error, SessionTicket::GoneMessage);
                }
                // Runs before the callback is answered, so the caller finds the login's data
                // already processed.
                OnLoggedIn(userId, token);
            }
            Settle(mLoginCallback, code, message, true);
        });
    });
    listener->On(m_Names.LogoutCallback, [this, line = tag + " " + m_Names.LogoutCallback +
                                                       ":"](int code, const std::string& message) {
        NYX_LOG(line + message);
        NyxThreadMgr::RunInMainThread([this, code, message] { Settle(mLogoutCallback, code, message, false); });
    });
    try {
        const Java::Class wrapper(m_Names.JavaClass);
        const Java::Object activity = CommonUtil::GetAndroidCurrentActivity();
        key ? wrapper.CallStatic("initSDK", activity, *key, Java::Object(listener))
            : wrapper.CallStatic("initSDK", activity, Java::Object(listener));
        // Stored only once initSDK has returned without throwing. Login and logout are let through
        // from here on, even if initCallback has not reported yet.
        mListener = listener;
    } catch (const std::exception& error) {
        Answer(mInitCallback.Take(), ResultCode::Error, tag + " init error:" + Base::Describe(error));
    }
}

// Maps the wrapper's code to a result and empties the slot, so later reports find nothing to
// answer. Code 1 gives Cancel for a login, but Error for init or logout, which pass canCancel as
// false; code 7 gives Error for all three.
void CodeWrapperLogin::Settle(Login::Support::Pending& pending, int code, const std::string& message, bool canCancel) {
    if (!pending.Waiting()) {
        return;
    }
    const ResultCode result = code == Success                  ? ResultCode::OK
                              : canCancel && code == Cancelled ? ResultCode::Cancel
                                                               : ResultCode::Error;
    Answer(pending.Take(), result, message);
}

// A call that cannot start is answered here at once; otherwise the slot stays filled until the
// listener reports.
void CodeWrapperLogin::CallWrapper(const char* method, Login::Support::Pending& pending) {
    if (!mListener) {
        return Answer(pending.Take(), ResultCode::Error,
                      std::string(m_Names.Tag) + " " + method + " error:the wrapper is not initialised");
    }
    try {
        Java::Class(m_Names.JavaClass).CallStatic(method);
    } catch (const std::exception& error) {
        // The game hears the wrapper's own message, not our trace of it.
        Answer(pending.Take(), ResultCode::Error, error.what());
    }
}

void CodeWrapperLogin::Login(Login::LoginCallBack cb, bool, const std::string&) {
    mLoginCallback.Keep(std::move(cb));
    // Taken before Java is called, so the report is checked against the session in force at the
    // request.
    m_LoginAsked = SessionTicket::Current();
    CallWrapper("login", mLoginCallback);
}

void CodeWrapperLogin::Logout(Login::LoginCallBack cb) {
    mLogoutCallback.Keep(std::move(cb));
    // Comes before the wrapper call, so it takes effect even when the wrapper is not initialised
    // or throws.
    OnLoggingOut();
    CallWrapper("logout", mLogoutCallback);
}

} // namespace NYX
