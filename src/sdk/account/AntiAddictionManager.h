#pragma once

#include "base/Immortal.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/records/ResultCode.h"

#include <cstdint>
#include <string>

namespace NYX {

/// Keeps minors to their daily play window, which closes at 21:00 local time, on the days the server allows. After a
/// login it says whether the player may enter; while a minor plays it looks every 5 seconds whether the window is
/// about to close, shows the notice once in the last 15 minutes and, when it has closed, tells the game to exit.
/// Main thread.
class AntiAddictionManager {
public:
    static constexpr const char* TimerId = "TimerId_AntiAddictionManager";
    static constexpr int timeCheckHeartInterval = 5;

    [[nodiscard]] static AntiAddictionManager& Instance();

    /// The game's, through which the player is sent out when the window closes.
    Login::ExitCallBack ExitCallBack;

    /// The check after a login. It answers (true, 2000) when the player may enter, (true, 2001) when no login holds a
    /// minor-protection state, and otherwise with what the channel's dialog answers.
    void CheckAuthedAntiAddiction(OnNyxFinish<std::string> callBack);
    /// False when the timer could not be removed.
    bool StopCheckTimer();

    /// Seconds from `gameTime` (Unix seconds) to hour:min:second of the same local day; negative once it has passed.
    [[nodiscard]] static int64_t CalculateTimeSpanSec(int64_t gameTime, int hour, int min, int second);

private:
    friend class Base::Immortal<AntiAddictionManager>;
    AntiAddictionManager();

    void CheckGamingDuration();
    void showAntiDurationDialog(int64_t duration);

    bool isPlayingGame = false;
    int64_t latestGameTime = 0;
    bool isNotifyDurationTime = false;
};

} // namespace NYX
