/*
 * Calls the Android channel's Java singleton by class name and keeps its failures from the game.
 * Notices go through Notify, which drops an error, while the minor-protection dialogs go through
 * ShowDialog, which turns one into an answer. The real-name dialog has its own path: its listener
 * sends the typed identity to SDKAuthImplement and reports the verdict both to the dialog and to
 * the waiting login. What a Java listener hears is posted to the main thread before the game's
 * callback runs.
 */
#include "sdk/account/InternalSDK.h"

#include "base/Exception.h"
#include "platform/java/Object.h"
#include "platform/java/Proxy.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/Codes.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Java::Object;

// Looked up by name at run time: a class renamed on the Java side still builds here and shows up
// as a caught exception when the call is made.
constexpr const char* InternalClass = "com.nyx.framework.channel.internal.InternalSDK";
constexpr const char* DialogListenerInterface = "com.nyx.framework.channel.internal.listener.IAlertDialogListener";
constexpr const char* PreferencesClass = "com.nyx.framework.channel.internal.util.SPUtil";

/// Null without the channel.
Object Singleton() {
    // Two ways lead to null here, a lookup that throws and a getInstance that returns null, so
    // callers need one test for both.
    try {
        return Java::Class(InternalClass).CallStatic<Object>("getInstance");
    } catch (const std::exception& error) {
        NYX_LOG("Exception get internal channel.e={0}", Base::Describe(error));
        return nullptr;
    }
}

/// A notice: the singleton is looked up afresh, and a failure passes unremarked, as the channel shows its own.
template <class... Args>
void Notify(const char* method, const Args&... args) {
    // The lookup stands inside the try as well, so nothing that derives from std::exception leaves
    // a notice. A null singleton skips the call without a word.
    try {
        if (const Object sdk = Singleton()) {
            sdk.Call(method, args...);
        }
    } catch (const std::exception&) {
    }
}

// Posts a failure found on this side, with empty data. The text is moved into the posted call, as
// the caller's own is gone by the time the main thread runs it.
void Answer(const OnNyxFinish<std::string>& callBack, bool success, int code, std::string msg) {
    if (callBack) {
        NyxThreadMgr::RunInMainThread(
            [callBack, success, code, msg = std::move(msg)] { callBack(success, code, msg, ""); });
    }
}

/// Relays the player's choice to the main thread.
Object DialogListener(OnNyxFinish<std::string> callBack) {
    // The flag passed on is true whatever the player chose: it says that the dialog answered, and
    // the code says what. The check after a login relies on this, since it tries again after a
    // dialog's answer but not after a failed dialog, which comes with false.
    return Java::Listener(DialogListenerInterface, "onAlertDialogInvoked",
                          [callBack](int code, const std::string& msg, const std::string& data) {
                              if (callBack) {
                                  NyxThreadMgr::RunInMainThread(
                                      [callBack, code, msg, data] { callBack(true, code, msg, data); });
                              }
                          });
}

/// Shows one minor-protection dialog and answers Java's flag; every failure reaches the callback.
template <class... Args>
bool ShowDialog(const char* method, OnNyxFinish<std::string> callBack, const Args&... args) {
    // A dialog that reports twice, or reports and then fails, is heard once: its callback may end a login.
    callBack = AnswerOnce(std::move(callBack));
    try {
        // The listener shares the answer-once callback with the failure paths below, so whichever
        // speaks first is the one heard.
        const Object listener = DialogListener(callBack);
        const Object sdk = Singleton();
        if (!sdk) {
            Answer(callBack, false, Codes::CODE_FAIL, "Android java object null.");
            return false;
        }
        // Java gets the activity first, then the dialog's own arguments, then the listener.
        // ShowAntiAddictionCountDown with 600, for example, calls the method with (activity, 600,
        // listener).
        return sdk.Call<bool>(method, CommonUtil::GetAndroidCurrentActivity(), args..., listener);
    } catch (const std::exception& error) {
        Answer(callBack, false, Codes::CODE_EXCEPTION, "Exception show .exception=" + Base::Describe(error));
        return false;
    }
}

/// Hears the identity that the player typed in, or the wish to log in otherwise.
Object RealNameListener(AuthCallBack authCallBack) {
    // A proxy with two handlers: one for a change of login, one for the typed identity. The second
    // may run several times, as a refused identity leaves the dialog waiting for another.
    auto listener = std::make_shared<Java::Proxy>("com.nyx.framework.channel.internal.listener.IRealNameListener");
    listener->On("onSwitchAccount", [authCallBack] {
        NYX_LOG("AndroidLogin...RealNameListener...onSwitchAccount");
        NyxThreadMgr::RunInMainThread(
            [authCallBack] { authCallBack(AuthV3CallbackCode::AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE, "", ""); });
    });
    listener->On("onData", [authCallBack](const std::string& realName, const std::string& idCard) {
        // The name and the number are the player's identity: neither is logged.
        NYX_LOG("AndroidLogin...RealNameListener...onData arrived.");
        SDKAuthImplement::Instance().MakeCertification(
            realName, idCard,
            [authCallBack](AuthV3CallbackCode code, const std::string& message, const Base::Value& data) {
                NYX_LOG("makeCertification...{0}, {1}, {2}", code, message, DataText(data));
                // This refusal has its own notice, and the login hears nothing of it; its one
                // answer stays free for a later certification or a switch of account.
                if (code == AuthV3CallbackCode::AUTH_AGE_UNDER_14) {
                    return Notify("notifyRealNameResultAgeUnder14", CommonUtil::GetAndroidCurrentActivity(), message);
                }
                // Success alone is not enough: the reply must also carry a state, and that state
                // must be Certified. A success with another status falls through to the refusal at
                // the end.
                if (const auto* info = data.IsObject() ? data.ObjectAs<AntiAddictionInfo>() : nullptr;
                    code == AuthV3CallbackCode::AUTH_SUCCESS && info) {
                    NYX_LOG("makeCertification...status: {0}", info->Status);
                    if (info->Status == CertifiedStatus::Certified) {
                        // The posted call runs later, so it takes copies of the message and of the
                        // data. `info` points to the record that `data` holds and is not captured
                        // on its own.
                        NyxThreadMgr::RunInMainThread([authCallBack, message, data] {
                            authCallBack(AuthV3CallbackCode::AUTH_SUCCESS, message, data);
                        });
                        return Notify("notifyRealNameResult", CommonUtil::GetAndroidCurrentActivity(), true,
                                      std::string());
                    }
                }
                // Every other outcome goes back to the dialog with its message, so that the player
                // can correct the entry. The login is not answered and goes on waiting.
                Notify("notifyRealNameResult", CommonUtil::GetAndroidCurrentActivity(), false, message);
            });
    });
    return listener;
}

} // namespace

void InternalSDK::RealName(AuthCallBack authCallBack) {
    // Only the first answer is passed on: the dialog may report a certification and then a switch of account, and the
    // login that waits on it answers once.
    authCallBack = AnswerOnce(std::move(authCallBack));
    try {
        const Object sdk = Singleton();
        if (!sdk) {
            // This answer and the one after an exception are given at once on the calling thread,
            // unlike the listener's, which are posted.
            return authCallBack(AuthV3CallbackCode::AUTH_UNKNOWN_ERROR, "Android java object null.", "");
        }
        sdk.Call("realName", CommonUtil::GetAndroidCurrentActivity(), RealNameListener(authCallBack));
    } catch (const std::exception& error) {
        // Without an answer the login that waits for the dialog would never go on.
        authCallBack(AuthV3CallbackCode::AUTH_UNKNOWN_ERROR,
                     "Exception show real name.exception=" + Base::Describe(error), "");
    }
}

void InternalSDK::ShowMinorsPayTips() {
    Notify("showMinorsPayTips", CommonUtil::GetAndroidCurrentActivity());
}

void InternalSDK::NotifyGetPhoneCodeResult(bool success, const std::string& msg) {
    Notify("notifyGetPhoneCodeResult", success, msg);
}

void InternalSDK::NotifyAccountBindRelation(const std::vector<std::string>& accountBindAry) {
    Notify("notifyAccountBindRelation", accountBindAry);
}

void InternalSDK::NotifyPhoneCodeLoginSuccess(const std::string& data) {
    Notify("notifyPhoneCodeLoginSuccess", data);
}

void InternalSDK::NotifyPhoneCodeLoginFailed() {
    Notify("notifyPhoneCodeLoginFailed");
}

void InternalSDK::ShowToast(const std::string& msg) {
    Notify("showToast", CommonUtil::GetAndroidCurrentActivity(), msg);
}

// A failure gives an empty text, and SDKAuth::GetChannelLoginPlatform turns a text that names no
// platform into Unknown.
std::string InternalSDK::GetInternalCacheLoginType() {
    try {
        return Java::Class(PreferencesClass)
            .CallStatic<std::string>("getLastAccountInfo", CommonUtil::GetAndroidCurrentActivity());
    } catch (const std::exception& error) {
        NYX_LOG("GetInternalCacheLoginType get error,e is {0}", Base::Describe(error));
        return {};
    }
}

void InternalSDK::ShowAntiAddictionNotPlayAllowTime(OnNyxFinish<std::string> callBack) {
    ShowDialog("showAntiAddictionNotPlayAllowTimeDialog", callBack);
}

void InternalSDK::ShowAntiAddictionCountDown(int64_t duration, OnNyxFinish<std::string> callBack) {
    ShowDialog("showAntiAddictionCountDownDialog", callBack, duration);
}

void InternalSDK::ShowAntiAddictionTimeUp(OnNyxFinish<std::string> callBack) {
    ShowDialog("showAntiAddictionTimeUpDialog", callBack);
}

// The flag is handed on here, so that the caller can tell whether the notice was shown; the other
// three dialogs leave it and rely on the callback.
bool InternalSDK::showAntiAddictionDurationDialog(int64_t duration, OnNyxFinish<std::string> callBack) {
    return ShowDialog("showAntiAddictionDurationDialog", callBack, duration);
}

} // namespace NYX
