// The mainland channel's dialogs and notices, as the studio's SDK shows them on a phone sold there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Simulated {

inline constexpr const char* InternalChannelClass = "com.nyx.framework.channel.internal.InternalSDK";
inline constexpr const char* InternalPreferencesClass = "com.nyx.framework.channel.internal.util.SPUtil";

/// One minor-protection dialog that the channel was asked to show.
struct InternalDialog {
    /// "NotPlayAllowTime", "Duration", "CountDown" or "TimeUp".
    std::string Kind;
    /// The seconds it was given; 0 for a dialog without.
    int64_t Duration = 0;
};

/// Every dialog stays open until AnswerInternalDialog closes it.
void InstallInternalChannel();

/// The dialogs shown since the start or the last ClearInternalDialogs, oldest first.
[[nodiscard]] std::vector<InternalDialog> InternalDialogs();
void ClearInternalDialogs();
/// Closes the oldest open dialog as the player would, telling its listener on the UI thread that many times (a channel
/// may report twice). False when none is open.
bool AnswerInternalDialog(int code, const std::string& msg = {}, int reports = 1);

/// The player types a name and an identity number into the open real-name dialog, which stays open for the result.
/// False when none is open.
bool EnterRealName(const std::string& name, const std::string& idCard);
/// The player turns from the real-name dialog to another login.
bool LeaveRealName();

} // namespace Simulated
