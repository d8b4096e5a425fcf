/*
 * Applies the play-time limits for minors at login and during play. `CheckAuthedAntiAddiction`
 * lets the player in, shows a countdown or refuses, and starts a periodic timer; the timer runs
 * `CheckGamingDuration`, which warns 15 minutes before 21:00 and ends play at 21:00. The two share
 * the time of the last check, a flag for being in play and a flag for the warning having been
 * shown, and each login resets both flags. Times are Unix seconds from `NyxGameTime::AntiTime`,
 * and the hours are read in local time.
 */
#include "sdk/account/AntiAddictionManager.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/Codes.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"

namespace NYX {
namespace {

using Base::DateTime;
using Base::DateTimeKind;

constexpr int CloseHour = 21;
constexpr int CountDownHour = 19;
constexpr int OpenHour = 20;
// The warning is due from 20:45:00, when 900 seconds remain until `CloseHour`.
constexpr int64_t NoticeSeconds = 900;
// Reaches back to 20:00:01; at 20:00:00 there are 3600 seconds left.
constexpr int64_t LastHourSeconds = 3599;

DateTime LocalOf(int64_t gameTime) {
    return DateTime::FromUnixSeconds(gameTime).ToLocalTime();
}

/// The Unix time of hour:min:second on the local day of `gameTime`.
int64_t SameLocalDayAt(int64_t gameTime, int hour, int min, int second) {
    const DateTime local = LocalOf(gameTime);
    return DateTime(local.Year(), local.Month(), local.Day(), hour, min, second, DateTimeKind::Local).ToUnixSeconds();
}

/// Whether a login holds a minor-protection state at all.
bool HasAccountToken() {
    return !Base::IsBlank(SDKContext::Instance().AccountToken());
}

/// The account record that a logout clears.
bool AccountRecordHasToken() {
    // Takes the record once, so that the null test and the token test look at the same object.
    const auto record = SDKAuth::AuthResultInfo;
    return record && !Base::IsBlank(record->jwt);
}

} // namespace

// The timer and the posted dialogs capture `this`, so the instance has to outlast them.
AntiAddictionManager& AntiAddictionManager::Instance() {
    static Base::Immortal<AntiAddictionManager> s_Instance;
    return *s_Instance;
}

AntiAddictionManager::AntiAddictionManager() : latestGameTime(NyxGameTime::AntiTime()) {}

// Positive before the given time of day and negative after it: for 21:00:00 the result is 600 at
// 20:50:00 and -10 at 21:00:10.
int64_t AntiAddictionManager::CalculateTimeSpanSec(int64_t gameTime, int hour, int min, int second) {
    return SameLocalDayAt(gameTime, hour, min, second) - gameTime;
}

// Each refusal or permission reaches the caller through `callBack`, either directly or from the
// dialog it is passed to. The first argument is true even for a missing token, so the caller has
// to look at the code.
void AntiAddictionManager::CheckAuthedAntiAddiction(OnNyxFinish<std::string> callBack) {
    const auto answer = [&callBack](bool success, int code, const std::string& msg) {
        if (callBack) {
            callBack(success, code, msg, "");
        }
    };
    try {
        // Undoes the previous login's state before anything is decided. With `isPlayingGame` false
        // a check that still fires does nothing, and clearing the notice flag lets this login have
        // its own warning.
        isNotifyDurationTime = false;
        isPlayingGame = false;
        StopCheckTimer();
        if (!HasAccountToken()) {
            NYX_LOG("Fail check authed anti addiction while addictionInfo null.Check if init and login succeed?");
            return answer(true, Codes::CODE_FAIL, "AddictionInfo null.Check if init and login succeed?");
        }
        const AntiAddictionInfo info = SDKContext::Instance().AuthResultInfo().GetAntiAddictionInfo();
        if (info.IsAdult) {
            NYX_LOG("This is adult account,not need anti addiction check.");
            return answer(true, Codes::CODE_SUCCEED, "Adult with none login limit.");
        }
        if (!info.IsHoliday) {
            NYX_LOG("This is NOT adult account,and is NOT in play allow time.");
            return InternalSDK::ShowAntiAddictionNotPlayAllowTime(callBack);
        }
        // Started before it is known whether play is allowed now, so it also runs during the
        // countdown; `CheckGamingDuration` returns early until `isPlayingGame` is set.
        TimerManager::Instance().RegisterTimer(
            TimerId, timeCheckHeartInterval, [this] { CheckGamingDuration(); }, TimerManager::Endless, true);
        const int64_t gameTime = NyxGameTime::AntiTime();
        // The starting point for the first periodic check, which compares its own time with this
        // one.
        latestGameTime = gameTime;
        if (info.isPlayAllowTime) {
            isPlayingGame = true;
            const int64_t span = CalculateTimeSpanSec(gameTime, CloseHour, 0, 0);
            NYX_LOG("This is NOT adult account,but is play allow time.antiTime={0} gameTimeSpan={1}", gameTime, span);
            answer(true, Codes::CODE_SUCCEED, "NOT adult account,but is play allow time.");
            // A login inside the last 15 minutes is warned at once, because the periodic check
            // warns only when its previous look had at least 900 seconds left. At 20:50:00 the
            // span is 600 and the dialog shows; at 20:30:00 it is 1800 and the timer takes over.
            if (span >= 0 && span <= NoticeSeconds) {
                showAntiDurationDialog(span);
            }
            return;
        }
        const DateTime local = LocalOf(gameTime);
        if (local.Hour() >= CountDownHour && local.Hour() < CloseHour) {
            // The countdown runs to 20:00 of the same local day: at 19:40:00 it lasts 1200
            // seconds.
            const int64_t endTime = SameLocalDayAt(gameTime, OpenHour, 0, 0);
            const int64_t duration = endTime - gameTime;
            NYX_LOG("This is NOT adult account,but is nearing play allow time.duration={0}"
                    " dateHour={1} {2} endTime={3}  dateTime={4}",
                    duration, local.Hour(), gameTime, endTime, local.ToString("yyyy-MM-dd HH:mm:ss"));
            return InternalSDK::ShowAntiAddictionCountDown(duration, callBack);
        }
        NYX_LOG("This is NOT adult account,and is near in play allow time.dateHour={0} gameTime={1} dateTime={2}",
                local.Hour(), gameTime, local.ToString("yyyy-MM-dd HH:mm:ss"));
        InternalSDK::ShowAntiAddictionNotPlayAllowTime(callBack);
    } catch (const std::exception& error) {
        const std::string text = Base::Describe(error);
        NYX_LOG("Exception checkAuthedAntiAddiction.e={0}", text);
        answer(true, Codes::CODE_SUCCEED, text);
    }
}

// Compares the previous check with this one to find which limit was crossed between them, so it
// does not depend on a check falling exactly on 20:45 or 21:00. The early returns leave
// `latestGameTime` alone, so the next check covers the gap.
void AntiAddictionManager::CheckGamingDuration() {
    const int64_t gameTime = NyxGameTime::AntiTime();
    if (gameTime <= 0 || !isPlayingGame) {
        return;
    }
    if (!AccountRecordHasToken()) {
        NYX_LOG("Not need CheckGaming Anti addiction duration while jwt is null.");
        return;
    }
    // Both spans run to the close of the day on which the last check fell, so that a pause across midnight still
    // counts as having passed 21:00.
    const int64_t close = SameLocalDayAt(latestGameTime, CloseHour, 0, 0);
    // With the last check at 20:55 and this one at 00:10, the spans are 300 and -11400, and the
    // time-up is shown.
    const int64_t lastSpan = close - latestGameTime;
    const int64_t currentSpan = close - gameTime;
    latestGameTime = gameTime;
    // The last check already fell after that day's close, so no limit was crossed since.
    if (lastSpan < 0) {
        return;
    }
    if (currentSpan <= 0) {
        // The window is closed: this is the one time-up of the login.
        isPlayingGame = false;
        NyxThreadMgr::RunInMainThread([this, lastSpan, currentSpan, gameTime] {
            NYX_LOG("To show anti addiction time up dialog.lastSpan={0} currentSpan={1} gameTime={2}", lastSpan,
                    currentSpan, gameTime);
            InternalSDK::ShowAntiAddictionTimeUp([this](bool, int, const std::string&, const std::string&) {
                // Read when the dialog answers, not when it is posted, so a callback set in
                // between is the one used.
                if (ExitCallBack) {
                    ExitCallBack(Login::ResultCode::ExitGame, "Anti addiction time up and user ui shown.");
                }
            });
        });
        return;
    }
    // True when the 15-minute mark was passed since the last check: from 20:40 to 20:46 the spans
    // go from 1200 to 840.
    if (lastSpan >= NoticeSeconds && lastSpan <= LastHourSeconds && currentSpan <= NoticeSeconds) {
        NyxThreadMgr::RunInMainThread([this, lastSpan, currentSpan, gameTime] {
            NYX_LOG("To notify anti addiction time will up dialog.lastSpan={0} currentSpan={1} gameTime={2}", lastSpan,
                    currentSpan, gameTime);
            showAntiDurationDialog(currentSpan);
        });
    }
}

void AntiAddictionManager::showAntiDurationDialog(int64_t duration) {
    // At exactly 20:45:00 both the login and the next check qualify; the flag keeps it to one
    // dialog per login.
    if (isNotifyDurationTime) {
        NYX_LOG("Not need show anti duration dialog while has been notified duration time.{0} {1}", duration,
                isNotifyDurationTime);
        return;
    }
    isNotifyDurationTime = true;
    InternalSDK::showAntiAddictionDurationDialog(duration, nullptr);
}

// False means that unregistering threw. The exception stops here, so a login that begins by
// stopping the timer still goes on.
bool AntiAddictionManager::StopCheckTimer() {
    try {
        NYX_LOG("Stop anti addiction check timer.");
        TimerManager::Instance().UnregisterTimer(TimerId);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace NYX
