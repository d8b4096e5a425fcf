#pragma once

#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/records/AuthV3CallbackCode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NYX {

/// The mainland channel's own dialogs and notices: the minors' payment notice, toasts, the phone-code screens, the
/// minor-protection dialogs and its cached login type. Any thread.
///
/// A notice does nothing when the channel is missing. A minor-protection dialog answers its callback on the main
/// thread: with the code the player's choice gives, or with 2001 when the channel is missing and 2009 when it failed.
class InternalSDK {
public:
    InternalSDK() = delete;

    static void ShowMinorsPayTips();
    static void NotifyGetPhoneCodeResult(bool success, const std::string& msg);
    static void NotifyAccountBindRelation(const std::vector<std::string>& accountBindAry);
    static void NotifyPhoneCodeLoginSuccess(const std::string& data);
    static void NotifyPhoneCodeLoginFailed();
    static void ShowToast(const std::string& msg);

    /// The channel's real-name dialog. The identity it collects is certified with the account service, and the
    /// callback hears AUTH_SUCCESS once the account is certified, or AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE when the
    /// player turns to another login; failures go back to the dialog only. Without the channel it hears
    /// AUTH_UNKNOWN_ERROR with the reason.
    static void RealName(AuthCallBack authCallBack);

    /// A Login::Platform member name; empty when it cannot be read.
    [[nodiscard]] static std::string GetInternalCacheLoginType();

    static void ShowAntiAddictionNotPlayAllowTime(OnNyxFinish<std::string> callBack);
    /// Counts down `duration` seconds to the start of the allowed play time.
    static void ShowAntiAddictionCountDown(int64_t duration, OnNyxFinish<std::string> callBack);
    static void ShowAntiAddictionTimeUp(OnNyxFinish<std::string> callBack);
    /// Says that `duration` seconds of play are left; false when the dialog could not be shown.
    static bool showAntiAddictionDurationDialog(int64_t duration, OnNyxFinish<std::string> callBack);
};

} // namespace NYX
